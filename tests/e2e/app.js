// Helpers of the browser tests that drive the application itself: logging in,
// the menu page's tabs, the controls of the form in the active tab or in the
// open popup, the grids' texts, and what the database holds.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const { execFile } = require("node:child_process");
const { openPage, waitFor, tempDir } = require("./harness");

/** The rows a query answers, read with isql-fb from the server's database. */
async function sql(t, server, query) {
  const dir = tempDir(t);
  const script = path.join(dir, "q.sql");
  fs.writeFileSync(script, `SET HEADING OFF;\n${query};\n`);
  const out = await new Promise((resolve, reject) =>
    execFile(
      "isql-fb",
      ["-q", "-ch", "UTF8", "-user", "SYSDBA", "-password", "plumtree7", "-i", script,
        `${server.database.host}:${server.database.path}`],
      (error, stdout, stderr) => (error ? reject(new Error(stderr || error.message)) : resolve(stdout)),
    ),
  );
  return out.split("\n").map((l) => l.trim()).filter((l) => l.length > 0);
}

/** A text as an SQL string literal. */
function quoted(text) {
  return `'${text.replace(/'/g, "''")}'`;
}

/** A page that reloads (a form opened or closed) drops the rows request of
 * the page it replaces: that is expected, any other failure is not. */
const RELOADS = {
  failed: (r) => r.failure === "net::ERR_ABORTED" && /\/rest\/json\/jqgrid\/get\?/.test(r.url),
};

/** The dialog's text once it shows; closes it with its confirm button. */
async function dialogText(page) {
  const popup = page.locator(".swal2-popup");
  await popup.waitFor({ state: "visible" });
  const text = (await page.locator(".swal2-html-container").textContent()).trim();
  await page.click(".swal2-confirm");
  await popup.waitFor({ state: "detached" });
  return text;
}

/** A control of the form in the active tab, by its element id's end. */
function inTab(page, id) {
  return page.locator(`.tab-pane.active.show [id$="_${id}"]`);
}

/** A control of the open popup. */
function inPopup(page, id) {
  return page.locator(`.modal.show [id$="_${id}"]`);
}

/** The texts of one column of the active tab's grid, in page order. */
async function gridColumn(page, name) {
  try {
    return await page.evaluate((column) => {
      const table = document.querySelector(".tab-pane.active.show table.ui-jqgrid-btable");
      if (!table) return [];
      return Array.from(table.querySelectorAll("tr.jqgrow > td"))
        .filter((td) => td.getAttribute("aria-describedby") === `${table.id}_${column}`)
        .map((td) => td.textContent.trim());
    }, name);
  } catch {
    return null; // the page is reloading
  }
}

/** The page is loaded, no event is pending and the grids have their rows. */
async function settled(page) {
  await page.locator("#vexlo-loader").waitFor({ state: "hidden" });
  await page.waitForFunction(
    () =>
      typeof connectionInfo !== "undefined" &&
      !isReloadPage &&
      (typeof jQuery === "undefined" ||
        (jQuery.active === 0 &&
          // each grid has its rows (once loaded it keeps them in the page)
          Array.from(document.querySelectorAll("table.ui-jqgrid-btable")).every(
            (g) => jQuery(g).jqGrid("getGridParam", "datatype") === "local",
          ))),
  );
}

/** Logs the page in as bryn and waits for the menu. */
async function logInPage(page) {
  await page.locator("#vexlo-loader").waitFor({ state: "hidden" });
  await page.fill("#EDTLOGIN", "bryn");
  await page.fill("#EDTSENHA", "bryn");
  await page.click("#BTNENTRAR");
  await page.locator("#PNLMENU").waitFor();
  await settled(page);
}

/** A page (in a browser context of its own) logged in as bryn, showing the menu. */
async function logIn(t, browser, server) {
  const opened = await openPage(t, browser, server, server.url("/"));
  await logInPage(opened.page);
  return opened;
}

/** The tabs' titles, in order (none while the page is reloading). */
async function tabTitles(page) {
  try {
    return (await page.locator(".tamblo-abas .nav-link").allTextContents()).map((s) => s.trim());
  } catch {
    return null;
  }
}

async function activeTab(page) {
  try {
    return (await page.textContent(".tamblo-abas .nav-link.active", { timeout: 1000 })).trim();
  } catch {
    return null;
  }
}

/** Waits until the tabs read AExpected and the page has settled. */
async function tabsAre(page, expected, what) {
  await waitFor(
    async () => JSON.stringify(await tabTitles(page)) === JSON.stringify(expected),
    `${what}: tabs ${expected.join(", ")}`,
  );
  await settled(page);
}

/** Clicks and waits until the tabs read AExpected (the page reloads). */
async function openTab(page, selector, expected) {
  await page.click(selector);
  await tabsAre(page, expected, selector);
}

module.exports = {
  sql,
  quoted,
  RELOADS,
  dialogText,
  inTab,
  inPopup,
  gridColumn,
  settled,
  logInPage,
  logIn,
  tabTitles,
  activeTab,
  tabsAre,
  openTab,
};
