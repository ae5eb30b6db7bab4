// The ombudsman's work on a request in a real browser against a real
// tamblo --web: the due dates and their marks in the list, "Vencidas", an
// extension with its justification and a forwarding with a note seen in the
// history, and a confidential requester hidden from an attendant.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { startTamblo, launchBrowser, openPage, waitFor } = require("./harness");
const { sql, RELOADS, inTab, inPopup, gridColumn, settled, logIn, openTab } = require("./app");

/** The texts of one column of the open popup's grid, in page order. */
async function popupGridColumn(page, name) {
  return page.evaluate((column) => {
    const table = document.querySelector(".modal.show table.ui-jqgrid-btable");
    if (!table) return [];
    return Array.from(table.querySelectorAll("tr.jqgrow > td"))
      .filter((td) => td.getAttribute("aria-describedby") === `${table.id}_${column}`)
      .map((td) => td.textContent.trim());
  }, name);
}

/** The list's "Controle" column as plain numbers ("00000025" is "25"). */
async function controles(page) {
  return (await gridColumn(page, "ID_SOLICITACAO")).map((v) => String(Number(v)));
}

/** The list's row of request AId ("25"). */
function row(page, id) {
  return page.locator(".tab-pane.active.show tr.jqgrow").filter({
    has: page.locator(`td[aria-describedby$="_ID_SOLICITACAO"]`, { hasText: new RegExp(`^0*${id}$`) }),
  });
}

/** The deadline's mark is the grid's template column. */
const MARK = `td[aria-describedby$="_ColHTML"] .badge`;

/** Opens request AId of the list in its form. */
async function alterar(page, id) {
  await row(page, id).locator("td").first().click();
  await settled(page);
  await inTab(page, "BTNALTERAR").click();
  await page.locator(".modal.show").waitFor();
  await settled(page);
}

async function salvar(page) {
  // What was typed has reached the form before "Salvar" is pressed.
  await settled(page);
  await inPopup(page, "BTNSALVAR").click();
  await page.locator(".modal.show").waitFor({ state: "detached" });
  await settled(page);
}

