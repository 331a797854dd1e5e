// Touch as one more keyboard, linked in front of the program after pre.js
// (emcc --pre-js). On a touch screen the page shows its own buttons around
// the picture; each sends the key the game already reads, as the keyboard
// sends it, to the listeners SDL's Emscripten backend keeps on the window
// (keydown and keyup with key, code and keyCode). A button held holds its
// key, and the key pressed last repeats while held, as a keyboard's does.
// "Type a name" opens the device's own keyboard on a text field whose text
// reaches the game as typed characters (keypress, SDL's text path) and
// Backspaces; Enter confirms. With a mouse and keyboard none of this shows.
(function() {
  var root = document.documentElement;
  var stage = document.getElementById("stage");
  var canvas = document.getElementById("canvas");
  if (!stage || !canvas || typeof KeyboardEvent !== "function") return;

  // The keys the buttons send: the DOM's key and code, the legacy keyCode
  // SDL's key table reads.
  var keyCodes = {ArrowUp: 38, ArrowDown: 40, ArrowLeft: 37, ArrowRight: 39, Enter: 13, Backspace: 8, Pause: 19, Escape: 27};
  var repeatDelay = 500, repeatInterval = 33;  // a keyboard's (and the game controller's) repeat

  function keyEvent(type, key, repeat) {
    var code = keyCodes[key];
    canvas.dispatchEvent(new KeyboardEvent(type, {
      key: key, code: key, keyCode: code, which: code, repeat: !!repeat, bubbles: true, cancelable: true
    }));
  }

  // How many buttons hold each key: a key goes down with its first and up
  // with its last (Right and Lunge share the Right arrow). The key pressed
  // last repeats while held, at most once an animation frame: the engine
  // takes one event a frame, and a page drawn at 30 frames a second (as
  // measured in headless Chromium on a loaded machine; a busy phone too)
  // would otherwise queue repeats faster than it takes them, and every later
  // key would wait behind them (a handle's Backspaces were late by seconds).
  var held = {};
  var repeatKey = null, repeatAt = 0, repeatFrame = 0;
  function stopRepeat() {
    if (repeatFrame) cancelAnimationFrame(repeatFrame);
    repeatFrame = 0;
    repeatKey = null;
  }
  function repeat() {
    repeatFrame = requestAnimationFrame(repeat);
    var now = performance.now();
    if (now < repeatAt) return;
    keyEvent("keydown", repeatKey, true);
    repeatAt = Math.max(repeatAt + repeatInterval, now);
  }
  function keyDown(key) {
    // Enter confirms the handle: the device's keyboard closes.
    if (key === "Enter" && document.activeElement === field) closeField();
    held[key] = (held[key] || 0) + 1;
    if (held[key] > 1) return;
    keyEvent("keydown", key, false);
    stopRepeat();
    repeatKey = key;
    repeatAt = performance.now() + repeatDelay;
    repeatFrame = requestAnimationFrame(repeat);
  }
  function keyUp(key) {
    if (!held[key]) return;
    if (--held[key] > 0) return;
    if (repeatKey === key) stopRepeat();
    keyEvent("keyup", key, false);
  }
  function tapKey(key) {
    keyDown(key);
    keyUp(key);
  }

  // The page's style for its controls, shown only while the root has the
  // class zorva-touch. Landscape: the picture fills the screen's height and
  // the controls stand in the black bars beside it. Portrait: the picture
  // spans the width at the top and the controls stand below it.
  var style = document.createElement("style");
  style.textContent = [
    "#touch{display:none}",
    ".zorva-touch #touch{display:block;position:fixed;inset:0;pointer-events:none;",
    "--u:clamp(40px,min(15vmin,calc((50vw - 66.67vh - 20px)/2)),84px)}",
    "#touch button{pointer-events:auto;touch-action:none;user-select:none;-webkit-user-select:none;-webkit-touch-callout:none;",
    "margin:0;padding:0;min-width:var(--u);min-height:var(--u);font:bold calc(var(--u)*.36) 'DejaVu Sans',Verdana,sans-serif;",
    "color:#fff;background:rgba(150,28,28,.55);border:2px solid rgba(255,80,80,.8);border-radius:14px;cursor:default}",
    "#touch button.held{background:rgba(255,60,60,.85)}",
    "#touch .pad,#touch .act,#touch .sys{position:absolute;display:grid;gap:calc(var(--u)*.1)}",
    "#touch .pad{grid-template:'u u' 'l r' 'd d'/var(--u) var(--u);left:max(10px,env(safe-area-inset-left));bottom:max(10px,env(safe-area-inset-bottom))}",
    "#touch .act{grid-template:'p b' 'j o'/var(--u) var(--u);right:max(10px,env(safe-area-inset-right));bottom:max(10px,env(safe-area-inset-bottom))}",
    "#touch .act .big{min-height:calc(var(--u)*1.4)}",
    "#touch .sys{right:max(10px,env(safe-area-inset-right));top:max(10px,env(safe-area-inset-top))}",
    "#touch .sys button{min-height:calc(var(--u)*.75);padding:0 .6em;font-size:calc(var(--u)*.28)}",
    "#touch input{position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;border:0;padding:0;font-size:16px;pointer-events:none}",
    "@media (orientation:portrait){.zorva-touch #stage{align-items:flex-start}",
    ".zorva-touch #touch{top:calc(100vw*3/4);--u:clamp(48px,17vmin,96px)}",
    "#touch .sys{grid-auto-flow:column;left:0;right:0;top:10px;justify-content:center}}",
    "@supports (height:100dvh){.zorva-touch #canvas{width:min(100vw,calc(100dvh*4/3));height:min(100dvh,calc(100vw*3/4))}}"
  ].join("");
  document.head.appendChild(style);

  var box = document.createElement("div");
  box.id = "touch";
  box.setAttribute("role", "group");
  box.setAttribute("aria-label", "Touch controls");
  // Under the page's own screens (start, ended, failed), which cover it.
  stage.parentNode.insertBefore(box, stage.nextSibling);
  function group(name) {
    var element = document.createElement("div");
    element.className = name;
    box.appendChild(element);
    return element;
  }
  function button(parent, name, text, area, big) {
    var element = document.createElement("button");
    element.type = "button";
    element.setAttribute("aria-label", name);
    element.textContent = text;
    if (area) element.style.gridArea = area;
    if (big) element.className = "big";
    element.addEventListener("contextmenu", function(event) { event.preventDefault(); });
    parent.appendChild(element);
    return element;
  }

  // A button that holds its key while a finger (or the mouse) is on it: down
  // at the press, up at the release, at a cancel, or when the finger slides
  // off; a finger that slides onto it presses it. A click with no press
  // before it (a screen reader's, a key's) taps the key.
  var keyButtons = [];
  // Pointers that are down; a touch's pointerenter comes before its
  // pointerdown, and only a finger already down slides onto a button.
  var fingers = {};
  window.addEventListener("pointerdown", function(event) { fingers[event.pointerId] = true; });
  ["pointerup", "pointercancel"].forEach(function(type) {
    window.addEventListener(type, function(event) { delete fingers[event.pointerId]; }, true);
  });
  function keyButton(parent, name, text, key, area, big) {
    var element = button(parent, name, text, area, big);
    var pointers = {};
    var count = 0, touchedAt = -1e9;
    function press(event) {
      if (pointers[event.pointerId]) return;
      pointers[event.pointerId] = true;
      touchedAt = performance.now();
      if (count++ === 0) {
        element.classList.add("held");
        keyDown(key);
      }
    }
    function release(event) {
      if (!pointers[event.pointerId]) return;
      delete pointers[event.pointerId];
      touchedAt = performance.now();
      if (--count === 0) {
        element.classList.remove("held");
        keyUp(key);
      }
    }
    element.addEventListener("pointerdown", function(event) {
      event.preventDefault();
      press(event);
    });
    // A touch is captured by the element it starts on, which would hide the
    // finger leaving it.
    element.addEventListener("gotpointercapture", function(event) {
      element.releasePointerCapture(event.pointerId);
    });
    element.addEventListener("pointerenter", function(event) {
      if (fingers[event.pointerId]) press(event);
    });
    ["pointerup", "pointercancel", "pointerleave"].forEach(function(type) {
      element.addEventListener(type, release);
    });
    element.addEventListener("click", function() {
      if (count === 0 && performance.now() - touchedAt > 1000) tapKey(key);
    });
    keyButtons.push(function releaseAll() {
      for (var id in pointers) release({pointerId: id});
    });
    return element;
  }

  var pad = group("pad"), act = group("act"), sys = group("sys");
  keyButton(pad, "Up", "\u25b2", "ArrowUp", "u");
  keyButton(pad, "Left", "\u25c0", "ArrowLeft", "l");
  keyButton(pad, "Right", "\u25b6", "ArrowRight", "r");
  keyButton(pad, "Down", "\u25bc", "ArrowDown", "d");
  keyButton(act, "Pause", "II", "Pause", "p");
  keyButton(act, "Back", "\u232b", "Backspace", "b");
  keyButton(act, "Lunge", "\u27a4", "ArrowRight", "j", true);
  keyButton(act, "OK", "OK", "Enter", "o", true);
  var typeName = button(sys, "Type a name", "Name");
  var end = button(sys, "End game", "End");

  // Nothing stays held when the page loses the focus or is hidden.
  function releaseEverything() {
    keyButtons.forEach(function(releaseAll) { releaseAll(); });
  }
  window.addEventListener("blur", releaseEverything);
  document.addEventListener("visibilitychange", function() {
    if (document.hidden) releaseEverything();
  });

  // Escape ends the game at once, so the button asks once more first.
  var endArmed = 0;
  function disarmEnd() {
    clearTimeout(endArmed);
    endArmed = 0;
    end.textContent = "End";
    end.setAttribute("aria-label", "End game");
  }
  end.addEventListener("click", function() {
    if (!endArmed) {
      end.textContent = "End?";
      end.setAttribute("aria-label", "Confirm: end game");
      endArmed = setTimeout(disarmEnd, 3000);
      return;
    }
    disarmEnd();
    tapKey("Escape");
  });

  // The handle's text field. It holds one space in front of what is typed,
  // so the keyboard's delete always has something to delete (and sends a
  // Backspace for it); after each edit it is set back to that space, except
  // while the keyboard composes a word. What it gains goes to the game as
  // typed characters, what it loses as Backspaces. Only characters a handle
  // can hold (Latin-1's printable ones, as the key path takes) are sent;
  // others are taken out of the field again.
  var field = document.createElement("input");
  field.type = "text";
  field.id = "touch-handle";
  field.setAttribute("aria-label", "Handle");
  field.setAttribute("autocomplete", "off");
  field.setAttribute("autocorrect", "off");
  field.setAttribute("autocapitalize", "words");
  field.setAttribute("spellcheck", "false");
  field.setAttribute("enterkeyhint", "done");
  box.appendChild(field);
  var lead = " ", shown = lead, composing = false;
  function closeField() {
    field.blur();
    canvas.focus({preventScroll: true});
  }

  function typeChar(ch) {
    var code = ch.charCodeAt(0);
    canvas.dispatchEvent(new KeyboardEvent("keypress", {
      key: ch, charCode: code, keyCode: code, which: code, bubbles: true, cancelable: true
    }));
  }
  function takes(ch) {
    var code = ch.codePointAt(0);
    return (code >= 32 && code <= 126) || (code >= 160 && code <= 255);
  }
  function reset() {
    shown = lead;
    field.value = lead;
    field.setSelectionRange(lead.length, lead.length);
  }
  function edited() {
    var now = field.value, same = 0;
    while (same < now.length && same < shown.length && now[same] === shown[same]) ++same;
    for (var i = same; i < shown.length; ++i) tapKey("Backspace");
    var kept = now.slice(0, same);
    Array.from(now.slice(same)).forEach(function(ch) {
      if (!takes(ch)) return;
      typeChar(ch);
      kept += ch;
    });
    if (kept.indexOf(lead) !== 0) kept = lead + kept;
    shown = kept;
    if (!composing) reset();
    else if (field.value !== shown) field.value = shown;
  }
  field.addEventListener("input", edited);
  field.addEventListener("compositionstart", function() { composing = true; });
  field.addEventListener("compositionend", function() {
    composing = false;
    edited();
  });
  // Keys typed into the field reach the game only through it: text by its
  // edits; Enter confirms and closes the keyboard; keys the page keeps from
  // the browser (its keydown listener stops their default: Backspace, the
  // arrows, ...) and Escape go to the game as keys.
  var forwarded = {}, enterUp = false;
  field.addEventListener("keydown", function(event) {
    event.stopPropagation();
    if (event.key === "Enter" || event.keyCode === 13) {
      event.preventDefault();
      // Its key-up comes to the canvas, which has the focus by then.
      enterUp = true;
      if (!event.repeat) tapKey("Enter");
    } else if (keyCodes[event.key] && (event.defaultPrevented || event.key === "Escape")) {
      event.preventDefault();
      forwarded[event.key] = true;
      keyEvent("keydown", event.key, event.repeat);
    }
  });
  field.addEventListener("keyup", function(event) {
    event.stopPropagation();
    if (forwarded[event.key]) {
      delete forwarded[event.key];
      keyEvent("keyup", event.key, false);
    }
  });
  field.addEventListener("keypress", function(event) { event.stopPropagation(); });
  window.addEventListener("keyup", function(event) {
    if (!enterUp || !event.isTrusted || (event.key !== "Enter" && event.keyCode !== 13)) return;
    enterUp = false;
    event.stopImmediatePropagation();
  }, true);
  typeName.addEventListener("click", function() {
    reset();
    field.focus({preventScroll: true});
    reset();
  });

  // Shown on a touch screen (a coarse pointer, or the first touch), hidden
  // again when a keyboard is used on a device whose pointer is fine.
  var coarse = window.matchMedia ? window.matchMedia("(pointer: coarse)") : null;
  var prompt = document.querySelector("#start .prompt");
  var promptText = prompt ? prompt.textContent : "";
  function showTouch(on) {
    root.classList.toggle("zorva-touch", on);
    if (prompt) prompt.textContent = on ? "Tap to play" : promptText;
  }
  showTouch(!!(coarse && coarse.matches));
  window.addEventListener("pointerdown", function(event) {
    if (event.pointerType === "touch" && !root.classList.contains("zorva-touch")) showTouch(true);
  }, true);
  window.addEventListener("keydown", function(event) {
    if (event.isTrusted && event.target !== field && root.classList.contains("zorva-touch") && !(coarse && coarse.matches)) showTouch(false);
  }, true);

  // Full screen at the first touch, where the browser lets a page (not on
  // an iPhone); asked at the touch's end, which is what counts as the
  // player's gesture.
  var askedFull = false;
  window.addEventListener("pointerup", function(event) {
    if (askedFull || event.pointerType !== "touch" || !root.requestFullscreen) return;
    askedFull = true;
    if (!document.fullscreenElement) root.requestFullscreen({navigationUI: "hide"}).catch(function() {});
  }, true);
})();
