/* The web data grid in the page: OrvaneGrid.create(config, colModel) makes
   a table of the page a jqGrid grid of the server's dataset. Pages load this
   file once, by an address that carries its version, and the browser keeps
   it; each grid sends only its own call.

   config, written by the server as JSON:
     id           the table's element id; its pager is "PAGER" + id
     name         the control's name, as its events are called with it
     session, token, form   the session's UUID and token, the form's UUID
     rowsURL      where the rows are read (relative to the page)
     postURL      where an edited row is posted
                  (both requests prove the session in their headers,
                  OrvaneCredentialHeaders; the addresses carry no credential)
     editable     whether the grid edits cells
     multiSelect  whether rows carry check boxes
     rowsPerPage  rows on one page of the grid
     current      the record number of the dataset's current record, which
                  the grid highlights (OrvaneGrid.current moves it later)
     events       the grid's event ids by kind: select, check, uncheck,
                  selectAll, unselectAll, dblClick, cellButtonClick; a kind
                  the grid lacks raises nothing
   colModel: the column models, as the observer also sends them.

   The grid's rows are reached with the keyboard: the table takes the focus,
   the arrows, Page Up/Down, Home and End choose a row as a click does, and
   Enter is the double click (the form's action on the row, where it has
   one). 
   The page variables "SelectedCol" + id (the last selected column),
   "lastEditRowID" + id (the row in inline editing) and "ColEditable" + id
   (whether the last clicked column is editable) hold the grid's state: the
   observer's pushes reset them by these names. The functions id +
   "_CellButtonClick" and id + "_onlinkClick" are the ones the cell
   templates call. */

/* Helpers of the column formatters: values reach cell templates
   HTML-escaped; a row's key and values by its id. */
window.OrvaneGridEscape = function (v) {
  return v == null ? "" : String(v).replace(/&/g, "&amp;").replace(/</g, "&lt;")
    .replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
};

/* A row of the grid's local data by its id: looked up by the id it carries
   (the grid's own index goes stale once the page sorts). */
window.OrvaneGridLocalRow = function (grid, rowid) {
  var rows = grid.jqGrid("getGridParam", "data") || [];
  for (var i = 0; i < rows.length; i++)
    if (rows[i] && String(rows[i]._id_) === String(rowid)) return rows[i];
  return null;
};

window.OrvaneGridRowData = function (table, rowid, rowObject) {
  var local = OrvaneGridLocalRow($(table), rowid);
  var source = $.extend({}, local || {}, rowObject || {});
  var data = {};
  $.each(source, function (k, v) { data[k] = (typeof v === "string") ? OrvaneGridEscape(v) : v; });
  return data;
};

/* The key of a shown row from its own hidden cell, else from the data. */
window.OrvaneGridKey = function (grid, rowid) {
  if (grid.jqGrid("getInd", rowid)) {
    var cell = grid.jqGrid("getCell", rowid, "OrvaneKey");
    if (cell !== false && cell != null && cell !== "") return String(cell);
  }
  var local = OrvaneGridLocalRow(grid, rowid);
  return local && local.OrvaneKey != null ? String(local.OrvaneKey) : "";
};

/* Texts sort as a Portuguese reader expects: capitals and accents do not
   change a word's place ("Água" with the a's). */
window.OrvaneGridTextKey = function (cell) {
  return String(cell == null ? "" : cell).normalize("NFD").replace(/[\u0300-\u036f]/g, "")
    .toUpperCase();
};

