// The page's side of the game, linked in front of the program (emcc
// --pre-js) so that zorva.js carries it wherever it goes. It
// - finds the program's files beside zorva.js, whatever page loads it;
// - loads the user's folder /zorva-user from the browser's storage before
//   the program starts (platform_web.cpp writes it back);
// - shows the start screen once everything has loaded, and starts the
//   program at the player's first click or key, which also lets the
//   browser play sound;
// - keeps the game's keys from the browser, gives the canvas the keyboard
//   on a click (in an iframe too), resumes the sound from its own listeners
//   and suspends it while the page is hidden;
// - says when the game has ended or failed.
// window.zorvaState tells where it is: "loading", "waiting" (for the start
// gesture), "running", "ended" or "failed".

(function() {
  var canvas = document.getElementById("canvas");
  var script = document.currentScript;
  var here = script && script.src ? script.src.replace(/[^\/]*$/, "") : "";

  function show(id) {
    ["loading", "start", "ended", "failed", "file-warning"].forEach(function(screen) {
      var element = document.getElementById(screen);
      if (element) element.classList.toggle("shown", screen === id);
    });
  }

  function setState(state) {
    window.zorvaState = state;
  }

  Module.canvas = canvas;
  // zorva.wasm and zorva.data are fetched from zorva.js's own folder, under
  // the names the site gave them by their content (Module.zorvaFiles,
  // written in front of zorva.js by packaging/web/name-by-content.py).
  Module.locateFile = function(path) { return here + ((Module.zorvaFiles || {})[path] || path); };

  // The user's files, read before the first frame.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    FS.mkdir("/zorva-user");
    FS.mount(IDBFS, {}, "/zorva-user");
    addRunDependency("zorva-user");
    FS.syncfs(true, function(err) {
      if (err) console.error("ZORVA: the stored user files could not be read: " + err);
      removeRunDependency("zorva-user");
    });
  });

  // The audio contexts the program's OpenAL made (none before it starts).
  function audioContexts() {
    var contexts = [];
    if (typeof AL !== "undefined" && AL.contexts) {
      for (var id in AL.contexts) {
        var context = AL.contexts[id];
        if (context && context.audioCtx) contexts.push(context.audioCtx);
      }
    }
    return contexts;
  }

  // Emscripten's own resume listeners fire once only; these run at every
  // key and click while the sound is not running, so a first key that gives
  // the browser no permission (Escape) does not leave the game silent.
  function resumeSound() {
    if (document.hidden || window.zorvaState !== "running") return;
    audioContexts().forEach(function(context) {
      if (context.state !== "running") context.resume();
    });
  }

  document.addEventListener("visibilitychange", function() {
    audioContexts().forEach(function(context) {
      if (document.hidden && context.state === "running") context.suspend();
    });
    resumeSound();
  });

  // Keys the browser would act on (scroll the page or its parent, move the
  // focus, go back, open its help). A key that types text is let through
  // at keydown (its keypress carries the text the game reads), and Space's
  // scrolling, which the browser does at keypress, is stopped there.
  var gameKeys = {
    ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, Backspace: 1, Tab: 1, Enter: 1, NumpadEnter: 1,
    F1: 1, Pause: 1, PageUp: 1, PageDown: 1, Home: 1, End: 1, Space: 1
  };
  function playing() {
    return window.zorvaState === "running" || window.zorvaState === "waiting";
  }
  window.addEventListener("keydown", function(event) {
    resumeSound();
    if (playing() && gameKeys[event.code] && event.code !== "Space") event.preventDefault();
  }, true);
  window.addEventListener("keypress", function(event) {
    if (playing() && (event.code === "Space" || event.key === " ")) event.preventDefault();
  }, true);
  window.addEventListener("pointerdown", resumeSound, true);

  // A click gives the canvas the keyboard. In an iframe the click alone
  // would not (SDL stops the mouse-down's default), and the parent page
  // would go on getting the keys.
  canvas.addEventListener("pointerdown", function() {
    canvas.focus({preventScroll: true});
  });

  // Starts the program at the player's first gesture, once all is loaded.
  function start(event) {
    if (window.zorvaState !== "waiting") return;
    event.preventDefault();
    event.stopPropagation();
    window.removeEventListener("keydown", start, true);
    window.removeEventListener("pointerdown", start, true);
    setState("running");
    show(null);
    canvas.focus({preventScroll: true});
    // main() goes on across animation frames (ASYNCIFY): an async ccall
    // settles when it has really returned.
    Module.ccall("main", "number", ["number", "number"], [0, 0], {async: true}).then(ended, function(error) {
      console.error("ZORVA: " + error);
      failed();
    });
  }

  // The start screen is drawn in the title menu's font, from the data
  // package; without it (a package that lacks it) the page's own font.
  function loadTitleFont() {
    try {
      var face = new FontFace("ZORVA title", FS.readFile("/zorva/Info/fonts/kosmos.otf"));
      document.fonts.add(face);
      return face.load().catch(function() {});
    } catch (e) {
      return Promise.resolve();
    }
  }

  Module.onRuntimeInitialized = function() {
    loadTitleFont().then(function() {
      setState("waiting");
      show("start");
      window.addEventListener("keydown", start, true);
      window.addEventListener("pointerdown", start, true);
    });
  };

  // The game returned (Escape): once the user's files are saved, the page
  // says so and offers to start again, which loads the page afresh.
  function ended() {
    if (window.zorvaState === "failed") return;
    var saves = Module.zorvaUserFiles;
    Promise.resolve(saves && saves.idle).then(function() {
      audioContexts().forEach(function(context) { context.close(); });
      setState("ended");
      show("ended");
      var restart = document.getElementById("restart");
      restart.focus({preventScroll: true});
    });
  }
  document.getElementById("restart").addEventListener("click", function() { location.reload(); });
  document.getElementById("reload-after-failure").addEventListener("click", function() { location.reload(); });

  function failed() {
    setState("failed");
    show("failed");
  }
  Module.onAbort = failed;
  // A file that does not load (the data package's loader throws) leaves no
  // program to start: the page says so rather than loading for ever.
  window.addEventListener("error", function() {
    if (window.zorvaState === "loading") failed();
  });
})();
