<!-- Leaving the page and coming back to it. Tags, each in double braces: EditPending (true or false: a record of the page's forms is being edited or inserted as the page is built), ReloadPage (the script that loads the page again from its session). -->
<script type="text/javascript">
  /* The server tells the page (orvaneSetEditPending) whether one of its
     forms has a record being edited or inserted; the page then asks before
     it is reloaded, closed or left for another address. */
  var orvaneEditPending = {{EditPending}};

  function orvaneSetEditPending(pending) {
    orvaneEditPending = pending === true;
  }

  /* The page again, from the session the page belongs to: what the session
     holds, edits included, is what it shows. */
  function orvaneReloadFromSession() {
    {{ReloadPage}}
  }

  window.addEventListener("beforeunload", function (event) {
    /* A reload of the page's own (isReloadPage) comes back to the same
       session, which keeps the edit. */
    if (!orvaneEditPending || isReloadPage) return;
    event.preventDefault();
    event.returnValue = "";
    return "";
  });

  /* The tab remembers which session its page belonged to when it is left
     (sessionStorage is the tab's own; nothing goes into an address), so
     that Back or Forward to it can come back to that session. */
  var orvaneLeftPageKey = "orvane.leftPage";
  window.addEventListener("pagehide", function () {
    try {
      sessionStorage.setItem(orvaneLeftPageKey, JSON.stringify({
        path: window.location.pathname,
        token: connectionInfo.token,
        orvanesession: connectionInfo.orvanesession
      }));
    } catch (e) { /* storage refused (private mode, quota): Back gives a new page */ }
  });

  function orvaneTakeLeftPage() {
    try {
      var left = JSON.parse(sessionStorage.getItem(orvaneLeftPageKey) || "null");
      sessionStorage.removeItem(orvaneLeftPageKey);
      if (left && left.path === window.location.pathname &&
          typeof left.token === "string" && typeof left.orvanesession === "string") return left;
    } catch (e) { /* unreadable: treated as nothing remembered */ }
    return null;
  }

  /* A page loaded again from the browser's history (Back, Forward) arrives
     as a new page of a new session: it loads again from the session the tab
     left, which shows what that session holds now (a session that has ended
     gives a new login). */
  (function () {
    var entries = window.performance && performance.getEntriesByType
      ? performance.getEntriesByType("navigation") : [];
    if (entries.length === 0 || entries[0].type !== "back_forward") return;
    var left = orvaneTakeLeftPage();
    if (!left) return;
    connectionInfo.token = left.token;
    connectionInfo.orvanesession = left.orvanesession;
    orvaneReloadFromSession();
  })();
  window.addEventListener("pageshow", function (event) {
    /* Restored whole from the back/forward cache: its connection is gone. */
    if (event.persisted) orvaneReloadFromSession();
  });
</script>
