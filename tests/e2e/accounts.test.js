// Staff accounts in a real browser against a real tamblo --web and a real
// Firebird database: an administrator creates an account with the
// "Atendente" profile in "Cad Usuários" and is shown its temporary
// password; that account logs in, replaces the temporary password on the
// login page, sees only what its profile allows (and a disabled entry forced
// from the page opens nothing), changes its password in "Configurações" and
// logs in with the new one. The administrator then reads the access log.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { startTamblo, launchBrowser, openPage, waitFor } = require("./harness");
const {
  sql,
  RELOADS,
  dialogText,
  inTab,
  gridColumn,
  settled,
  logIn,
  tabTitles,
  openTab,
} = require("./app");

/** A login page of its own, loaded; fills both fields and presses Entrar. */
async function loginPage(t, browser, server, login, senha) {
  const opened = await openPage(t, browser, server, server.url("/"));
  const { page } = opened;
  await page.locator("#vexlo-loader").waitFor({ state: "hidden" });
  await page.fill("#EDTLOGIN", login);
  await page.fill("#EDTSENHA", senha);
  await page.click("#BTNENTRAR");
  return opened;
}

test("accounts, profiles and passwords in the browser", async (t) => {
  const server = await startTamblo(t);
  const browser = await launchBrowser(t);
  const login = "clara.atendente";
  let temporaria = "";
  const definitiva = "Clara-primeira-2026";
  const trocada = "Clara-segunda-2026";

  await t.test("an administrator creates an Atendente account", async (t) => {
    const { page, record } = await logIn(t, browser, server);
    await openTab(page, "#SPEEDBUTTON1", ["Cadastro de Usuários"]);
    assert.deepEqual(await gridColumn(page, "LOGIN"), ["bryn", "ketil"]);
    await inTab(page, "BTNNOVO").click();
    await waitFor(() => inTab(page, "BTNSALVAR").isEnabled(), "Salvar enabled");
    await inTab(page, "DBEDIT2").fill(login);
    await inTab(page, "DBEDIT3").fill("Clara Atendente");
    await inTab(page, "DBLOOKUPCOMBOBOX1").selectOption({ label: "Atendente" });
    await inTab(page, "BTNSALVAR").click();
    const text = await dialogText(page);
    const found = /^Conta "clara\.atendente" criada\. Senha temporária: ([A-Za-z0-9]{12})\. Ela deverá ser trocada no primeiro acesso\.$/.exec(
      text,
    );
    assert.ok(found, text);
    temporaria = found[1];
    await settled(page);
    await waitFor(
      async () => JSON.stringify(await gridColumn(page, "LOGIN")) === JSON.stringify(["bryn", login, "ketil"]),
      "the new account listed",
    );
    // No password, temporary or hashed, is ever in the page.
    const html = await page.content();
    assert.ok(!html.includes(temporaria));
    assert.ok(!html.includes("$argon2"));
    assert.deepEqual(
      await sql(
        t,
        server,
        `SELECT P.NOME_PERFIL || '|' || C.ATIVA || '|' || C.TROCAR_SENHA FROM CONTA C JOIN PERFIL P ON P.ID_PERFIL = C.ID_PERFIL WHERE C.LOGIN = '${login}'`,
      ),
      ["Atendente|1|1"],
    );
    record.assertClean(RELOADS);
  });

  await t.test("the new account replaces its temporary password at its first login", async (t) => {
    const { page, record } = await loginPage(t, browser, server, login, temporaria);
    assert.match(await dialogText(page), /Sua senha é temporária/);
    await page.locator("#EDTNOVASENHA").waitFor({ state: "visible" });
    assert.equal(await page.locator("#EDTLOGIN").isVisible(), false);
    await page.fill("#EDTNOVASENHA", definitiva);
    await page.fill("#EDTCONFIRMASENHA", definitiva);
    await page.click("#BTNENTRAR");
    await page.locator("#PNLMENU").waitFor();
    await settled(page);
    assert.deepEqual(
      await sql(t, server, `SELECT TROCAR_SENHA FROM CONTA WHERE LOGIN = '${login}'`),
      ["0"],
    );
    record.assertClean(RELOADS);
  });

  await t.test("it sees only what its profile allows and changes its password", async (t) => {
    const { page, record } = await loginPage(t, browser, server, login, definitiva);
    await page.locator("#PNLMENU").waitFor();
    await settled(page);
    // The requests and its own settings; nothing of accounts or reference tables.
    for (const id of ["#SPEEDBUTTON4", "#SPEEDBUTTON12"]) assert.ok(await page.isEnabled(id), id);
    for (const id of [
      "#SPEEDBUTTON1",
      "#SPEEDBUTTON3",
      "#SPEEDBUTTON6",
      "#SPEEDBUTTON7",
      "#SPEEDBUTTON8",
      "#SPEEDBUTTON9",
      "#SPEEDBUTTON10",
    ])
      assert.ok(await page.isDisabled(id), id);
    const disabledItems = async (menu) =>
      page
        .locator(`#${menu} + .dropdown-menu .dropdown-item`)
        .evaluateAll((items) => items.map((i) => i.classList.contains("disabled")));
    assert.deepEqual(await disabledItems("MENU_USURIOS1"), [true, true, true]);
    assert.deepEqual(await disabledItems("MENU_CADASTROS1"), [true, true, true, true, true]);
    assert.deepEqual(await disabledItems("MENU_SOLICITAES1"), [false, true]);

    // A disabled entry forced from the page opens nothing: the requests,
    // asked for afterwards, are the only tab.
    await page.evaluate(() => {
      for (const id of ["SPEEDBUTTON1", "SPEEDBUTTON6"]) {
        const button = document.getElementById(id);
        button.disabled = false;
        button.click();
      }
    });
    await openTab(page, "#SPEEDBUTTON4", ["Solicitacoes"]);
    assert.deepEqual(await tabTitles(page), ["Solicitacoes"]);

    // "Configurações": a wrong current password, then the change.
    await openTab(page, "#SPEEDBUTTON12", ["Solicitacoes", "Configurações"]);
    assert.match(await inTab(page, "LBLCONTA").textContent(), /clara\.atendente/);
    assert.equal(await inTab(page, "EDTSENHAATUAL").getAttribute("type"), "password");
    await inTab(page, "EDTSENHAATUAL").fill("nao-e-esta-123");
    await inTab(page, "EDTNOVASENHA").fill(trocada);
    await inTab(page, "EDTCONFIRMASENHA").fill(trocada);
    await inTab(page, "BTNALTERARSENHA").click();
    assert.equal(await dialogText(page), "A senha atual não confere.");
    await inTab(page, "EDTSENHAATUAL").fill(definitiva);
    await inTab(page, "BTNALTERARSENHA").click();
    assert.equal(await dialogText(page), "Senha alterada.");
    await waitFor(async () => (await inTab(page, "EDTSENHAATUAL").inputValue()) === "", "emptied");
    record.assertClean(RELOADS);
  });

  await t.test("the changed password logs in; the administrator reads the log and deactivates it", async (t) => {
    const { page: clara, record: claraRecord } = await loginPage(t, browser, server, login, trocada);
    await clara.locator("#PNLMENU").waitFor();
    await settled(clara);
    claraRecord.assertClean(RELOADS);

    const { page, record } = await logIn(t, browser, server);
    await page.click("#MENU_USURIOS1");
    await page.click("#MENU_REGISTRODEACESSOS1");
    await waitFor(
      async () => JSON.stringify(await tabTitles(page)) === JSON.stringify(["Registro de Acessos"]),
      "the access log's tab",
    );
    await settled(page);
    // The account's creation, its logins and its password changes.
    const eventos = await gridColumn(page, "EVENTO");
    const logins = await gridColumn(page, "LOGIN");
    const deClara = eventos.filter((_, i) => logins[i] === login);
    for (const evento of ["Troca de senha", "Conta criada", "Entrada"])
      assert.ok(deClara.includes(evento), `${evento} in ${deClara}`);
    const html = await page.content();
    for (const senha of [temporaria, definitiva, trocada]) assert.ok(!html.includes(senha));

    // Deactivated ("Conta ativa" unticked): its open page is refused at
    // once, and it logs in no more.
    await openTab(page, "#SPEEDBUTTON1", ["Registro de Acessos", "Cadastro de Usuários"]);
    await page.locator(`.tab-pane.active.show tr.jqgrow:has-text("${login}") td`).nth(1).click();
    await waitFor(async () => (await inTab(page, "DBEDIT2").inputValue()) === login, "chosen");
    await settled(page);
    await inTab(page, "DBCHECKBOX1").uncheck();
    await waitFor(() => inTab(page, "BTNSALVAR").isEnabled(), "Salvar enabled");
    await inTab(page, "BTNSALVAR").click();
    await waitFor(() => inTab(page, "BTNNOVO").isEnabled(), "saved");
    assert.deepEqual(await sql(t, server, `SELECT ATIVA FROM CONTA WHERE LOGIN = '${login}'`), ["0"]);
    await clara.click("#SPEEDBUTTON4");
    assert.equal(await dialogText(clara), "Seu perfil não permite esta operação.");
    const { page: again } = await loginPage(t, browser, server, login, trocada);
    assert.equal(await dialogText(again), "Usuário ou Senha não confere!");
    record.assertClean(RELOADS);
  });
});
