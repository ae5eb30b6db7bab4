// A staff member's round of the application in a real browser: the login,
// the menu, the request list with its grid, a registration form and the city
// hall's form with its logo. Shared by the tests that watch what such a page
// sends (tests/e2e/secrets.test.js, and through nginx tests/deploy/).
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const { REPO_ROOT, waitFor } = require("./harness");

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

/** The tabs' titles, in order (null while the page is reloading). */
async function tabTitles(page) {
  try {
    return (await page.locator(".tamblo-abas .nav-link").allTextContents()).map((s) => s.trim());
  } catch {
    return null;
  }
}

/** Clicks a menu entry and waits until the tabs read expected (the page reloads). */
async function openTab(page, selector, expected) {
  await page.click(selector);
  await waitFor(
    async () => JSON.stringify(await tabTitles(page)) === JSON.stringify(expected),
    `${selector}: tabs ${expected.join(", ")}`,
  );
  await settled(page);
}

/** The page's session credentials as its runtime holds them. */
function credentials(page) {
  return page.evaluate(() => ({ token: connectionInfo.token, uuid: connectionInfo.orvanesession }));
}

/**
 * Logs page (at the login page) in as ketil and makes the round. Returns
 * every credential the page held on the way ([{ token, uuid }]) and the
 * address of the city hall's logo.
 */
async function staffRound(page) {
  const held = [];
  const note = async () => held.push(await credentials(page));
  await page.locator("#vexlo-loader").waitFor({ state: "hidden" });
  await note();
  await page.fill("#EDTLOGIN", "ketil");
  await page.fill("#EDTSENHA", "ketil");
  await page.click("#BTNENTRAR");
  await page.locator("#PNLMENU").waitFor();
  await settled(page);
  await note();
  await openTab(page, "#SPEEDBUTTON4", ["Solicitacoes"]);
  await page.locator(".tab-pane.active.show tr.jqgrow").first().waitFor();
  // A row chosen in the list: an event of the grid.
  await page.locator(".tab-pane.active.show tr.jqgrow td").nth(1).click();
  await settled(page);
  await note();
  await openTab(page, "#SPEEDBUTTON10", ["Solicitacoes", "Cadastro de Situação de Solicitação"]);
  await page.locator(".tab-pane.active.show tr.jqgrow").first().waitFor();
  await note();
  await openTab(page, "#SPEEDBUTTON6", [
    "Solicitacoes",
    "Cadastro de Situação de Solicitação",
    "Cadastro da Prefeitura",
  ]);
  // A new logo sent (an upload), then shown from the session (a picture
  // link).
  const logo = page.locator('.tab-pane.active.show [id$="_DBILOGOPREFEITURA"]');
  const before = await logo.getAttribute("src");
  await page.setInputFiles("#fileInput", path.join(REPO_ROOT, "app", "res", "menu_user.png"));
  await page.click("#uploadButton");
  await waitFor(async () => (await logo.getAttribute("src")) !== before, "the new logo");
  await waitFor(() => logo.evaluate((img) => img.complete && img.naturalWidth > 0), "the logo shown");
  const logoAddress = await logo.getAttribute("src");
  assert.match(logoAddress, /^\/vexlo\/download\?file=/);
  await settled(page);
  await note();
  return { held, logoAddress };
}

/**
 * Fails when an address in addresses, or a text in texts, holds one of the
 * credentials in held.
 */
function assertNoCredentials(held, addresses, texts = []) {
  const secrets = [...new Set(held.flatMap((c) => [c.token, c.uuid]))];
  assert.ok(secrets.length >= 2 && secrets.every((s) => s && s.length >= 12), JSON.stringify(held));
  for (const address of addresses)
    for (const secret of secrets) assert.ok(!address.includes(secret), `${address} holds ${secret}`);
  for (const text of texts)
    for (const secret of secrets) assert.ok(!text.includes(secret), `a log holds ${secret}`);
}

module.exports = { settled, openTab, credentials, staffRound, assertNoCredentials };
