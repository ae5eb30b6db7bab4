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

  /* A page shown again from the browser's history (Back, Forward) shows
     what it held when it was left, not what its session holds now: it loads
     again from its session before it connects. */
  (function () {
    var entries = window.performance && performance.getEntriesByType
      ? performance.getEntriesByType("navigation") : [];
    if (entries.length > 0 && entries[0].type === "back_forward") orvaneReloadFromSession();
  })();
  window.addEventListener("pageshow", function (event) {
    /* Restored whole from the back/forward cache: its connection is gone. */
    if (event.persisted) orvaneReloadFromSession();
  });
</script>
