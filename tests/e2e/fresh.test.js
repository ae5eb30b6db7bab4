// What a clerk sees is what the database and the session hold: a form's list
// and lookups are read again when the form is opened or shown again (another
// browser's new and renamed rows appear), the browser asks before a page
// with an edit pending is reloaded, closed or left (and only then), and a
// page shown again by Back or Forward shows its session as it is.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { startTamblo, launchBrowser, openPage, waitFor } = require("./harness");
const {
  sql,
  quoted,
  RELOADS,
  inTab,
  gridColumn,
  settled,
  logIn,
  logInPage,
  activeTab,
  tabsAre,
  openTab,
} = require("./app");

const TIPOS = "Cadastro de Tipos de Unidade";
const UNIDADES = "Cadastro de Unidades";

/** The options of a select of the active tab. */
async function options(page, id) {
  return (await inTab(page, id).locator("option").allTextContents()).map((s) => s.trim());
}

/** Chooses a tab on the page and waits until its form shows. */
async function clickTab(page, title) {
  await page.click(`.tamblo-abas .nav-link >> text=${title}`);
  await waitFor(async () => (await activeTab(page)) === title, `tab ${title} in front`);
  await settled(page);
}

/** Adds a unit type in the page's unit types tab, which is in front. */
async function addUnitType(page, name) {
  await inTab(page, "BTNNOVO").click();
  await waitFor(() => inTab(page, "BTNSALVAR").isEnabled(), "Novo");
  await inTab(page, "DBEDIT2").fill(name);
  await inTab(page, "BTNSALVAR").click();
  await waitFor(async () => (await gridColumn(page, "TIPO_UNIDADE")).includes(name), `${name} saved`);
}

/** A click that does nothing but make the page one the person has used:
 * browsers show their "leave the page?" prompt only on such a page. */
async function touch(page) {
  await inTab(page, "LBLTITULOTELA").click();
}

/** Every dialog of a page, recorded; beforeunload ones answered by `answer`
 * (true: leave, false: stay). */
function recordDialogs(page) {
  const seen = { dialogs: [], answer: true };
  page.on("dialog", async (dialog) => {
    seen.dialogs.push(dialog.type());
    if (dialog.type() === "beforeunload" && !seen.answer) await dialog.dismiss();
    else await dialog.accept();
  });
  return seen;
}

test("lists are read again when a form is opened or shown again", async (t) => {
  const server = await startTamblo(t);
  const browser = await launchBrowser(t);
  const a = await logIn(t, browser, server);
  const b = await logIn(t, browser, server);
  const pa = a.page;
  const pb = b.page;
  await openTab(pa, "#SPEEDBUTTON8", [TIPOS]);
  await openTab(pa, "#SPEEDBUTTON7", [TIPOS, UNIDADES]);
  await openTab(pb, "#SPEEDBUTTON8", [TIPOS]);
  const before = await gridColumn(pa, "NOME_UNIDADE");

  // B adds a unit type and renames another; A's open forms still show what
  // they read.
  await addUnitType(pb, "Biblioteca Pública");
  await pb.locator(".tab-pane.active.show tr.jqgrow").nth(1).locator("td").first().click();
  await settled(pb);
  const antigo = await inTab(pb, "DBEDIT2").inputValue();
  await inTab(pb, "DBEDIT2").fill("Departamento Regional");
  await inTab(pb, "BTNSALVAR").click();
  await waitFor(async () => (await gridColumn(pb, "TIPO_UNIDADE")).includes("Departamento Regional"), "renamed");
  assert.deepEqual(await sql(t, server, "SELECT COUNT(*) FROM TIPO_UNIDADE WHERE TIPO_UNIDADE IN ('Biblioteca Pública', 'Departamento Regional')"), ["2"]);
  assert.ok(!(await options(pa, "DBLOOKUPCOMBOBOX1")).includes("Biblioteca Pública"));

  // A clicks its unit types tab: the list shows both.
  await clickTab(pa, TIPOS);
  await waitFor(async () => {
    const names = await gridColumn(pa, "TIPO_UNIDADE");
    return names.includes("Biblioteca Pública") && names.includes("Departamento Regional") && !names.includes(antigo);
  }, "A's list read again");
  // And its units tab: the lookup offers them, the list is as it was.
  await clickTab(pa, UNIDADES);
  await waitFor(async () => {
    const offered = await options(pa, "DBLOOKUPCOMBOBOX1");
    return offered.includes("Biblioteca Pública") && offered.includes("Departamento Regional");
  }, "A's lookup read again");
  assert.deepEqual(await gridColumn(pa, "NOME_UNIDADE"), before);

  // B adds a unit; A chooses its units entry again while its tab is in front.
  await openTab(pb, "#SPEEDBUTTON7", [TIPOS, UNIDADES]);
  await inTab(pb, "BTNNOVO").click();
  await waitFor(() => inTab(pb, "BTNSALVAR").isEnabled(), "B: Novo");
  await inTab(pb, "DBEDIT2").fill("Biblioteca do Centro");
  await inTab(pb, "DBLOOKUPCOMBOBOX1").selectOption({ label: "Biblioteca Pública" });
  await inTab(pb, "BTNSALVAR").click();
  await waitFor(async () => (await gridColumn(pb, "NOME_UNIDADE")).includes("Biblioteca do Centro"), "B: unit saved");
  assert.deepEqual(
    await sql(t, server, "SELECT T.TIPO_UNIDADE FROM UNIDADE U JOIN TIPO_UNIDADE T ON T.ID_TIPO_UNIDADE = U.ID_TIPO_UNIDADE WHERE U.NOME_UNIDADE = 'Biblioteca do Centro'"),
    ["Biblioteca Pública"],
  );
  await pa.click("#SPEEDBUTTON7");
  await waitFor(async () => (await gridColumn(pa, "NOME_UNIDADE")).includes("Biblioteca do Centro"), "A: menu entry again");

  // A closes its unit types tab; B adds one more; A opens the form again.
  await pa.click(".tamblo-abas .nav-item:nth-child(1) .tamblo-fechar-aba");
  await tabsAre(pa, [UNIDADES], "closed");
  await openTab(pb, "#SPEEDBUTTON8", [TIPOS, UNIDADES]);
  await addUnitType(pb, "Museu");
  await openTab(pa, "#SPEEDBUTTON8", [UNIDADES, TIPOS]);
  await waitFor(async () => (await gridColumn(pa, "TIPO_UNIDADE")).includes("Museu"), "A: opened again");
  a.record.assertClean(RELOADS);
  b.record.assertClean(RELOADS);
});

