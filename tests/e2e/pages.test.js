// The pages as a person uses them: the desktop's formats and labels, grids
// that sort, highlight the current record and move with the keyboard, the
// keyboard's focus, a phone's screen, and no critical or serious finding of
// axe-core. One server serves every case.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { startTamblo, launchBrowser, openPage, waitFor } = require("./harness");
const { RELOADS, inTab, inPopup, gridColumn, settled, logIn, openTab, dialogText } = require(
  "./app",
);

const AXE = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

/** axe-core's critical and serious findings on the page as it is now. */
async function axeFindings(page) {
  // Colours are judged once the tabs and popups have faded in.
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((a) => a.playState !== "running" || (a.effect && a.effect.target && a.effect.target.closest("#vexlo-loader"))),
  );
  if (!(await page.evaluate(() => typeof window.axe !== "undefined")))
    await page.addScriptTag({ content: AXE });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations
      .filter((v) => v.impact === "critical" || v.impact === "serious")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
}

/** The ids of the highlighted rows of the active tab's grid. */
function highlighted(page) {
  return page.evaluate(() =>
    Array.from(document.querySelectorAll('.tab-pane.active.show tr.jqgrow[aria-selected="true"]')).map(
      (r) => r.id,
    ),
  );
}

/** The page's connection is open (a key pressed now reaches the server). */
async function connected(page) {
  await page.waitForFunction(() => window.orvanews && window.orvanews.readyState === 1);
}

/** Escape in the open popup closes it (once it is shown: its first field
 * has the focus and the server knows it is open). */
async function escapePopup(page) {
  await page.waitForFunction(() => document.activeElement.closest(".modal.show"));
  await settled(page);
  await connected(page);
  await page.keyboard.press("Escape");
  // Gone once it has faded out (the focus is back where it was then).
  await page.waitForFunction(() => !document.body.classList.contains("modal-open"));
  await settled(page);
}

/** Clicks a column's title in the active tab's grid. */
async function sortBy(page, column) {
  await page.click(`.tab-pane.active.show th[id$="_DBGTAREFAS_${column}"] .ui-jqgrid-sortable`);
  await settled(page);
}

const ENTRIES = [
  ["#SPEEDBUTTON6", "Cadastro da Prefeitura"],
  ["#SPEEDBUTTON7", "Cadastro de Unidades"],
  ["#SPEEDBUTTON8", "Cadastro de Tipos de Unidade"],
  ["#SPEEDBUTTON9", "Cadastro de Tipo de Solicitação"],
  ["#SPEEDBUTTON10", "Cadastro de Situação de Solicitação"],
  ["#SPEEDBUTTON4", "Solicitacoes"],
];
/** A text as it sorts: no accents, no case. */
const plain = (text) => text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toUpperCase();
const DATE_TIME = /^(\d\d)\/(\d\d)\/(\d{4}) (\d\d):(\d\d):(\d\d)$/;
const instant = (text) => {
  const [, d, m, y, h, n, s] = DATE_TIME.exec(text);
  return `${y}${m}${d}${h}${n}${s}`;
};