test("the ombudsman's work in the browser", async (t) => {
  const server = await startTamblo(t);
  const browser = await launchBrowser(t);

  await t.test("due dates, marks, Vencidas; an extension and a forwarding in the history", async (t) => {
    // Registered 28 days ago: due in two days.
    await sql(
      t,
      server,
      "INSERT INTO SOLICITACAO (DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, ID_PREFEITURA, " +
        "ID_SITUACAO, ID_TIPO, ID_UNIDADE) VALUES (CAST(CURRENT_DATE - 28 AS TIMESTAMP) + 0.4, " +
        "'Bueiro entupido na Travessa Um', 3, 1, 1, 1, 1)",
    );
    const [id] = await sql(t, server, "SELECT MAX(ID_SOLICITACAO) FROM SOLICITACAO");
    const { page, record } = await logIn(t, browser, server);
    await openTab(page, "#SPEEDBUTTON4", ["Solicitacoes"]);
    await page.locator(".tab-pane.active.show tr.jqgrow").first().waitFor();

    // The mark is a word in a coloured badge.
    const badge = row(page, id).locator(MARK);
    assert.equal((await badge.textContent()).trim(), "Vence em 2 dias");
    assert.match(await badge.getAttribute("class"), /bg-warning/);

    // "Vencidas": exactly the passed deadlines of unconcluded situations.
    const vencidas = await sql(
      t,
      server,
      "SELECT SOL.ID_SOLICITACAO FROM SOLICITACAO SOL JOIN SITUACAO SIT ON " +
        "SIT.ID_SITUACAO = SOL.ID_SITUACAO WHERE SOL.PRAZO_RESPOSTA < CURRENT_DATE AND " +
        "SIT.CONCLUIDA = 0 ORDER BY SOL.DATA_SOLICITACAO",
    );
    assert.ok(vencidas.length > 0);
    await inTab(page, "CBBSITUACAO").selectOption({ label: "Vencidas" });
    await waitFor(
      async () => JSON.stringify(await controles(page)) === JSON.stringify(vencidas),
      "the overdue requests",
    );
    const marks = await page.$$eval(
      `.tab-pane.active.show ${MARK}`,
      (cells) => cells.map((c) => `${c.textContent.trim()} ${c.classList.contains("bg-danger")}`),
    );
    assert.deepEqual(marks, vencidas.map(() => "Vencida true"));
    await inTab(page, "CBBSITUACAO").selectOption({ label: "Todos" });
    await waitFor(async () => (await controles(page)).includes(id), "all again");

    // Extended with a justification; forwarded to another unit with a note.
    await alterar(page, id);
    await inPopup(page, "BTNPRORROGAR").click();
    await page.locator(".swal2-popup").waitFor({ state: "visible" });
    assert.equal((await page.locator(".swal2-html-container").textContent()).trim(),
      "Informe a justificativa da prorrogação.");
    await page.click(".swal2-confirm");
    await page.locator(".swal2-popup").waitFor({ state: "detached" });
    await inPopup(page, "MEMJUSTIFICATIVA").fill("Depende de máquina da Secretaria de Obras");
    await inPopup(page, "BTNPRORROGAR").click();
    await settled(page);
    await waitFor(async () => await inPopup(page, "BTNPRORROGAR").isDisabled(), "extended once");
    await inPopup(page, "DBLOOKUPCOMBOBOX3").selectOption({ label: "Departamento de Água e Esgoto" });
    await inPopup(page, "EDTNOTA").fill("Encaminhado ao DAE <urgente>");
    await salvar(page);
    assert.equal((await badge.count()), 0, "no mark once extended");

    // The history, oldest first, with who and the notes.
    await alterar(page, id);
    assert.deepEqual(await popupGridColumn(page, "EVENTO"), ["Unidade", "Prorrogação"]);
    assert.deepEqual(await popupGridColumn(page, "PARA"), [
      "Departamento de Água e Esgoto",
      (await sql(t, server, `SELECT LPAD(EXTRACT(DAY FROM PRAZO_RESPOSTA), 2, '0') || '/' || LPAD(EXTRACT(MONTH FROM PRAZO_RESPOSTA), 2, '0') || '/' || EXTRACT(YEAR FROM PRAZO_RESPOSTA) FROM SOLICITACAO WHERE ID_SOLICITACAO = ${id}`))[0],
    ]);
    assert.deepEqual(await popupGridColumn(page, "NOME_CONTA"), ["Bryn Demonstração", "Bryn Demonstração"]);
    assert.deepEqual(await popupGridColumn(page, "NOTA"), [
      "Encaminhado ao DAE <urgente>",
      "Depende de máquina da Secretaria de Obras",
    ]);
    assert.ok(await inPopup(page, "BTNPRORROGAR").isDisabled());
    // Answered and concluded.
    await inPopup(page, "MEMRESPOSTA").fill("Bueiro desentupido em 12/12.");
    await inPopup(page, "DBLOOKUPCOMBOBOX1").selectOption({ label: "Concluída" });
    await salvar(page);
    assert.deepEqual(
      await sql(t, server, `SELECT EVENTO FROM TRAMITACAO WHERE ID_SOLICITACAO = ${id} ORDER BY ID_TRAMITACAO`),
      ["Unidade", "Prorrogação", "Situação", "Resposta"],
    );
    record.assertClean(RELOADS);
  });

  await t.test("the registration dates filter the list", async (t) => {
    const { page, record } = await logIn(t, browser, server);
    await openTab(page, "#SPEEDBUTTON4", ["Solicitacoes"]);
    await page.locator(".tab-pane.active.show tr.jqgrow").first().waitFor();
    const julho = await sql(
      t,
      server,
      "SELECT ID_SOLICITACAO FROM SOLICITACAO WHERE DATA_SOLICITACAO >= '2026-07-01' AND " +
        "DATA_SOLICITACAO < '2026-08-01' ORDER BY DATA_SOLICITACAO",
    );
    assert.ok(julho.length > 0);
    // From the first of July: the list starts there at once.
    await inTab(page, "DTPDTINICIAL").fill("2026-07-01");
    await waitFor(async () => (await controles(page))[0] === julho[0], "from July");
    await settled(page);
    await inTab(page, "DTPDTFINAL").fill("2026-07-31");
    let shown = null;
    await waitFor(async () => {
      shown = await controles(page);
      return JSON.stringify(shown) === JSON.stringify(julho);
    }, "July's requests").catch((e) => {
      throw new Error(`${e.message}: ${JSON.stringify(shown)} ${JSON.stringify(julho)}`);
    });
    record.assertClean(RELOADS);
  });

  await t.test("a confidential requester is hidden from an attendant", async (t) => {
    // An attendant whose password is ketil's.
    await sql(
      t,
      server,
      "INSERT INTO CONTA (LOGIN, NOME_COMPLETO, SENHA_HASH, ATIVA, ID_PERFIL) SELECT " +
        "'atendente', 'Atendente de Teste', SENHA_HASH, 1, 2 FROM CONTA WHERE LOGIN = 'ketil'",
    );
    const { page, record } = await openPage(t, browser, server, server.url("/"));
    await page.locator("#vexlo-loader").waitFor({ state: "hidden" });
    await page.fill("#EDTLOGIN", "atendente");
    await page.fill("#EDTSENHA", "ketil");
    await page.click("#BTNENTRAR");
    await page.locator("#PNLMENU").waitFor();
    await settled(page);
    await openTab(page, "#SPEEDBUTTON4", ["Solicitacoes"]);
    await page.locator(".tab-pane.active.show tr.jqgrow").first().waitFor();
    const nome = row(page, "25").locator(`td[aria-describedby$="_NOME_USUARIO"]`);
    assert.equal((await nome.textContent()).trim(), "(sigiloso)");
    // Searched by its full text, still hidden.
    await inTab(page, "EDTPESQUISA").fill("Rua Aurora");
    await waitFor(async () => (await controles(page)).includes("25"), "found");
    assert.equal((await nome.textContent()).trim(), "(sigiloso)");
    await alterar(page, "25");
    assert.equal(await inPopup(page, "EDTUSUARIOSIGILOSO").inputValue(), "(sigiloso)");
    assert.match(await inPopup(page, "DBLOOKUPCOMBOBOX4").getAttribute("class"), /invisible/);
    assert.notEqual(await inPopup(page, "DBLOOKUPCOMBOBOX4").inputValue(), "2");
    assert.ok(!(await page.locator(".modal.show").innerHTML()).includes("selected>João Batista"));
    await inPopup(page, "BTNCANCELAR").click();
    await page.locator(".modal.show").waitFor({ state: "detached" });
    assert.deepEqual(
      await sql(t, server, "SELECT COUNT(*) FROM TRAMITACAO WHERE ID_SOLICITACAO = 25 AND EVENTO = 'Acesso à identidade'"),
      ["0"],
    );
    record.assertClean(RELOADS);
  });
});