test("the request list and the request form's lists are read again when shown", async (t) => {
  const server = await startTamblo(t);
  const browser = await launchBrowser(t);
  const { page, record } = await logIn(t, browser, server);
  await openTab(page, "#SPEEDBUTTON4", ["Solicitacoes"]);
  await openTab(page, "#SPEEDBUTTON9", ["Solicitacoes", "Cadastro de Tipo de Solicitação"]);
  await sql(t, server, "INSERT INTO SOLICITACAO (DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, ID_PREFEITURA, ID_SITUACAO, ID_TIPO, ID_UNIDADE) VALUES ('2020-01-01 08:00:00', 'Registrada em outro balcão', 1, 1, 1, 1, 1)");
  await sql(t, server, "INSERT INTO TIPO_SOLICITACAO (NOME_TIPO) VALUES ('Pedido de poda')");
  await clickTab(page, "Solicitacoes");
  await waitFor(async () => (await gridColumn(page, "SOLICITACAO")).includes("Registrada em outro balcão"), "the list read again");
  await inTab(page, "BTNNOVO").click();
  await page.locator(".modal.show").waitFor();
  await settled(page);
  const tipos = (await page.locator('.modal.show [id$="_DBLOOKUPCOMBOBOX2"] option').allTextContents()).map((s) => s.trim());
  assert.ok(tipos.includes("Pedido de poda"), tipos.join(", "));
  await page.locator('.modal.show [id$="_BTNCANCELAR"]').click();
  await page.locator(".modal.show").waitFor({ state: "detached" });
  record.assertClean(RELOADS);
});