test("pages that behave as the desktop", async (t) => {
  const server = await startTamblo(t);
  const browser = await launchBrowser(t);

  await t.test("axe-core finds nothing critical or serious on any page", async (t) => {
    const login = await openPage(t, browser, server, server.url("/"));
    await login.page.locator("#vexlo-loader").waitFor({ state: "hidden" });
    const findings = { login: await axeFindings(login.page) };
    const { page, record } = await logIn(t, browser, server);
    findings.menu = await axeFindings(page);
    const titles = [];
    for (const [button, title] of ENTRIES) {
      titles.push(title);
      await openTab(page, button, titles);
      findings[title] = await axeFindings(page);
    }
    await inTab(page, "BTNNOVO").click();
    await page.locator(".modal.show").waitFor();
    await settled(page);
    findings.popup = await axeFindings(page);
    for (const [where, found] of Object.entries(findings)) assert.deepEqual(found, [], where);
    record.assertClean(RELOADS);
  });

  await t.test("formats, labels, pager and language as the desktop's", async (t) => {
    const { page, record } = await logIn(t, browser, server);
    assert.equal(await page.getAttribute("html", "lang"), "pt-BR");
    await openTab(page, "#SPEEDBUTTON8", ["Cadastro de Tipos de Unidade"]);
    const titles = await page.$$eval(".tab-pane.active.show .ui-jqgrid-htable th", (ths) =>
      ths
        .filter((th) => th.offsetParent !== null)
        .map((th) => th.querySelector(".ui-th-div").firstChild.textContent.trim()),
    );
    assert.deepEqual(titles, ["Id Tipo Unidade", "Tipo de Unidade"]);
    // Each field is named by its label.
    const label = page.locator(".tab-pane.active.show label", { hasText: "Tipo de Unidade" });
    assert.equal(await label.getAttribute("for"), await inTab(page, "DBEDIT2").getAttribute("id"));

    await openTab(page, "#SPEEDBUTTON4", ["Cadastro de Tipos de Unidade", "Solicitacoes"]);
    const controle = await gridColumn(page, "ID_SOLICITACAO");
    assert.ok(controle.length > 3);
    controle.forEach((c) => assert.match(c, /^\d{8}$/));
    assert.equal(controle[0], "00000001");
    const datas = await gridColumn(page, "DATA_SOLICITACAO");
    datas.forEach((d) => assert.match(d, DATE_TIME));
    // The pager: one line, in Portuguese, its parts side by side.
    const pager = page.locator(".tab-pane.active.show .ui-pager-control");
    assert.equal(
      (await pager.locator(".ui-paging-info").textContent()).trim(),
      `Registros 1–${controle.length} de ${controle.length}`,
    );
    const parts = await pager.evaluate((p) =>
      Array.from(p.querySelectorAll(".ui-pager-table > tbody > tr > td"))
        .filter((td) => td.offsetParent !== null)
        .map((td) => td.getBoundingClientRect())
        .map((r) => ({ left: r.left, right: r.right, top: r.top, height: r.height })),
    );
    for (let i = 1; i < parts.length; i++) assert.ok(parts[i].left >= parts[i - 1].right - 1);
    assert.ok(parts.every((r) => r.height < 50));

    // The edit shows what the grid shows.
    await page.locator(".tab-pane.active.show tr.jqgrow").nth(2).locator("td").nth(2).click();
    await settled(page);
    await inTab(page, "BTNALTERAR").click();
    await page.locator(".modal.show").waitFor();
    await settled(page);
    assert.equal(await inPopup(page, "DBEDIT1").inputValue(), controle[2]);
    assert.equal(await inPopup(page, "DBEDIT2").inputValue(), datas[2]);
    await inPopup(page, "BTNCANCELAR").click();
    await page.locator(".modal.show").waitFor({ state: "detached" });
    record.assertClean(RELOADS);
  });

  await t.test("grids sort by every column and keep the current record in step", async (t) => {
    const { page, record } = await logIn(t, browser, server);
    await openTab(page, "#SPEEDBUTTON4", ["Solicitacoes"]);
    // The dataset's current record is the highlighted row.
    assert.deepEqual(await highlighted(page), ["1"]);
    const cases = [
      ["SOLICITACAO", (a, b) => plain(a) <= plain(b)],
      ["ID_SOLICITACAO", (a, b) => Number(a) <= Number(b)],
      ["DATA_SOLICITACAO", (a, b) => instant(a) <= instant(b)],
    ];
    for (const [column, ordered] of cases) {
      for (const direction of ["asc", "desc"]) {
        await sortBy(page, column);
        const values = await gridColumn(page, column);
        for (let i = 1; i < values.length; i++) {
          const [a, b] = direction === "asc" ? [values[i - 1], values[i]] : [values[i], values[i - 1]];
          assert.ok(ordered(a, b), `${column} ${direction}: ${values[i - 1]} then ${values[i]}`);
        }
        assert.notDeepEqual(values, (await gridColumn(page, "ID_SOLICITACAO")).slice().reverse());
      }
    }
    // A click moves the record; "Alterar" edits it.
    const row = page.locator(".tab-pane.active.show tr.jqgrow").nth(5);
    const id = await row.getAttribute("id");
    const chosen = (await row.locator("td").first().textContent()).trim();
    await row.locator("td").nth(2).click();
    await settled(page);
    assert.deepEqual(await highlighted(page), [id]);
    await inTab(page, "BTNALTERAR").click();
    await page.locator(".modal.show").waitFor();
    await settled(page);
    assert.equal(await inPopup(page, "DBEDIT1").inputValue(), chosen);
    // Escape leaves the popup as "Cancelar" does.
    await escapePopup(page);

    // The keyboard: the rows in the page's order, Home and End.
    const table = page.locator(".tab-pane.active.show table.ui-jqgrid-btable");
    await connected(page);
    await table.focus();
    const ids = await page.$$eval(".tab-pane.active.show tr.jqgrow", (rows) => rows.map((r) => r.id));
    for (const [key, expected] of [
      ["Home", ids[0]],
      ["ArrowDown", ids[1]],
      ["ArrowDown", ids[2]],
      ["ArrowUp", ids[1]],
      ["End", ids[ids.length - 1]],
    ]) {
      await page.keyboard.press(key);
      await settled(page);
      assert.deepEqual(await highlighted(page), [expected], key);
    }
    const last = (
      await page.locator(`.tab-pane.active.show tr.jqgrow[id="${ids[ids.length - 1]}"] td`).first().textContent()
    ).trim();
    await inTab(page, "BTNALTERAR").click();
    await page.locator(".modal.show").waitFor();
    await settled(page);
    assert.equal(await inPopup(page, "DBEDIT1").inputValue(), last);
    await escapePopup(page);
    record.assertClean(RELOADS);
  });

  await t.test("the keyboard alone: login, a form's Novo and a refused Salvar", async (t) => {
    const { page, record } = await openPage(t, browser, server, server.url("/"));
    await page.locator("#vexlo-loader").waitFor({ state: "hidden" });
    await waitFor(() => page.evaluate(() => document.activeElement.id === "EDTLOGIN"), "name focused");
    await page.keyboard.type("bryn");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "EDTSENHA");
    await page.keyboard.type("bryn");
    await page.keyboard.press("Enter");
    await page.locator("#PNLMENU").waitFor();
    await settled(page);

    await openTab(page, "#SPEEDBUTTON8", ["Cadastro de Tipos de Unidade"]);
    // This form's key can be typed: it is the first field to fill.
    const chave = await inTab(page, "DBEDIT1").getAttribute("id");
    const nome = inTab(page, "DBEDIT2");
    const nomeId = await nome.getAttribute("id");
    const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
    // The form opened: its first field to fill.
    await waitFor(async () => (await focused()) === chave, "first field on opening");
    await connected(page);
    await inTab(page, "BTNNOVO").focus();
    await page.keyboard.press("Enter");
    await waitFor(() => inTab(page, "BTNSALVAR").isEnabled(), "Salvar enabled");
    await waitFor(async () => (await focused()) === chave, "first field after Novo");
    assert.equal(await nome.inputValue(), "");
    // Salvar refused: the field refused takes the focus.
    await inTab(page, "BTNSALVAR").focus();
    await page.keyboard.press("Enter");
    assert.match(await dialogText(page), /Tipo de Unidade/);
    await waitFor(async () => (await focused()) === nomeId, "the refused field");
    await page.keyboard.type("Posto de Atendimento");
    await inTab(page, "BTNSALVAR").focus();
    await page.keyboard.press("Enter");
    await waitFor(() => inTab(page, "BTNSALVAR").isDisabled(), "saved");
    await waitFor(
      async () => ((await gridColumn(page, "TIPO_UNIDADE")) || []).includes("Posto de Atendimento"),
      "the new row listed",
    );
    record.assertClean(RELOADS);
  });

  await t.test("a phone: the menu folded, the form in sight, the active tab shown", async (t) => {
    const { page, record } = await logIn(t, browser, server);
    await page.setViewportSize({ width: 390, height: 844 });
    assert.ok(await page.isVisible("#BTNRECOLHER"));
    assert.ok(!(await page.isVisible("#SPEEDBUTTON8")));
    await page.click("#BTNRECOLHER");
    await waitFor(() => page.isVisible("#SPEEDBUTTON8"), "menu unfolded");
    const titles = [];
    for (const [button, title] of ENTRIES) {
      if (!(await page.isVisible(button))) await page.click("#BTNRECOLHER");
      titles.push(title);
      await openTab(page, button, titles);
      assert.ok(!(await page.isVisible(button)), `${title}: the menu folded again`);
      const view = await page.evaluate(() => {
        const heading = document.querySelector(".tab-pane.active.show [role=heading]");
        const r = heading.getBoundingClientRect();
        const link = document.querySelector(".tamblo-abas .nav-link.active");
        const wrapper = link.closest(".nav-tabs-wrapper").getBoundingClientRect();
        const l = link.getBoundingClientRect();
        return {
          scrollY: window.scrollY,
          title: r.top >= 0 && r.bottom <= window.innerHeight,
          tab: l.left >= wrapper.left - 1 && l.right <= wrapper.right + 1,
          sideways: document.documentElement.scrollWidth - window.innerWidth,
        };
      });
      assert.deepEqual(view, { scrollY: 0, title: true, tab: true, sideways: 0 }, title);
    }
    record.assertClean(RELOADS);
  });
});
