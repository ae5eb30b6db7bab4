// What a person types reaches the database as typed, or is refused with the
// desktop's reason while the field keeps the text: characters WIN1252
// cannot hold, text longer than its field (typed and pasted, the inputs
// carrying maxlength), an impossible date. Each case checks what the page
// shows and what the database holds. One server and one browser serve every
// case.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { startTamblo, launchBrowser, openPage, waitFor } = require("./harness");
const { sql, quoted: literal, RELOADS, inTab, inPopup, dialogText } = require("./app");

/** The page is loaded, no event is pending and the grids have their rows. */
async function settled(page) {
  await page.locator("#vexlo-loader").waitFor({ state: "hidden" });
  await page.waitForFunction(
    () =>
      typeof connectionInfo !== "undefined" &&
      !isReloadPage &&
      (typeof jQuery === "undefined" ||
        (jQuery.active === 0 &&
          Array.from(document.querySelectorAll("table.ui-jqgrid-btable")).every(
            (g) => jQuery(g).jqGrid("getGridParam", "datatype") === "local",
          ))),
  );
}

/** A page logged in as bryn, showing the menu; the clipboard usable. */
async function logIn(t, browser, server) {
  const opened = await openPage(t, browser, server, server.url("/"), {
    context: { permissions: ["clipboard-read", "clipboard-write"] },
  });
  const { page } = opened;
  await page.locator("#vexlo-loader").waitFor({ state: "hidden" });
  await page.fill("#EDTLOGIN", "bryn");
  await page.fill("#EDTSENHA", "bryn");
  await page.click("#BTNENTRAR");
  await page.locator("#PNLMENU").waitFor();
  await settled(page);
  return opened;
}

/** Opens a menu entry's form as the only tab. */
async function openTab(page, selector, title) {
  await page.click(selector);
  await waitFor(async () => {
    try {
      return (await page.textContent(".tamblo-abas .nav-link.active", { timeout: 1000 })).trim() === title;
    } catch {
      return false;
    }
  }, title);
  await settled(page);
}

/** The reason shown under a field. */
function reasonOf(field) {
  return field.locator("xpath=following-sibling::div[contains(@class, 'invalid-feedback')]");
}

/** Waits until the field shows a reason matching AExpected; returns it. */
async function fieldReason(field, expected) {
  let text = null;
  await waitFor(async () => {
    const feedback = reasonOf(field);
    text = (await feedback.count()) > 0 ? (await feedback.first().textContent()).trim() : null;
    return text !== null && expected.test(text);
  }, `the reason ${expected} (shown: ${text})`);
  return text;
}

/** Puts AText on the clipboard and pastes it into the field (Ctrl+V). */
async function paste(page, field, text) {
  await page.evaluate((value) => navigator.clipboard.writeText(value), text);
  await field.focus();
  await page.keyboard.press("Control+V");
}

/** The page has sent what was typed and the server has answered. */
async function typedAndAnswered(page) {
  await settled(page);
}

