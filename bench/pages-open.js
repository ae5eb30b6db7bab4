// How long a person waits for a form (not a test; prints its figures):
// click on a menu entry -> the form's tab shown, and click on "Novo" of the
// request list -> the request popup shown, p50/p95 over N openings, with one
// session and with M other sessions logged in and showing the request list.
//   TAMBLO_E2E_BINARY=build/tamblo node bench/pages-open.js [--openings N] [--others M]
"use strict";

const path = require("node:path");
const e2e = path.join(__dirname, "..", "tests", "e2e");
const { startTamblo, launchBrowser } = require(path.join(e2e, "harness"));
const { logInPage, settled, openTab, inTab } = require(path.join(e2e, "app"));

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
}

function percentile(values, p) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

async function loggedIn(browser, server) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(server.url("/"));
  await logInPage(page);
  return page;
}

async function measure(page, openings) {
  const tab = [];
  const popup = [];
  for (let i = 0; i < openings; i++) {
    // The request list's tab, from the side menu; closed again after.
    let start = Date.now();
    await page.click("#SPEEDBUTTON4");
    await page.locator(".tab-pane.active.show table.ui-jqgrid-btable").waitFor();
    tab.push(Date.now() - start);
    await settled(page);
    start = Date.now();
    await inTab(page, "BTNNOVO").click();
    await page.locator(".modal.show [id$=_BTNSALVAR]").waitFor({ state: "visible" });
    popup.push(Date.now() - start);
    await settled(page);
    await page.click(".modal.show [id$=_BTNCANCELAR]");
    await page.waitForFunction(() => !document.body.classList.contains("modal-open"));
    await settled(page);
    await page.click(".tamblo-abas .nav-item:nth-child(1) .tamblo-fechar-aba");
    await page.locator(".tamblo-abas .nav-link").first().waitFor({ state: "detached" });
    await settled(page);
  }
  return { tab, popup };
}

async function main() {
  const openings = arg("--openings", 50);
  const others = arg("--others", 50);
  const cleanups = [];
  const t = { after: (fn) => cleanups.push(fn) };
  try {
    const server = await startTamblo(t);
    const browser = await launchBrowser(t);
    for (const count of [0, others]) {
      const idle = [];
      for (let i = 0; i < count; i++) {
        const other = await loggedIn(browser, server);
        await openTab(other, "#SPEEDBUTTON4", ["Solicitacoes"]);
        idle.push(other);
      }
      const page = await loggedIn(browser, server);
      const { tab, popup } = await measure(page, openings);
      for (const [what, times] of [
        ["clique -> aba mostrada", tab],
        ["clique -> popup mostrado", popup],
      ])
        console.log(
          `${what}: p50 ${percentile(times, 50)} ms, p95 ${percentile(times, 95)} ms ` +
            `(${times.length} aberturas, ${count} outras sessões)`,
        );
      await page.close();
      for (const other of idle) await other.close();
    }
  } finally {
    for (const fn of cleanups.reverse()) await fn();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