window.OrvaneGrid = {
  /* The dataset's current record moved on the server: the grid highlights
     its row (a grid of check boxes keeps the checks as they are). */
  current: function (id, recNo) {
    var grid = $("#" + id);
    grid.data("orvaneCurrent", recNo);
    OrvaneGrid.showCurrent(grid);
  },

  showCurrent: function (grid) {
    if (!grid.length || !grid[0].grid || grid.jqGrid("getGridParam", "multiselect")) return;
    var recNo = grid.data("orvaneCurrent");
    var rowid = recNo == null ? null : String(recNo);
    if (rowid !== null && grid.jqGrid("getInd", rowid)) {
      /* The grid may still name the row as selected after it drew its rows
         again, without marking it: it is marked anew. */
      var row = grid[0].rows.namedItem ? grid[0].rows.namedItem(rowid) : null;
      var marked = row && row.getAttribute("aria-selected") === "true";
      if (grid.jqGrid("getGridParam", "selrow") !== rowid || !marked) {
        grid.jqGrid("resetSelection");
        grid.jqGrid("setSelection", rowid, false);
      }
      OrvaneGrid.reveal(grid, rowid);
    } else if (grid.jqGrid("getGridParam", "selrow")) {
      grid.jqGrid("resetSelection");
    }
  },

  /* Scrolls the grid's body so that the row shows. */
  reveal: function (grid, rowid) {
    var row = grid[0].rows.namedItem ? grid[0].rows.namedItem(rowid) : null;
    var body = grid.closest(".ui-jqgrid-bdiv")[0];
    if (!row || !body) return;
    var top = row.offsetTop, bottom = top + row.offsetHeight;
    if (top < body.scrollTop) body.scrollTop = top;
    else if (bottom > body.scrollTop + body.clientHeight) body.scrollTop = bottom - body.clientHeight;
  },

  create: function (config, colModel) {
    "use strict";
    var id = config.id;
    var events = config.events || {};
    var selectedCol = "SelectedCol" + id;
    var lastEditRowID = "lastEditRowID" + id;
    var colEditable = "ColEditable" + id;
    var table = function () { return $("#" + id); };

    /* Raises the grid's event of that kind on the server, with the page
       locked until it is handled. */
    var raise = function (kind, params) {
      var eventID = events[kind];
      if (!eventID) return;
      OrvaneServer().ExecEvent(config.session, config.token, config.form, config.name, eventID,
                               params, true);
    };

    /* A row chosen with the keyboard: selected, shown, and told to the
       server as a click on its first column. */
    var chooseRow = function (grid, rowid) {
      grid.jqGrid("resetSelection");
      grid.jqGrid("setSelection", rowid, false);
      grid.data("orvaneCurrent", Number(rowid));
      OrvaneGrid.reveal(grid, rowid);
      var rowsids = jqGridSelectedRows(grid.jqGrid("getGridParam", "selarrrow"));
      var rowindex = String(rowid).replace("jqg", "");
      raise("select", "rowid=" + rowindex + "&col=0&rowsids=" + rowsids + "&key=" +
        OrvaneParameterValue(OrvaneGridKey(grid, rowid)));
    };

    var onKey = function (event) {
      var grid = table();
      /* From the table or a row of it, not from a cell being edited. */
      var target = event.target;
      if (event.altKey || event.ctrlKey || event.metaKey || !target || /^(INPUT|SELECT|TEXTAREA|BUTTON)$/.test(target.tagName)) return;
      if (target !== grid[0] && !$(target).closest("tr.jqgrow").length) return;
      var rows = grid.find("tr.jqgrow").toArray().filter(function (tr) { return tr.offsetParent !== null; });
      if (!rows.length) return;
      var selected = grid.jqGrid("getGridParam", "selrow");
      var at = rows.findIndex(function (tr) { return tr.id === String(selected); });
      if (event.key === "Enter") {
        if (at < 0) return;
        event.preventDefault();
        var rowid = rows[at].id;
        raise("dblClick", "rowid=" + rowid.replace("jqg", "") + "&col=0&rowsids=" + rowid.replace("jqg", "") +
          "&key=" + OrvaneParameterValue(OrvaneGridKey(grid, rowid)));
        return;
      }
      var body = grid.closest(".ui-jqgrid-bdiv")[0];
      var rowHeight = rows[0].offsetHeight || 1;
      var pageRows = Math.max(1, Math.floor((body ? body.clientHeight : rowHeight) / rowHeight) - 1);
      var to;
      switch (event.key) {
        case "ArrowDown": to = at < 0 ? 0 : at + 1; break;
        case "ArrowUp": to = at < 0 ? 0 : at - 1; break;
        case "PageDown": to = at < 0 ? 0 : at + pageRows; break;
        case "PageUp": to = at < 0 ? 0 : at - pageRows; break;
        case "Home": to = 0; break;
        case "End": to = rows.length - 1; break;
        default: return;
      }
      event.preventDefault();
      to = Math.max(0, Math.min(rows.length - 1, to));
      if (to !== at) chooseRow(grid, rows[to].id);
      grid[0].focus();
    };

    window[selectedCol] = -1;
    window[lastEditRowID] = null;
    window[colEditable] = false;

    window[id + "_onlinkClick"] = function (type, linkID) {
    };

    window[id + "_CellButtonClick"] = function (ColIndex, CellButtonElement) {
      var rowid = CellButtonElement.getAttribute("recno");
      var params = "rowid=" + rowid + "&ColIndex=" + ColIndex + "&CellButtonElementID=" +
        CellButtonElement.id + "&key=" + OrvaneParameterValue(OrvaneGridKey(table(), rowid));
      raise("cellButtonClick", params);
    };

    var credentials = OrvaneCredentialHeaders({ orvanesession: config.session, token: config.token });

    /* Text columns sort by OrvaneGridTextKey; the observer's column
       models say "text", so this is applied again before each sort. */
    var textKeys = function (grid) {
      var models = grid.jqGrid("getGridParam", "colModel") || [];
      models.forEach(function (model) {
        if (model.sorttype === "text") model.sorttype = OrvaneGridTextKey;
      });
    };

    var options = {
      recordtext: "Registros {0}\u2013{1} de {2}",
      emptyrecords: "Sem registros para exibir",
      loadtext: "Aguarde, carregando dados...",
      pgtext: "Pág {0} de {1}",
      url: config.rowsURL,
      ajaxGridOptions: { headers: credentials },
      datatype: "json",
      loadonce: true,
      editable: !!config.editable,
      celledit: !!config.editable,
      cellsubmit: "remote",
      editurl: config.postURL,
      serializeRowData: function (postdata) {
        var currentPage = table().jqGrid("getGridParam", "page");
        var recordsPerPage = table().jqGrid("getGridParam", "rowNum");
        var rowindexpage = table().jqGrid("getInd", postdata.id);
        var rowindex = (currentPage - 1) * recordsPerPage + rowindexpage;
        postdata.rowindex = rowindex;
        /* The grid encodes typed texts as HTML (autoencode): the server gets
           them as typed. */
        $.each(postdata, function (k, v) {
          if (typeof v === "string" && k !== "oper" && k !== "id") postdata[k] = $.jgrid.htmlDecode(v);
        });
        postdata.OrvaneKey = OrvaneGridKey(table(), postdata.id);
        return JSON.stringify(postdata);
      },
      forceClientSorting: true,
      jsonReader: {
        id: "OrvaneRecNo",
        repeatitems: false
      },
      colModel: colModel,
      pager: "#PAGER" + id,
      gridview: true,
      hoverrows: false,
      scrollrows: true,
      rowNum: config.rowsPerPage,
      viewrecords: true,
      shrinkToFit: false,
      ignorecase: true,
      scroll: false,
      sortable: true,
      altRows: false,
      hidegrid: true,
      multiboxonly: true,
      toppager: false,
      pginput: true,
      guiStyle: "bootstrap4",
      styleUI: "Bootstrap5",
      iconSet: "fontAwesome",
      reloadAfterSubmit: true,
      /* Texts of rows are written as text, never as markup. */
      autoencode: true,
      /* A click on a cell selects the row and tells the server; with check
         boxes the server learns the checked rows as the grid holds them once
         it has handled the click. */
      onCellSelect: function (rowid, iCol, cellcontent, e) {
        var grid = $(this);
        var ismultiselect = grid.jqGrid("getGridParam", "multiselect");
        var isRowSelected = grid.jqGrid("getGridParam", "selrow") === rowid;
        var colModelRow = grid.jqGrid("getGridParam", "colModel");
        window[colEditable] = !!(colModelRow[iCol] && colModelRow[iCol].editable);
        var isCheckBox = !!(ismultiselect && e && $(e.target).hasClass("cbox"));
        /* A click on an editable cell of the selected row, saved or restored
           since, edits it again (a new selection edits through onSelectRow). */
        if (isRowSelected && window[colEditable] && window[lastEditRowID] === null) {
          grid.jqGrid("editRow", rowid, { keys: true });
          window[lastEditRowID] = rowid;
        }
        if (!isRowSelected || iCol !== window[selectedCol] || ismultiselect) {
          window[selectedCol] = iCol;
          grid.data("orvaneCurrent", Number(String(rowid).replace("jqg", "")));
          setTimeout(function () {
            var rowsids = jqGridSelectedRows(grid.jqGrid("getGridParam", "selarrrow"));
            var rowindex = String(rowid).replace("jqg", "");
            var params = "rowid=" + rowindex + "&col=" + iCol + "&rowsids=" + rowsids + "&key=" +
              OrvaneParameterValue(OrvaneGridKey(grid, rowid));
            if (isCheckBox) {
              raise(rowsids.includes(rowindex) ? "check" : "uncheck", params);
            } else {
              raise("select", params);
            }
          }, 0);
        }
        /* Without check boxes the clicked row stays the selected one. */
        if (!config.multiSelect) {
          setTimeout(function () {
            table().jqGrid("setSelection", rowid, false);
          }, 0);
        }
        return true;
      },
      ondblClickRow: function (rowid, iRow, iCol, e) {
        var rowsids = jqGridSelectedRows($(this).jqGrid("getGridParam", "selarrrow"));
        if (!rowsids.includes(rowid.replace("jqg", "")) || iCol != 0) {
          rowsids.push(rowid.replace("jqg", ""));
          var params = "rowid=" + rowid.replace("jqg", "") + "&col=" + iCol + "&rowsids=" + rowsids +
            "&key=" + OrvaneParameterValue(OrvaneGridKey($(this), rowid));
          raise("dblClick", params);
        }
        return true;
      },
      onSortCol: function () {
        textKeys($(this));
      },
      beforeRequest: function () {
        textKeys($(this));
      },
      /* Rows read again from the server come in the server's order: the
         visitor's sort is applied to them once they are local data. */
      loadComplete: function () {
        var g = $(this);
        if (!g.data("orvaneFromServer")) return;
        g.data("orvaneFromServer", false);
        if (g.jqGrid("getGridParam", "sortname"))
          setTimeout(function () { g.trigger("reloadGrid", [{ page: 1 }]); }, 0);
      },
      /* The grid's index of its local rows goes stale once it sorts them; the
         saves of edited rows go through it. */
      gridComplete: function () {
        if (typeof this.refreshIndex === "function") this.refreshIndex();
        OrvaneGrid.showCurrent($(this));
      },
      loadError: function (xhr, status, error) {
        /* A request cut short by the page loading again (a form opened or
           closed) or being left is no error: the new page reads the rows. */
        if (window.isReloadPage || window.orvanePageLeaving) return;
        console.error("Error in Grid", status, error);
      },
      onSelectRow: function (rowid) {
        if (rowid && rowid !== window[lastEditRowID]) {
          if (window[lastEditRowID] !== null) {
            $(this).jqGrid("saveRow", window[lastEditRowID]);
          }
          if (window[colEditable]) {
            /* Enter saves the row, Escape restores it. */
            $(this).jqGrid("editRow", rowid, { keys: true });
            window[lastEditRowID] = rowid;
          } else {
            window[lastEditRowID] = null;
          }
        }
      },
      /* The post's outcome is handled on the grid's save events below, so
         the grid itself still finishes or restores the row. */
      ajaxRowOptions: {
        contentType: "application/json; charset=utf-8",
        headers: credentials
      },
      beforeSaveCell: function (rowid, cellname, value, iRow, iCol) {
        return true;
      }
    };
    if (config.multiSelect) {
      options.multiselect = true;
      options.onSelectAll = function (aRowids, status) {
        var rowsids = jqGridSelectedRows($(this).jqGrid("getGridParam", "selarrrow"));
        var params = "rowid=0&rowsids=" + rowsids;
        raise(status ? "selectAll" : "unselectAll", params);
      };
    }

    $(function () {
      table().data("orvaneCurrent", config.current);
      table().jqGrid(options);
      /* The rows take the focus as one stop of the keyboard order. */
      table().attr({ tabindex: "0", "aria-label": "Registros" }).on("keydown", onKey);
      /* A refused or failed post: the row is restored, selected again, and
         the server's reason shown. */
      table().on("jqGridInlineErrorSaveRow", function (event, rowid, response) {
        var status = "error";
        var errorMessage = "Não foi possível gravar a alteração. Tente novamente.";
        var errorrowId = rowid;
        try {
          var jsonData = JSON.parse(response && response.responseText);
          if (jsonData) {
            status = jsonData.status || status;
            if (jsonData.errormessage) errorMessage = jsonData.errormessage;
            if (jsonData.rowid) errorrowId = jsonData.rowid;
          }
        } catch (e) {
          /* An answer that is not JSON keeps the general message. */
        }
        console.error("Erro durante a edição da célula:", response);
        var editedRowId = table().jqGrid("getGridParam", "selrow");
        table().jqGrid("restoreRow", editedRowId);
        table().jqGrid("restoreRow", rowid);
        window[lastEditRowID] = null;
        if (table().jqGrid("getInd", errorrowId)) table().jqGrid("setSelection", errorrowId, false);
        if (status == "error") {
          Swal.fire({
            icon: "error",
            title: "Oops...",
            text: errorMessage
          });
        }
      });
      table().on("jqGridInlineAfterSaveRow jqGridInlineAfterRestoreRow", function () {
        window[lastEditRowID] = null;
      });
    });
  }
};
