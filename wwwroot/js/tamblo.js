/* The menu page of Tamblo's web mode: shows the state the server keeps (the
   side menu folded or not, its groups, the active tab) and tells the server
   which tab a person chose or closed. The rules live on the server; this
   script only shows their result. It also fits the data grids to the space
   they sit in. */
(function () {
  "use strict";

  // The page loads again to show another form: it starts at the top, not
  // where the last one was scrolled to.
  if ("scrollRestoration" in history) history.scrollRestoration = "manual";

  function tabLinks(tabsId) {
    var tabs = tabsId ? document.getElementById(tabsId) : null;
    return tabs ? Array.prototype.slice.call(tabs.querySelectorAll(".nav-tabs .nav-link")) : [];
  }

  // Every tab gets its close control once.
  function addCloseButtons(links) {
    links.forEach(function (link, index) {
      var item = link.parentElement;
      if (!item || item.querySelector(".tamblo-fechar-aba")) return;
      var close = document.createElement("button");
      close.type = "button";
      close.className = "btn-close tamblo-fechar-aba";
      close.title = "Fechar";
      // Only tabs belong in the tab list: the mouse's close control stays
      // out of the keyboard order and of what a screen reader lists; the
      // keyboard closes the focused tab with Delete.
      close.tabIndex = -1;
      close.setAttribute("aria-hidden", "true");
      close.addEventListener("click", function (event) {
        event.preventDefault();
        event.stopPropagation();
        TambloFecharAba(index);
      });
      item.appendChild(close);
      link.addEventListener("keydown", function (event) {
        if (event.key !== "Delete") return;
        event.preventDefault();
        TambloFecharAba(index);
      });
      link.addEventListener("show.bs.tab", function () {
        if (!link.dataset.tambloServer) TambloEscolherAba(index);
        delete link.dataset.tambloServer;
      });
    });
  }

  window.TambloAplicarEstado = function (estado) {
    if (!estado) return;
    var menu = document.getElementById("PNLMENU");
    if (menu) menu.classList.toggle("recolhido", !!estado.recolhido);
    Object.keys(estado.grupos || {}).forEach(function (id) {
      var grupo = document.getElementById(id);
      if (grupo) grupo.classList.toggle("recolhido", !!estado.grupos[id]);
    });
    var conteudo = document.getElementById("TAMBLO_CONTEUDO");
    if (conteudo) conteudo.classList.toggle("sem-abas", !estado.total);
    var links = tabLinks(estado.abas);
    addCloseButtons(links);
    var link = links[estado.ativa];
    if (link && !link.classList.contains("active") && window.bootstrap) {
      link.dataset.tambloServer = "1";
      bootstrap.Tab.getOrCreateInstance(link).show();
    }
  };

  // A grid keeps the column widths of its desktop grid but is as wide as
  // the space it sits in: wider columns scroll sideways inside it instead
  // of running out of the page. Hidden grids (another tab) wait until shown.
  function fitGrids() {
    if (!window.jQuery) return;
    jQuery("table.ui-jqgrid-btable").each(function () {
      var box = jQuery(document.getElementById("gbox_" + this.id));
      var room = Math.floor(box.parent().width() || 0);
      if (room > 0 && Math.abs(room - box.outerWidth()) > 1)
        jQuery(this).jqGrid("setGridWidth", room, false);
    });
  }
  var fitPending = false;
  function fitGridsSoon() {
    if (fitPending) return;
    fitPending = true;
    window.requestAnimationFrame(function () {
      fitPending = false;
      fitGrids();
    });
  }
  window.addEventListener("resize", fitGridsSoon);
  document.addEventListener("shown.bs.tab", fitGridsSoon);

  // A tab chosen while another was still fading in (a click right after the
  // server brought a tab to the front) lets the late one end shown too: once
  // a change is over, only the pane of the tab marked active stays shown.
  document.addEventListener("shown.bs.tab", function (event) {
    var nav = event.target.closest(".nav-tabs");
    var active = nav ? nav.querySelector(".nav-link.active") : null;
    if (!active) return;
    nav.querySelectorAll(".nav-link").forEach(function (link) {
      var target = link.getAttribute("data-bs-target");
      var pane = target ? document.querySelector(target) : null;
      if (link !== active && pane) pane.classList.remove("active", "show");
    });
  });
  document.addEventListener("shown.bs.modal", fitGridsSoon);
  if (window.jQuery) jQuery(document).on("jqGridAfterGridComplete", fitGridsSoon);

  // On a phone the side menu is folded to its "Recolher" button, which
  // unfolds it; choosing an entry folds it again, so the form opened is in
  // sight. This fold is the phone's own: the folded menu the server keeps
  // (pictures only) is for wider screens.
  var telefone = window.matchMedia("(max-width: 767.98px)");
  function menuAberto(aberto) {
    var menu = document.getElementById("PNLMENU");
    var recolher = document.getElementById("BTNRECOLHER");
    if (!menu || !recolher) return;
    menu.classList.toggle("aberto-celular", aberto);
    if (telefone.matches) recolher.setAttribute("aria-expanded", aberto ? "true" : "false");
    else recolher.removeAttribute("aria-expanded");
  }
  document.addEventListener("click", function (event) {
    if (!telefone.matches) return;
    var item = event.target.closest ? event.target.closest("#PNLMENU .tamblo-item") : null;
    if (!item) return;
    var menu = document.getElementById("PNLMENU");
    if (item.id === "BTNRECOLHER") {
      event.preventDefault();
      event.stopPropagation();
      menuAberto(!menu.classList.contains("aberto-celular"));
    } else if (!item.classList.contains("tamblo-cabecalho")) {
      menuAberto(false);
    }
  }, true);
  telefone.addEventListener("change", function () { menuAberto(false); });

  document.addEventListener("DOMContentLoaded", function () {
    window.TambloAplicarEstado(window.TambloEstado);
    menuAberto(false);
    fitGridsSoon();
  });
})();
