// The ombudsman's first steps in a real browser: a person registered from
// the top bar's person button, another from the request form's "Nova
// pessoa", a request for that person with a photo, and its PDF receipt
// downloaded through the session's download route.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { startTamblo, launchBrowser, waitFor, tempDir, REPO_ROOT } = require("./harness");
const { sql, quoted, RELOADS, dialogText, inTab, gridColumn, settled, logIn, openTab } = require("./app");

/** A control of the popup in front (the last one opened). */
function inTopPopup(page, id) {
  return page.locator(`.modal.show >> nth=-1`).locator(`[id$="_${id}"]`);
}

test("persons, a request for one, its photo and its receipt", async (t) => {
  const server = await startTamblo(t);
  const browser = await launchBrowser(t);
  const { page, record } = await logIn(t, browser, server);

  // The top bar's person button: the persons' registration.
  await openTab(page, "#BTNUSER", ["Cadastro de Pessoas Físicas e Jurídicas"]);
  await inTab(page, "BTNNOVO").click();
  // The page shows the new record (Salvar on) before anything is typed.
  await waitFor(() => inTab(page, "BTNSALVAR").isEnabled(), "inserting");
  await settled(page);
  await inTab(page, "DBEDIT2").fill("Padaria <Pão> & \"Cia\" Ltda");
  await inTab(page, "DBEDIT3").fill("11.222.333/0001-80");
  await inTab(page, "BTNSALVAR").click();
  assert.match(await dialogText(page), /^CPF\/CNPJ inválido: 11\.222\.333\/0001-80/);
  await inTab(page, "DBEDIT3").fill("11.222.333/0001-81");
  await inTab(page, "DBEDIT4").fill("contato@padaria.exemplo.com");
  await inTab(page, "BTNSALVAR").click();
  await waitFor(() => inTab(page, "BTNSALVAR").isDisabled(), "person saved");
  assert.deepEqual(
    await sql(t, server, "SELECT DOCUMENTO || TIPO_PESSOA FROM USUARIO WHERE EMAIL = 'contato@padaria.exemplo.com'"),
    ["11222333000181J"],
  );
  // Found by the document as people write it; the name shown as typed.
  await inTab(page, "EDTPESQUISA").fill("11.222.333");
  await waitFor(
    async () => JSON.stringify(await gridColumn(page, "NOME_USUARIO")) === JSON.stringify(['Padaria <Pão> & "Cia" Ltda']),
    "search by document",
  );

  // A request for someone not yet registered: "Nova pessoa" over the request.
  await openTab(page, "#SPEEDBUTTON4", ["Cadastro de Pessoas Físicas e Jurídicas", "Solicitacoes"]);
  await inTab(page, "BTNNOVO").click();
  await page.locator(".modal.show").waitFor();
  await settled(page);
  const resumo = `Árvore caída na Rua Ipê ${Date.now() % 100000}`;
  await inTopPopup(page, "DBEDIT3").fill(resumo);
  await inTopPopup(page, "BTNNOVAPESSOA").click();
  await waitFor(async () => (await page.locator(".modal.show").count()) === 2, "Nova pessoa over the request");
  await settled(page);
  await inTopPopup(page, "DBEDIT2").fill("Joaquim Nabuco Filho");
  await inTopPopup(page, "DBEDIT3").fill("111.444.777-35");
  await inTopPopup(page, "BTNSALVAR").click();
  await waitFor(async () => (await page.locator(".modal.show").count()) === 1, "back to the request");
  await settled(page);
  // The request names the new person.
  await waitFor(
    async () => (await inTopPopup(page, "DBLOOKUPCOMBOBOX4").locator("option:checked").textContent()) === "Joaquim Nabuco Filho",
    "the new person chosen",
  );
  await inTopPopup(page, "DBLOOKUPCOMBOBOX2").selectOption({ label: "Reclamação" });
  await inTopPopup(page, "DBLOOKUPCOMBOBOX3").selectOption({ index: 1 });
  await inTopPopup(page, "DBLOOKUPCOMBOBOX1").selectOption({ label: "Aberta" });

  // A photo over 1 MiB is refused with the desktop's message; one within goes
  // into the first box.
  const dir = tempDir(t);
  const jpg = fs.readFileSync(path.join(REPO_ROOT, "tests", "app", "fixtures", "buraco.jpg"));
  const big = path.join(dir, "grande.jpg");
  fs.writeFileSync(big, Buffer.concat([jpg, Buffer.alloc(1048577 - jpg.length)]));
  await page.locator(".modal.show #fileInput").setInputFiles(big);
  await page.locator(".modal.show #uploadButton").click();
  assert.equal(await dialogText(page), "A imagem selecionado é maior que 1mb");
  const foto = path.join(dir, "buraco.jpg");
  fs.writeFileSync(foto, jpg);
  await page.locator(".modal.show #fileInput").setInputFiles(foto);
  await page.locator(".modal.show #uploadButton").click();
  const box = inTopPopup(page, "IMAGE1");
  await waitFor(async () => /^\/vexlo\/download\?file=[A-Za-z]{32}$/.test((await box.getAttribute("src")) || ""), "thumbnail");
  await waitFor(() => box.evaluate((img) => img.complete && img.naturalWidth === 240), "thumbnail shown");

  // A click on the thumbnail opens the photo full size over the request.
  await box.click();
  await waitFor(async () => (await page.locator(".modal.show").count()) === 2, "the photo full size");
  await settled(page);
  const full = inTopPopup(page, "IMGFOTO");
  await waitFor(() => full.evaluate((img) => img.complete && img.naturalWidth === 240), "full size shown");
  await inTopPopup(page, "BTNFECHAR").click();
  await waitFor(async () => (await page.locator(".modal.show").count()) === 1, "back from the photo");
  await settled(page);

  // "Comprovante" saves the request and the browser downloads the receipt.
  const download = page.waitForEvent("download");
  await inTopPopup(page, "BTNCOMPROVANTE").click();
  const receipt = await download;
  const protocol = (await sql(t, server, `SELECT PROTOCOLO FROM SOLICITACAO WHERE SOLICITACAO = ${quoted(resumo)}`))[0];
  assert.match(protocol, /^\d{4}\/\d{6}$/);
  assert.equal(receipt.suggestedFilename(), `Comprovante-${protocol.replace("/", "-")}.pdf`);
  assert.match(receipt.url(), /\/vexlo\/download\?file=[A-Za-z]{32}$/);
  const pdf = path.join(dir, "comprovante.pdf");
  await receipt.saveAs(pdf);
  const text = execFileSync("pdftotext", ["-enc", "UTF-8", pdf, "-"]).toString();
  for (const expected of ["Prefeitura Municipal de Santa Aurora", `Protocolo ${protocol}`, "Reclamação", resumo, "Prazo para resposta:"])
    assert.ok(text.includes(expected), `${expected} in\n${text}`);
  // The form shows the protocol the database gave; the photo was stored.
  await waitFor(async () => (await inTopPopup(page, "DBEDIT4").inputValue()) === protocol, "protocol shown");
  assert.deepEqual(
    await sql(t, server, `SELECT F.POSICAO || ' ' || OCTET_LENGTH(F.FOTO) || ' ' || U.NOME_USUARIO FROM SOLICITACAO S JOIN SOLICITACAO_FOTO F ON F.ID_SOLICITACAO = S.ID_SOLICITACAO JOIN USUARIO U ON U.ID_USUARIO = S.ID_USUARIO WHERE S.SOLICITACAO = ${quoted(resumo)}`),
    [`1 ${jpg.length} Joaquim Nabuco Filho`],
  );
  await inTopPopup(page, "BTNSAIR").click();
  await page.locator(".modal.show").waitFor({ state: "detached" });
  // The list shows the request with its protocol.
  await waitFor(async () => (await gridColumn(page, "PROTOCOLO") || []).includes(protocol), "protocol listed");
  record.assertClean(RELOADS);
});
