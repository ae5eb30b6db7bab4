<!-- Page methods: the message functions, loading overlay, connection-lost overlay, validation and control states. Tags, each in double braces, every occurrence: version, servername, serverdescription (each inside a double-quoted script string: the server escapes it as JSON string content). -->
<script type="text/javascript">
  /* The address bar loses its query and fragment (no reload). */
  if (window.location.search || window.location.hash) {
    window.history.replaceState(window.history.state, "", window.location.pathname);
  }

  var vexlo = {
    version: "{{version}}",
    servername: "{{servername}}",
    serverdescription: "{{serverdescription}}"
  };

  function OrvaneServer() {
    return new TOrvaneServerFunctions();
  }

  function orvaneLoaderDisplay(display) {
    setTimeout(function () {
      var loader = document.getElementById("vexlo-loader");
      if (loader) loader.style.display = display;
    }, 0);
  }

  function LockThreadClient() {
    if (vexloloader === true) orvaneLoaderDisplay("flex");
  }

  function UnLockThreadClient() {
    orvaneLoaderDisplay("none");
  }

  if (vexloloader !== true) {
    document.addEventListener("DOMContentLoaded", function () {
      UnLockThreadClient();
    });
  }

  function showOverlayError() {
    var overlay = document.getElementById("overlayerror");
    if (overlay) overlay.style.display = "block";
  }

  function hideOverlayError() {
    var overlay = document.getElementById("overlayerror");
    if (overlay) overlay.style.display = "none";
  }

  function isOverlayErrorVisible() {
    var overlay = document.getElementById("overlayerror");
    return !!overlay && window.getComputedStyle(overlay).display !== "none";
  }

  function jqGridSelectedRows(selarrrow) {
    return Array.prototype.map.call(selarrrow || [], function (row) {
      return String(row).replace("jqg", "");
    });
  }

  /* Marks the empty required fields of a validation group; true when one
     was empty. */
  function checkRequired(validationgroup) {
    var anyEmpty = false;
    var elements = document.querySelectorAll("[validationgroup]");
    for (var i = 0; i < elements.length; i++) {
      var element = elements[i];
      if (element.getAttribute("validationgroup") !== String(validationgroup)) continue;
      if (!element.hasAttribute("required")) continue;
      if (String(element.value == null ? "" : element.value).trim() === "") {
        anyEmpty = true;
        element.classList.add("is-invalid");
        if (typeof element.reportValidity === "function") element.reportValidity();
      } else {
        element.classList.remove("is-invalid");
      }
    }
    return anyEmpty;
  }

  function removeValidationFeedback(elementID) {
    var element = document.getElementById(elementID);
    if (element) element.classList.remove("is-valid", "is-invalid");
    ["_valid_feedback", "_invalid_feedback"].forEach(function (suffix) {
      var feedback = document.getElementById(elementID + suffix);
      if (feedback) feedback.remove();
    });
  }

  /* Marks a field valid or invalid, with the message (plain text) under it
     until the person types in the field. */
  function insertValidationFeedback(elementID, isValid, feedbackMessage) {
    var element = document.getElementById(elementID);
    if (!element) return;
    removeValidationFeedback(elementID);
    var valid = isValid === true || String(isValid).toLowerCase() === "true";
    element.classList.add(valid ? "is-valid" : "is-invalid");
    var message = feedbackMessage == null ? "" : String(feedbackMessage);
    if (message !== "") {
      var feedback = document.createElement("div");
      feedback.id = elementID + (valid ? "_valid_feedback" : "_invalid_feedback");
      feedback.className = valid ? "valid-feedback" : "invalid-feedback";
      feedback.textContent = message;
      element.insertAdjacentElement("afterend", feedback);
    }
    element.addEventListener("input", function () {
      removeValidationFeedback(elementID);
    }, { once: true });
  }

  /* The states of the listed controls as JSON text, for the parameter
     "OrvaneComponentsStatus". The parameter string is split at "&" and its
     values lose %25 and %26 on the server, so every "&" and "%" inside the
     JSON is written as \u0026 and \u0025: the same JSON, and a typed
     "Rua A & B, 100%" reaches the server whole. */
  function GetComponentsStates(JSONOrvaneComponents) {
    var components = JSONOrvaneComponents;
    if (typeof components === "string") {
      try {
        components = JSON.parse(components);
      } catch (error) {
        components = [];
      }
    }
    var states = [];
    if (!Array.isArray(components)) components = [];
    for (var i = 0; i < components.length; i++) {
      var component = components[i] || {};
      var element = component.id ? document.getElementById(component.id) : null;
      if (!element) continue;
      var state = { id: component.id };
      switch (component.OrvaneType) {
        case "TOrvaneEdit":
        case "TOrvaneDBEdit":
        case "TOrvaneDBMemo":
          var text = element.value == null ? "" : String(element.value);
          if (element.classList.contains("text-uppercase")) text = text.toUpperCase();
          else if (element.classList.contains("text-lowercase")) text = text.toLowerCase();
          state.text = text;
          /* A number or date input holding what it cannot read gives an empty
             value: the server refuses it instead of taking "empty". */
          if (element.validity && element.validity.badInput) state.badinput = true;
          break;
        case "TOrvaneCombobox":
        case "TOrvaneDBCombobox":
          state.selecteditemindex = element.value == null ? "" : String(element.value);
          break;
        case "TOrvaneDBLookupCombobox":
          state.selectedvalue = element.value == null ? "" : String(element.value);
          break;
        case "TOrvaneCheckBox":
        case "TOrvaneDBCheckBox":
          state.checked = element.checked === true;
          break;
      }
      states.push(state);
    }
    return JSON.stringify(states).replace(/&/g, "\\u0026").replace(/%/g, "\\u0025");
  }

  /* A value for the parameter string other than the component states (a
     key, an id): "%" and "&" percent-encoded, so the value cannot split the
     string; the server decodes %25 and %26. */
  function OrvaneParameterValue(value) {
    return String(value == null ? "" : value).replace(/%/g, "%25").replace(/&/g, "%26");
  }

  /* Text for the dialog options that take HTML (the button captions). */
  function orvaneHTMLText(value) {
    var div = document.createElement("div");
    div.textContent = value == null ? "" : String(value);
    return div.innerHTML;
  }

  /* A message dialog the server asked for. options: title and text (shown
     as text), icon, buttons ([{caption, result}], in the desktop's order),
     dismiss (the result Escape gives) and focus (the id of the element that
     gets the focus once the dialog has gone; else the one that had it).
     answer(result), when given, receives the modal result of the button
     chosen. */
  function OrvaneMessageDlg(options, answer) {
    options = options || {};
    var buttons = Array.isArray(options.buttons) && options.buttons.length ? options.buttons
      : [{ caption: "OK", result: 1 }];
    var reply = function (result) {
      if (typeof answer === "function") answer(result);
    };
    if (typeof Swal === "undefined") {
      var message = (options.title ? options.title + "\n\n" : "") + String(options.text || "");
      if (buttons.length === 1) {
        window.alert(message);
        reply(buttons[0].result);
      } else {
        reply(window.confirm(message) ? buttons[0].result : options.dismiss);
      }
      return;
    }
    var cancelRole = null;
    var config = {
      titleText: options.title ? String(options.title) : "",
      text: String(options.text == null ? "" : options.text),
      allowOutsideClick: false,
      allowEscapeKey: true,
      heightAuto: false,
      confirmButtonText: orvaneHTMLText(buttons[0].caption),
      confirmButtonColor: "#0d6efd"
    };
    if (options.icon) config.icon = options.icon;
    if (options.focus) {
      config.returnFocus = false;
      config.didClose = function () {
        var element = document.getElementById(String(options.focus));
        if (element) element.focus();
      };
    }
    var chosen;
    if (buttons.length === 2 && buttons[1].result === 2) {
      config.showCancelButton = true;
      config.cancelButtonText = orvaneHTMLText(buttons[1].caption);
      cancelRole = buttons[1].result;
    } else if (buttons.length === 2 || buttons.length === 3) {
      config.showDenyButton = true;
      config.denyButtonText = orvaneHTMLText(buttons[1].caption);
      if (buttons.length === 3) {
        config.showCancelButton = true;
        config.cancelButtonText = orvaneHTMLText(buttons[2].caption);
        cancelRole = buttons[2].result;
      }
    } else if (buttons.length > 3) {
      /* More buttons than the library has: all of them as our own. */
      config.showConfirmButton = false;
      config.didOpen = function () {
        var actions = Swal.getActions();
        actions.style.display = "flex";
        buttons.forEach(function (button) {
          var element = document.createElement("button");
          element.type = "button";
          element.className = "swal2-styled swal2-confirm";
          element.textContent = String(button.caption);
          element.addEventListener("click", function () {
            chosen = button.result;
            Swal.close();
          });
          actions.appendChild(element);
        });
      };
    }
    Swal.fire(config).then(function (result) {
      if (chosen !== undefined) reply(chosen);
      else if (result.isConfirmed) reply(buttons[0].result);
      else if (result.isDenied) reply(buttons[1].result);
      else if (result.dismiss === Swal.DismissReason.cancel && cancelRole !== null) reply(cancelRole);
      else reply(options.dismiss);
    });
  }

  /* Enter in a field presses the form's default button, as on the desktop
     (not in a text area, not in a dialog's own fields). */
  document.addEventListener("keydown", function (event) {
    if (event.key !== "Enter" || event.defaultPrevented || event.isComposing) return;
    var target = event.target;
    if (!target || target.tagName !== "INPUT" || target.closest(".swal2-container")) return;
    var button = document.querySelector("button[data-orvane-default]");
    if (!button || button.disabled || button.classList.contains("invisible")) return;
    event.preventDefault();
    button.click();
  });

  /* Keyboard focus. The place a person works in: the open popup, else the
     active tab's form, else the page's main content. Its first field to
     fill is the first input, list or text area that shows and takes
     typing. */
  function orvaneWorkArea() {
    var popups = document.querySelectorAll(".modal.show");
    if (popups.length) return popups[popups.length - 1];
    return document.querySelector("[role=main] .tab-pane.active") ||
      document.querySelector("main, [role=main]") || document.body;
  }

  function orvaneFirstField(area) {
    if (!area) return null;
    var fields = area.querySelectorAll("input, select, textarea");
    for (var i = 0; i < fields.length; i++) {
      var field = fields[i];
      if (field.disabled || field.readOnly || field.type === "hidden" || field.type === "file") continue;
      /* Not a grid's own inputs (its cells, its pager's page number). */
      if (field.closest("[role=gridcell], .ui-pg-table, .swal2-container")) continue;
      if (field.offsetParent === null) continue;
      return field;
    }
    return null;
  }

  /* Focus goes to the first field to fill, unless the person is already
     somewhere that works (a dialog has its own). */
  var orvaneLastFocused = null;
  document.addEventListener("focusin", function (event) { orvaneLastFocused = event.target; });

  function orvaneFocusFirstField(force) {
    if (document.querySelector(".swal2-container")) return;
    if (!force) {
      var gone = function (element) {
        return element.disabled || element.offsetParent === null || !document.contains(element);
      };
      var active = document.activeElement;
      var place = active && active !== document.body ? active : orvaneLastFocused;
      if (!place || !gone(place)) return;
    }
    var field = orvaneFirstField(orvaneWorkArea());
    if (field) field.focus();
  }

  /* The page's form shown (the login, a form opened as the page loads): its
     first field. A popup shown: its first field. A focused control that
     the server disabled or hid ("Novo" once the record is new): the first
     field of the place it was in. */
  document.addEventListener("DOMContentLoaded", function () {
    setTimeout(function () { orvaneFocusFirstField(true); }, 0);
  });
  document.addEventListener("shown.bs.modal", function () { orvaneFocusFirstField(true); });
  /* A popup gone: the focus goes back where it was before the popup. */
  var orvaneBeforePopup = null;
  document.addEventListener("show.bs.modal", function () {
    var active = document.activeElement;
    if (active && active !== document.body && !active.closest(".modal")) orvaneBeforePopup = active;
  });
  document.addEventListener("hidden.bs.modal", function () {
    var back = orvaneBeforePopup;
    orvaneBeforePopup = null;
    if (document.querySelector(".modal.show") || !back || !document.contains(back)) return;
    if (back.disabled || back.offsetParent === null) return;
    back.focus();
  });
  window.orvaneAfterPush = function () { orvaneFocusFirstField(false); };

  /* A tab strip wider than its place scrolls sideways: the active tab is
     kept in sight. */
  function orvaneRevealActiveTabs() {
    var wrappers = document.querySelectorAll(".nav-tabs-wrapper");
    for (var i = 0; i < wrappers.length; i++) {
      var wrapper = wrappers[i];
      var link = wrapper.querySelector(".nav-link.active");
      if (!link || wrapper.offsetParent === null) continue;
      var item = link.closest(".nav-item") || link;
      var box = wrapper.getBoundingClientRect(), at = item.getBoundingClientRect();
      if (at.left < box.left) wrapper.scrollLeft -= box.left - at.left;
      else if (at.right > box.right) wrapper.scrollLeft += at.right - box.right;
    }
  }
  document.addEventListener("shown.bs.tab", orvaneRevealActiveTabs);
  window.addEventListener("resize", orvaneRevealActiveTabs);
  window.addEventListener("load", orvaneRevealActiveTabs);

  /* Escape in a form's popup presses the form's cancel button, as on the
     desktop (a message dialog over it handles its own Escape). */
  document.addEventListener("keydown", function (event) {
    if (event.key !== "Escape" || event.defaultPrevented || event.isComposing) return;
    if (document.querySelector(".swal2-container")) return;
    var target = event.target;
    var popup = target && target.closest ? target.closest(".modal.show") : null;
    if (!popup) {
      var shown = document.querySelectorAll(".modal.show");
      popup = shown.length ? shown[shown.length - 1] : null;
    }
    if (!popup) return;
    var button = popup.querySelector("button[data-orvane-cancel]");
    if (!button || button.disabled || button.classList.contains("invisible")) return;
    event.preventDefault();
    button.click();
  });

  /* Typing, pasting or dropping into a field past its maxlength: the browser
     would drop or cut the text without a word. The text goes in whole and
     reaches the server, which refuses it with the field's limit; the person
     sees why and shortens it. */
  document.addEventListener("beforeinput", function (event) {
    var target = event.target;
    if (!target || (target.tagName !== "INPUT" && target.tagName !== "TEXTAREA")) return;
    if (!event.cancelable || event.isComposing || !(target.maxLength > 0)) return;
    if (!/^insert/.test(event.inputType || "")) return;
    var text = event.data;
    if (text == null && event.dataTransfer) text = event.dataTransfer.getData("text/plain");
    if (text == null && event.inputType === "insertLineBreak") text = "\n";
    if (text == null) return;
    var start = target.selectionStart, end = target.selectionEnd;
    if (start == null || end == null) return;
    if (target.value.length - (end - start) + text.length <= target.maxLength) return;
    event.preventDefault();
    target.setRangeText(text, start, end, "end");
    target.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: event.inputType, data: event.data }));
  });

  /* A required field loses its error mark as soon as the person types in it. */
  document.addEventListener("input", function (event) {
    var target = event.target;
    if (target && target.hasAttribute && target.hasAttribute("required")) {
      target.classList.remove("is-invalid");
    }
  });
</script>