test("typed values are applied or refused with their reason", async (t) => {
  const server = await startTamblo(t);
  const browser = await launchBrowser(t);

  await t.test("a character WIN1252 cannot hold: typed, then pasted into an empty field", async (t) => {
    const { page, record } = await logIn(t, browser, server);
    await openTab(page, "#SPEEDBUTTON10", "Cadastro de Situação de Solicitação");
    const count = async () => sql(t, server, "SELECT COUNT(*) FROM SITUACAO");
    const cases = [
      { how: "typed", text: "Posto 😀", character: "😀" },
      { how: "pasted", text: "Secretaria 学校", character: "学" },
    ];
    for (const c of cases) {
      const before = await count();
      await inTab(page, "BTNNOVO").click();
      await waitFor(() => inTab(page, "BTNSALVAR").isEnabled(), `${c.how}: Salvar enabled`);
      const nome = inTab(page, "DBEDIT2");
      assert.equal(await nome.inputValue(), "");
      if (c.how === "typed") await nome.pressSequentially(c.text);
      else await paste(page, nome, c.text);
      await typedAndAnswered(page);
      // The reason is at the field at once; the text stays as typed.
      await fieldReason(nome, new RegExp(`^O caractere "${c.character}".*não pode ser gravado no campo 'Situação'`));
      assert.equal(await nome.inputValue(), c.text);
      // Salvar does not save: the desktop's message, nothing written, the
      // focus back at the field, the text still there, still editing.
      await inTab(page, "BTNSALVAR").click();
      const message = await dialogText(page);
      assert.match(message, new RegExp(`^O caractere "${c.character}" \\(U\\+[0-9A-F]{4,5}\\) não pode ser gravado no campo 'Situação'`), c.how);
      assert.doesNotMatch(message, /deve ter um valor/);
      await waitFor(() => nome.evaluate((e) => document.activeElement === e), `${c.how}: focus`);
      await page.waitForTimeout(300); // observer passes: nothing may overwrite the text
      assert.equal(await nome.inputValue(), c.text, c.how);
      assert.ok(await inTab(page, "BTNSALVAR").isEnabled());
      assert.deepEqual(await count(), before, c.how);
      // Corrected, it is taken (the mark goes) and saved as shown.
      const corrected = `${c.how === "typed" ? "Posto" : "Secretaria"} ${Date.now() % 100000}`;
      await nome.fill(corrected);
      await typedAndAnswered(page);
      await waitFor(async () => (await reasonOf(nome).count()) === 0, `${c.how}: the mark goes`);
      await inTab(page, "BTNSALVAR").click();
      await waitFor(() => inTab(page, "BTNNOVO").isEnabled(), `${c.how}: saved`);
      assert.deepEqual(await sql(t, server, `SELECT COUNT(*) FROM SITUACAO WHERE NOME_SITUACAO = ${literal(corrected)}`), ["1"]);
    }
    record.assertClean(RELOADS);
  });

  await t.test("a request's Descrição longer than its field, typed and pasted; an impossible date", async (t) => {
    const { page, record } = await logIn(t, browser, server);
    await openTab(page, "#SPEEDBUTTON4", "Solicitacoes");
    await page.locator(".tab-pane.active.show tr.jqgrow").first().waitFor();
    const count = async () => sql(t, server, "SELECT COUNT(*) FROM SOLICITACAO");
    const before = await count();
    await inTab(page, "BTNNOVO").click();
    await page.locator(".modal.show").waitFor();
    await settled(page);
    await inPopup(page, "DBLOOKUPCOMBOBOX2").selectOption({ index: 1 });
    await inPopup(page, "DBLOOKUPCOMBOBOX3").selectOption({ index: 1 });
    await inPopup(page, "DBLOOKUPCOMBOBOX1").selectOption({ index: 1 });
    await inPopup(page, "DBLOOKUPCOMBOBOX4").selectOption({ index: 1 });
    const descricao = inPopup(page, "DBEDIT3");
    assert.equal(await descricao.getAttribute("maxlength"), "100");

    const longo =
      "Poste de iluminação caído na esquina da Rua das Flores com a Avenida Brasil, " +
      "com sério risco de queda. Os moradores pedem mais urgência.";
    assert.equal(longo.length, 136);
    for (const how of ["typed", "pasted"]) {
      await descricao.fill("");
      if (how === "typed") await descricao.pressSequentially(longo);
      else await paste(page, descricao, longo);
      await typedAndAnswered(page);
      // Nothing cut: the whole text is in the field, refused with the limit.
      assert.equal(await descricao.inputValue(), longo, how);
      await fieldReason(descricao, /^O campo 'Descrição' aceita no máximo 100 caracteres \(foram informados 136\)$/);
      await inPopup(page, "BTNSALVAR").click();
      assert.equal(
        await dialogText(page),
        "O campo 'Descrição' aceita no máximo 100 caracteres (foram informados 136)",
        how,
      );
      await page.waitForTimeout(300);
      assert.equal(await descricao.inputValue(), longo, how);
      assert.ok(await page.locator(".modal.show").isVisible(), how);
      assert.deepEqual(await count(), before, how);
    }

    // An impossible date: refused, never "now".
    const texto = `Buraco na calçada ${Date.now() % 100000}`;
    await descricao.fill(texto);
    const data = inPopup(page, "DBEDIT2");
    await data.fill("31/02/2026");
    await typedAndAnswered(page);
    await inPopup(page, "BTNSALVAR").click();
    assert.equal(await dialogText(page), "'31/02/2026' não é um valor válido para o campo 'Data Solicitação'");
    await page.waitForTimeout(300);
    assert.equal(await data.inputValue(), "31/02/2026");
    assert.deepEqual(await count(), before);

    // Corrected, the request is saved with the date and text the page shows.
    await data.fill("28/02/2026");
    await inPopup(page, "BTNSALVAR").click();
    await page.locator(".modal.show").waitFor({ state: "detached" });
    assert.deepEqual(
      await sql(t, server, `SELECT CAST(DATA_SOLICITACAO AS DATE) FROM SOLICITACAO WHERE SOLICITACAO = ${literal(texto)}`),
      ["2026-02-28"],
    );
    record.assertClean(RELOADS);
  });
});