test("leaving a page with an edit pending asks first, and only then", async (t) => {
  const server = await startTamblo(t);
  const browser = await launchBrowser(t);
  const { page, record } = await logIn(t, browser, server);
  const seen = recordDialogs(page);
  await openTab(page, "#SPEEDBUTTON8", [TIPOS]);
  const original = (await gridColumn(page, "TIPO_UNIDADE"))[0];

  // Nothing being edited: a reload asks nothing (and starts a new login).
  await touch(page);
  await page.reload();
  await page.locator("#EDTLOGIN").waitFor();
  assert.deepEqual(seen.dialogs, []);
  await logInPage(page);
  await openTab(page, "#SPEEDBUTTON8", [TIPOS]);

  // Typing into the first record: reloading, leaving for another address
  // and closing the tab each ask; staying keeps the typed text and the edit.
  await touch(page);
  await inTab(page, "DBEDIT2").fill("Secretaria (rascunho)");
  await waitFor(() => inTab(page, "BTNSALVAR").isEnabled(), "editing");
  await page.waitForFunction(() => orvaneEditPending === true);
  seen.answer = false;
  const leaves = [
    ["reload", () => page.evaluate(() => window.location.reload())],
    ["another address", () => page.evaluate(() => (window.location.href = "/sobre.html"))],
    ["closing the tab", () => page.close({ runBeforeUnload: true })],
  ];
  for (const [how, leave] of leaves) {
    const asked = seen.dialogs.length;
    await leave();
    await waitFor(() => seen.dialogs.length === asked + 1, `${how}: asked`);
    assert.equal(seen.dialogs[asked], "beforeunload", how);
  }
  assert.ok(!page.isClosed());
  await settled(page);
  assert.equal(await inTab(page, "DBEDIT2").inputValue(), "Secretaria (rascunho)");
  assert.ok(await inTab(page, "BTNSALVAR").isEnabled());
  assert.deepEqual(await sql(t, server, `SELECT COUNT(*) FROM TIPO_UNIDADE WHERE TIPO_UNIDADE = ${quoted(original)}`), ["1"]);

  // Opening another form reloads the page from its session: no question,
  // the edit is still there, and it still counts from the other tab.
  const asked = seen.dialogs.length;
  await openTab(page, "#SPEEDBUTTON7", [TIPOS, UNIDADES]);
  assert.equal(seen.dialogs.length, asked);
  await page.waitForFunction(() => orvaneEditPending === true);
  await touch(page);
  await page.evaluate(() => window.location.reload());
  await waitFor(() => seen.dialogs.length === asked + 1, "asked from the other tab");
  await clickTab(page, TIPOS);
  assert.equal(await inTab(page, "DBEDIT2").inputValue(), "Secretaria (rascunho)");

  // Saved: nothing pending, nothing asked; the database holds the text.
  await inTab(page, "BTNSALVAR").click();
  await waitFor(() => inTab(page, "BTNNOVO").isEnabled(), "saved");
  await page.waitForFunction(() => orvaneEditPending === false);
  assert.deepEqual(await sql(t, server, "SELECT COUNT(*) FROM TIPO_UNIDADE WHERE TIPO_UNIDADE = 'Secretaria (rascunho)'"), ["1"]);
  // A new record then "Cancelar": asked while it was being inserted only.
  await inTab(page, "BTNNOVO").click();
  await page.waitForFunction(() => orvaneEditPending === true);
  await inTab(page, "BTNCANCELAR").click();
  await page.waitForFunction(() => orvaneEditPending === false);
  const before = seen.dialogs.length;
  seen.answer = true;
  await page.reload();
  await page.locator("#EDTLOGIN").waitFor();
  assert.equal(seen.dialogs.length, before);
  record.assertClean(RELOADS);
});

test("Back and Forward show the session as it is, never the page as it was", async (t) => {
  const server = await startTamblo(t);
  const browser = await launchBrowser(t);
  const { page, record } = await openPage(t, browser, server, server.url("/sobre.html"));
  const seen = recordDialogs(page);
  await page.goto(server.url("/"));
  await logInPage(page);
  const session = await page.evaluate(() => connectionInfo.orvanesession);
  await openTab(page, "#SPEEDBUTTON8", [TIPOS]);
  const original = (await gridColumn(page, "TIPO_UNIDADE"))[0];
  await inTab(page, "DBEDIT2").fill("Secretaria (não salvo)");
  await waitFor(() => inTab(page, "BTNSALVAR").isEnabled(), "editing");
  await page.waitForFunction(() => orvaneEditPending === true);

  // Left with Back (the browser asks; the person leaves), come back with
  // Forward; then left for another address and come back with Back.
  const returns = [
    ["Back then Forward", async () => { await page.goBack(); await page.goForward(); }],
    ["another address then Back", async () => { await page.goto(server.url("/sobre.html")); await page.goBack(); }],
  ];
  for (const [how, roundTrip] of returns) {
    await touch(page);
    const asked = seen.dialogs.length;
    await roundTrip();
    assert.equal(seen.dialogs[asked], "beforeunload", how);
    await page.locator(`.tab-pane.active.show [id$="_DBEDIT2"]`).waitFor();
    await settled(page);
    // The page came back to its own session, and shows it as it is: the
    // record still being edited, its text kept.
    assert.equal(await page.evaluate(() => connectionInfo.orvanesession), session, how);
    assert.equal(await activeTab(page), TIPOS, how);
    assert.equal(await inTab(page, "DBEDIT2").inputValue(), "Secretaria (não salvo)", how);
    assert.ok(await inTab(page, "BTNSALVAR").isEnabled(), how);
    assert.ok(await inTab(page, "BTNCANCELAR").isEnabled(), how);
    assert.ok(await inTab(page, "BTNNOVO").isDisabled(), how);
    assert.ok(await page.evaluate(() => orvaneEditPending === true), how);
    assert.deepEqual(await sql(t, server, `SELECT COUNT(*) FROM TIPO_UNIDADE WHERE TIPO_UNIDADE = ${quoted(original)}`), ["1"]);
  }
  // Typing goes on from there and "Salvar" stores what the page shows.
  await inTab(page, "DBEDIT2").fill("Secretaria (salvo depois)");
  await inTab(page, "BTNSALVAR").click();
  await waitFor(() => inTab(page, "BTNNOVO").isEnabled(), "saved");
  assert.ok((await gridColumn(page, "TIPO_UNIDADE")).includes("Secretaria (salvo depois)"));
  assert.deepEqual(await sql(t, server, "SELECT COUNT(*) FROM TIPO_UNIDADE WHERE TIPO_UNIDADE = 'Secretaria (salvo depois)'"), ["1"]);
  record.assertClean(RELOADS);
});
