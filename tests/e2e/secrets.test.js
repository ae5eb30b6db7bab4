// No session secret in an address, tried from outside against a real
// tamblo --web: a staff member's page sends its token and session
// identifier in no address it asks for (every request and WebSocket
// recorded), the node's log holds neither, and what an attacker does with
// the addresses such a page used (read in a proxy's log, say) yields nothing
// of the session: the page address with credentials in its query gives a
// fresh login, a picture link opens nothing in another browser, a WebSocket
// without the session's credentials is refused at once, a grid post with a
// wrong token gets 403, and no error answer shows a path of the server.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { REPO_ROOT, startTamblo, launchBrowser, openPage, waitFor, tempDir } = require("./harness");
const { settled, credentials, staffRound, assertNoCredentials } = require("./staff");

/** The answer to a raw request (head and body as text; ends with the connection). */
function rawRequest(port, text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1", () => socket.write(text));
    let answer = "";
    socket.setEncoding("latin1");
    socket.on("data", (chunk) => (answer += chunk));
    socket.on("end", () => resolve(answer));
    socket.on("error", reject);
    socket.setTimeout(10000, () => socket.destroy(new Error("no answer")));
  });
}

/** The head of the answer to a WebSocket upgrade (the socket then closed). */
function upgrade(port, target, protocols) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1", () =>
      socket.write(
        `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
          (protocols ? `Sec-WebSocket-Protocol: ${protocols.join(", ")}\r\n` : "") +
          "\r\n",
      ),
    );
    let head = "";
    socket.setEncoding("latin1");
    socket.on("data", (chunk) => {
      head += chunk;
      const end = head.indexOf("\r\n\r\n");
      if (end >= 0) {
        socket.destroy();
        resolve(head.slice(0, end + 4));
      }
    });
    socket.on("end", () => resolve(head));
    socket.on("error", reject);
    socket.setTimeout(10000, () => socket.destroy(new Error("no answer")));
  });
}

function status(answer) {
  return answer.slice(0, answer.indexOf("\r\n"));
}

test("no session secret in an address", async (t) => {
  const temp = tempDir(t);
  const server = await startTamblo(t, { args: ["--temp-dir", temp] });
  const browser = await launchBrowser(t);
  // The staff member's page, logged in, at the end of its round.
  const victim = await openPage(t, browser, server, server.url("/"));
  const { held, logoAddress } = await staffRound(victim.page);
  const { token, uuid } = await credentials(victim.page);
  // Every error answer seen here, to look for paths in at the end.
  const errors = [];
  const keep = (answer) => {
    if (!/^HTTP\/1\.1 [23]/.test(answer)) errors.push(answer);
    return answer;
  };

  await t.test("the page's requests and the node's log hold no credential", async () => {
    const { record } = victim;
    assert.ok(record.requests.some((r) => /\/rest\/json\/jqgrid\/get/.test(r.url)), "grid rows");
    assert.ok(record.requests.some((r) => r.method === "POST" && /\/vexlo\/upload/.test(r.url)), "upload");
    assert.ok(record.requests.some((r) => r.url.endsWith(logoAddress) && r.status === 200), "picture");
    assert.ok(record.websockets.length >= 2, "WebSockets");
    const addresses = [...record.requests.map((r) => r.url), ...record.websockets.map((w) => w.url)];
    assertNoCredentials(held, addresses, [server.output()]);
    // What the page sees of the picture's address: the key of that file.
    assert.match(logoAddress, /^\/vexlo\/download\?file=[A-Za-z]{32}$/);
    record.assertClean({
      failed: (r) => r.failure === "net::ERR_ABORTED" && /\/rest\/json\/jqgrid\/get\?/.test(r.url),
    });
  });

  await t.test("the page address with the credentials in its query gives a fresh login", async (t) => {
    const address = server.url(`/?token=${token}&orvanesession=${uuid}`);
    const html = await (await fetch(address)).text();
    assert.match(html, /id="EDTLOGIN"/);
    assert.doesNotMatch(html, /id="PNLMENU"/);
    for (const secret of [token, uuid]) assert.ok(!html.includes(secret), `the page holds ${secret}`);
    // The same in another browser.
    const other = await openPage(t, browser, server, address);
    await other.page.locator("#EDTLOGIN").waitFor();
    assert.equal(await other.page.locator("#PNLMENU").count(), 0);
    assert.notEqual((await credentials(other.page)).token, token);
    // The staff member's page is still theirs.
    await victim.page.click('.tamblo-abas .nav-link >> text=Solicitacoes');
    await settled(victim.page);
    assert.equal((await credentials(victim.page)).token, token);
  });

  await t.test("a picture link replayed elsewhere opens nothing", async (t) => {
    const cookie = (await victim.context.cookies()).find((c) => c.name === "Vexlo_Browser");
    assert.ok(cookie && cookie.httpOnly && cookie.sameSite === "Lax", JSON.stringify(cookie));
    const get = (headers) =>
      rawRequest(server.port, `GET ${logoAddress} HTTP/1.1\r\nHost: 127.0.0.1\r\n${headers}\r\n`);
    assert.equal(status(await get(`Cookie: Vexlo_Browser=${cookie.value}\r\n`)), "HTTP/1.1 200 OK");
    for (const headers of [
      "",
      `Cookie: Vexlo_Browser=${"x".repeat(32)}\r\n`,
      `X-Orvane-Session: ${uuid}\r\nX-Orvane-Token: ${token}\r\n`,
    ]) {
      const answer = keep(await get(headers));
      assert.equal(status(answer), "HTTP/1.1 404 Not Found", headers);
      assert.ok(answer.endsWith("\r\n\r\n"), "no body");
    }
    // Another browser (its own key) opening the address.
    const other = await openPage(t, browser, server, server.url("/"));
    const response = await other.context.request.get(server.url(logoAddress));
    assert.equal(response.status(), 404);
  });

  await t.test("a WebSocket without the session's credentials is refused at once", async () => {
    const session = ["orvane", `orvane.session.${uuid}`, `orvane.token.${token}`];
    assert.match(await upgrade(server.port, "/websocket/connectionparams", session), /^HTTP\/1\.1 101 .*Sec-WebSocket-Protocol: orvane\r\n/s);
    for (const [target, protocols] of [
      ["/websocket/connectionparams", null],
      ["/websocket/connectionparams", ["orvane"]],
      ["/websocket/connectionresponseparams", ["orvane", `orvane.session.${uuid}`, "orvane.token.errado"]],
      [`/websocket/connectionparams?token=${token}&orvanesession=${uuid}`, null],
    ])
      assert.equal(status(keep(await upgrade(server.port, target, protocols))), "HTTP/1.1 403 Forbidden", target);
  });

  await t.test("grid requests with a wrong token are refused with 403", async () => {
    const grid = await victim.page.evaluate(() => {
      const table = document.querySelector(".tab-pane.active.show table.ui-jqgrid-btable");
      return { rows: jQuery(table).jqGrid("getGridParam", "url"), post: jQuery(table).jqGrid("getGridParam", "editurl") };
    });
    for (const address of Object.values(grid)) {
      assert.doesNotMatch(address, /token|orvanesession/);
      for (const secret of [token, uuid]) assert.ok(!address.includes(secret), address);
    }
    const own = `X-Orvane-Session: ${uuid}\r\nX-Orvane-Token: ${token}\r\n`;
    const wrong = `X-Orvane-Session: ${uuid}\r\nX-Orvane-Token: ${"X".repeat(token.length)}\r\n`;
    const rows = (headers) => rawRequest(server.port, `GET /${grid.rows} HTTP/1.1\r\nHost: 127.0.0.1\r\n${headers}\r\n`);
    const answer = await rows(own);
    assert.equal(status(answer), "HTTP/1.1 200 OK");
    assert.match(answer, /\r\n\r\n\[\{"ID_/);
    assert.equal(status(keep(await rows(wrong))), "HTTP/1.1 403 Forbidden");
    assert.equal(status(keep(await rows(""))), "HTTP/1.1 403 Forbidden");
    const body = JSON.stringify({ id: "1", oper: "edit", NOME_SITUACAO: "x" });
    for (const content of [body, ""]) {
      const post = keep(
        await rawRequest(
          server.port,
          `POST /${grid.post} HTTP/1.1\r\nHost: 127.0.0.1\r\n${wrong}Content-Type: application/json\r\n` +
            `Content-Length: ${Buffer.byteLength(content)}\r\n\r\n${content}`,
        ),
      );
      assert.equal(status(post), "HTTP/1.1 403 Forbidden", content);
      assert.ok(post.endsWith("\r\n\r\n"), "no body");
    }
  });

  await t.test("an error answer shows no path of the server", async () => {
    // The session's folder made unusable: the logo cannot be written.
    const folder = path.join(temp, "Sessions", uuid);
    fs.rmSync(folder, { recursive: true, force: true });
    fs.writeFileSync(folder, "");
    t.after(() => fs.rmSync(folder, { force: true }));
    const answered = victim.page.waitForResponse((r) => /\/vexlo\/upload/.test(r.url()));
    await victim.page.click('.tamblo-abas .nav-link >> text=Cadastro da Prefeitura');
    await settled(victim.page);
    await victim.page.setInputFiles("#fileInput", path.join(REPO_ROOT, "app", "res", "menu_user.png"));
    await victim.page.click("#uploadButton");
    const response = await answered;
    assert.equal(response.status(), 500);
    const text = await response.text();
    assert.equal(text, "Não foi possível gravar os arquivos enviados. Tente novamente.");
    errors.push(text);
    await victim.page.locator(".swal2-popup").waitFor();
    assert.equal((await victim.page.locator(".swal2-html-container").textContent()).trim(), "Erro ao enviar os arquivos.");
    await victim.page.click(".swal2-confirm");
    // Every refusal and error answer of these tests.
    assert.ok(errors.length >= 10, errors.length);
    for (const answer of errors)
      for (const secret of [temp, REPO_ROOT, "/tmp/", "/work/", token, uuid, ".cpp", ".h:"])
        assert.ok(!answer.includes(secret), `${answer} shows ${secret}`);
    // The node's log tells why, without the folder or the session.
    await waitFor(() => server.output().includes("arquivo enviado não gravado"), "the log line");
    for (const secret of [folder, token, uuid]) assert.ok(!server.output().includes(secret), secret);
  });
});
