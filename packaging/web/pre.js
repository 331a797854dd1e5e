// The page's side of the game, linked in front of the program (emcc
// --pre-js) so that zorva.js carries it wherever it goes. It
// - finds the program's files beside zorva.js, whatever page loads it, and
//   fetches the program once, showing the bytes of the program and the
//   data as they come;
// - keeps the user's folder /zorva-user in the browser's storage: loaded
//   before the program starts, saved when the program asks, locked and read
//   afresh across the site's tabs, and a notice in plain words when the
//   browser will not keep it;
// - shows the start screen once everything has loaded, and starts the
//   program at the player's first click or key, which also lets the
//   browser play sound;
// - keeps the game's keys from the browser, gives the canvas the keyboard
//   on a click (in an iframe too), resumes the sound from its own listeners
//   and suspends it while the page is hidden, and counts the time the page
//   spends hidden (the game's clock leaves it out);
// - says when the game has ended or failed.
//
// All of the page's state is in one object, Module.zorvaPage; the program
// reaches it only through engine/platform/page_web.cpp. window.zorvaState
// mirrors its state for whoever watches the page: "loading", "waiting"
// (for the start gesture), "running", "ended" or "failed".

(function() {
  var canvas = document.getElementById("canvas");
  var script = document.currentScript;
  var here = script && script.src ? script.src.replace(/[^\/]*$/, "") : "";

  var page = Module.zorvaPage = {
    state: window.zorvaState || "loading",
    setState: function(state) {
      page.state = state;
      window.zorvaState = state;
    },
    show: function(id) {
      ["loading", "start", "ended", "failed", "file-warning"].forEach(function(screen) {
        var element = document.getElementById(screen);
        if (element) element.classList.toggle("shown", screen === id);
      });
    },
  };

  Module.canvas = canvas;
  // zorva.wasm and zorva.data are fetched from zorva.js's own folder, under
  // the names the site gave them by their content (Module.zorvaFiles,
  // written in front of zorva.js by packaging/web/name-by-content.py).
  Module.locateFile = function(path) { return here + ((Module.zorvaFiles || {})[path] || path); };

  // ------------------------------------------------------------ loading

  // The program's size, written in by the build (packaging/web/
  // stamp-program-size.cmake); a page built without it learns it from the
  // response.
  var programBytes = /^\d+$/.test("@ZORVA_PROGRAM_BYTES@") ? Number("@ZORVA_PROGRAM_BYTES@") : 0;

  // What has come of each file, in bytes; total 0 while unknown.
  var loading = {program: {loaded: 0, total: 0}, data: {loaded: 0, total: 0}};
  function showProgress() {
    var loaded = 0, total = 0, known = true;
    for (var name in loading) {
      loaded += loading[name].loaded;
      total += loading[name].total;
      known = known && loading[name].total > 0;
    }
    var bar = document.getElementById("progress");
    var bytes = document.getElementById("progress-bytes");
    if (!bar || !bytes) return;
    var mb = function(n) { return (n / 1e6).toFixed(1); };
    if (known) {
      var share = Math.min(1, loaded / total);
      bar.value = share;
      bar.textContent = Math.round(share * 100) + " %";
      bytes.textContent = mb(loaded) + " of " + mb(total) + " MB";
    } else {
      bytes.textContent = mb(loaded) + " MB";
    }
  }

  // The data package's loader reports its bytes here ("Downloading data...
  // (loaded/total)"); its total is the package's size when the host sends
  // none.
  Module.setStatus = function(text) {
    var m = /\((\d+)\/(\d+)\)/.exec(text || "");
    if (!m) return;
    loading.data.loaded = Number(m[1]);
    loading.data.total = Number(m[2]);
    showProgress();
  };

  // The program (zorva.wasm), fetched once: by the page (index.html), which
  // compiles it as it comes and leaves the fetch in window.zorvaProgram,
  // or else here. A copy of the response (the browser's own clone: one
  // request) is read to count its bytes for the bar. Where the host sends
  // the program as application/wasm it is compiled as it comes; under any
  // other type the browser refuses to compile a stream (Emscripten's own
  // fallback then fetches the file a second time), so the counted bytes are
  // compiled, as they are should streaming compilation fail for any other
  // reason.
  function fetchProgram(imports, instantiated) {
    var url = Module.locateFile("zorva.wasm");
    var early = window.zorvaProgram;
    var fetched;
    if (early && new URL(early.name, document.baseURI).href === new URL(url, document.baseURI).href) {
      window.zorvaProgram = null;
      fetched = early.fetched;
    } else {
      fetched = fetch(url, {credentials: "same-origin"}).then(function(response) {
        return {response: response, compiled: null, here: true};
      });
    }
    fetched.then(function(got) {
      var response = got.response;
      if (!response.ok) throw new Error(response.status + " " + response.statusText + " for " + url);
      // A compressed response's length is the compressed one, while the
      // body comes decoded: without the build's size its total is unknown
      // until it has all come.
      var length = Number(response.headers.get("Content-Length")) || 0;
      var coded = (response.headers.get("Content-Encoding") || "identity") !== "identity";
      loading.program.total = programBytes || (coded ? 0 : length);
      var typed = /^application\/wasm\b/i.test(response.headers.get("Content-Type") || "");
      var streaming = got.here && typed && typeof WebAssembly.instantiateStreaming === "function";
      // The bytes are counted from a copy: the page's own (its fetch compiles
      // the original), or one made here. A response nothing compiles as it
      // comes is then let go: read to its end itself, Chromium reports the
      // request as aborted (net::ERR_ABORTED) more often than not.
      var reader = (got.compiled ? response : response.clone()).body.getReader();
      if (!streaming && !got.compiled) response.body.cancel();
      var chunks = [];
      function read() {
        return reader.read().then(function(part) {
          if (part.done) {
            loading.program.total = loading.program.loaded;
            showProgress();
            return chunks;
          }
          chunks.push(part.value);
          loading.program.loaded += part.value.length;
          showProgress();
          return read();
        });
      }
      var counted = read();
      function fromBytes() {
        return counted.then(function(parts) {
          return new Blob(parts).arrayBuffer();
        }).then(function(bytes) {
          return WebAssembly.instantiate(bytes, imports);
        });
      }
      function fallBack(error) {
        console.warn("ZORVA: streaming compilation failed (" + error + "); compiling the fetched bytes");
        return fromBytes();
      }
      var compiled;
      if (got.compiled) {
        compiled = got.compiled.then(function(module) {
          return WebAssembly.instantiate(module, imports).then(function(instance) {
            return {instance: instance, module: module};
          });
        }).catch(fallBack);
      } else if (streaming) {
        compiled = WebAssembly.instantiateStreaming(response, imports).catch(fallBack);
      } else {
        compiled = fromBytes();
      }
      return Promise.all([compiled, counted]).then(function(done) {
        chunks = null;
        return done[0];
      });
    }).then(function(result) {
      instantiated(result.instance, result.module);
    }, function(error) {
      console.error("ZORVA: the program could not be loaded: " + error);
      failed();
    });
    return {};
  }
  Module.instantiateWasm = fetchProgram;

  // ------------------------------------------------------------ the user's files

  // The user's folder is kept in IndexedDB in the form of Emscripten's IDBFS
  // (database "/zorva-user", store "FILE_DATA", one record per path:
  // timestamp, mode, contents), so a table stored by a page that mounts
  // IDBFS on the folder reads here, and the other way round. A save writes each changed file in a transaction of its own and
  // tells a failed one from a kept one; a connection the browser closed
  // (site data cleared) is opened again at the next save.
  var kUserDir = "/zorva-user", kStore = "FILE_DATA", kVersion = 21;
  var storage = page.storage = {
    db: null,
    // Why the browser will not keep the files now: null, or one of the
    // notices' keys below.
    problem: null,
    // Per stored path: the version this tab last read or wrote, and the
    // local file's stamp when it last matched the stored copy.
    known: {},
    saved: {},
    // Settles when the saves asked for so far have ended.
    idle: Promise.resolve(),
    locks: {},
    nextLock: 1,
  };

  var notices = {
    full: "Scores cannot be kept in this browser: its storage for this site is full. " +
      "The game goes on, but new scores are lost when this page closes. Freeing some of the browser's storage lets them be kept again.",
    refused: "Scores cannot be kept in this browser: it refused this page its storage. " +
      "The game goes on, but new scores are lost when this page closes.",
    missing: "Scores cannot be kept in this browser: it gives web pages no storage (IndexedDB). " +
      "The game goes on, but scores are lost when this page closes.",
  };

  function problemOf(error) {
    var name = error && error.name;
    if (name === "QuotaExceededError") return "full";
    if (name === "NoIndexedDB") return "missing";
    return "refused";
  }

  function causeOf(error) {
    return error ? (error.name && error.message ? error.name + ": " + error.message : String(error)) : "unknown";
  }

  // The notice outside the game's picture, and the cause in the console,
  // once for each problem in a row.
  function storageFailed(what, error) {
    var problem = problemOf(error);
    if (storage.problem !== problem) {
      console.error("ZORVA: scores cannot be kept in this browser (" + what + ": storage " +
        (problem === "full" ? "full" : problem === "missing" ? "missing" : "refused") + "): " + causeOf(error));
    }
    storage.problem = problem;
    var notice = document.getElementById("storage-notice");
    if (notice) {
      notice.querySelector("p").textContent = notices[problem];
      notice.hidden = false;
    }
  }

  function storageWorks() {
    if (!storage.problem) return;
    storage.problem = null;
    console.log("ZORVA: the browser's storage keeps the scores again");
    var notice = document.getElementById("storage-notice");
    if (notice) notice.hidden = true;
  }

  function openDb() {
    if (storage.db) return Promise.resolve(storage.db);
    return new Promise(function(resolve, reject) {
      var factory, request;
      try {
        // Reading it throws where the browser denies storage (a frame
        // sandboxed without allow-same-origin).
        factory = window.indexedDB;
        if (!factory) {
          var missing = new Error("window.indexedDB is undefined");
          missing.name = "NoIndexedDB";
          throw missing;
        }
        request = factory.open(kUserDir, kVersion);
      } catch (e) {
        reject(e);
        return;
      }
      request.onupgradeneeded = function() {
        var db = request.result;
        var store = db.objectStoreNames.contains(kStore) ? request.transaction.objectStore(kStore) : db.createObjectStore(kStore);
        if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", {unique: false});
      };
      request.onsuccess = function() {
        var db = request.result;
        var forget = function() { if (storage.db === db) storage.db = null; };
        db.onclose = forget;
        db.onversionchange = function() { db.close(); forget(); };
        storage.db = db;
        resolve(db);
      };
      request.onerror = function(event) {
        event.preventDefault();
        reject(request.error || new Error("IndexedDB's open failed"));
      };
      request.onblocked = function() { reject(new Error("IndexedDB's open is blocked by another tab")); };
    });
  }

  // Runs body(store, finish) in one transaction; resolves with what body
  // gave finish once the transaction has completed. A connection found
  // closed is opened again once.
  function inStore(mode, body) {
    function attempt(retry) {
      return openDb().then(function(db) {
        var transaction;
        try {
          transaction = db.transaction([kStore], mode);
        } catch (e) {
          if (storage.db === db) storage.db = null;
          if (retry && e.name === "InvalidStateError") return attempt(false);
          throw e;
        }
        return new Promise(function(resolve, reject) {
          var result;
          transaction.oncomplete = function() { resolve(result); };
          transaction.onabort = function() { reject(transaction.error || new Error("the transaction was aborted")); };
          transaction.onerror = function(event) { event.preventDefault(); };
          try {
            body(transaction.objectStore(kStore), function(value) { result = value; });
          } catch (e) {
            try { transaction.abort(); } catch (ignored) {}
            reject(e);
          }
        });
      });
    }
    return attempt(true);
  }

  function versionOf(entry) {
    return entry.zorvaVersion || (entry.timestamp instanceof Date ? "t" + entry.timestamp.getTime() : "t?");
  }

  function stampOf(path) {
    try {
      var st = FS.stat(path);
      return st.ino + ":" + st.size + ":" + st.mtime.getTime();
    } catch (e) {
      return null;
    }
  }

  function makeParents(path) {
    var parts = path.split("/").slice(1, -1), dir = "";
    parts.forEach(function(part) {
      dir += "/" + part;
      if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    });
  }

  // Puts a stored file in place as a new file (written beside it, then
  // renamed over it), so the program's store sees another file.
  function putLocal(path, entry) {
    makeParents(path);
    var temporary = path + ".zorva-pull";
    FS.writeFile(temporary, entry.contents);
    FS.rename(temporary, path);
    if (entry.timestamp instanceof Date) FS.utime(path, entry.timestamp.getTime(), entry.timestamp.getTime());
    storage.known[path] = versionOf(entry);
    storage.saved[path] = stampOf(path);
  }

  // Every stored file, read from the browser's storage: resolves to the
  // list of {path, value}.
  storage.read = function() {
    return inStore("readonly", function(store, finish) {
      var entries = [];
      var cursor = store.openCursor();
      cursor.onsuccess = function() {
        var c = cursor.result;
        if (!c) return finish(entries);
        if (String(c.key).indexOf(kUserDir + "/") === 0) entries.push({path: String(c.key), value: c.value});
        c.continue();
      };
    });
  };

  // Every stored file, into the folder, before the program starts; read
  // is a storage.read() already under way.
  storage.load = function(read) {
    return (read || storage.read()).then(function(entries) {
      entries.forEach(function(e) {
        if (e.value && e.value.contents) putLocal(e.path, e.value);
        else if (e.value && FS.isDir(e.value.mode) && !FS.analyzePath(e.path).exists) { makeParents(e.path + "/x"); }
      });
    }, function(error) {
      storageFailed("reading the stored files", error);
    });
  };

  function localFiles(dir, out) {
    var names = [];
    try { names = FS.readdir(dir); } catch (e) { return out; }
    names.forEach(function(name) {
      if (name === "." || name === "..") return;
      var path = dir + "/" + name;
      var st = FS.stat(path);
      if (FS.isDir(st.mode)) localFiles(path, out);
      // A half-written file (the program's replace in progress, a pull's)
      // is never stored.
      else if (FS.isFile(st.mode) && !/\.tmp-|\.zorva-pull$/.test(name)) out.push(path);
    });
    return out;
  }

  function saveFile(path) {
    var stamp = stampOf(path);
    if (!stamp || stamp === storage.saved[path]) return Promise.resolve();
    var st = FS.stat(path);
    var version = Date.now().toString(36) + "-" + Math.random().toString(36).slice(2);
    var entry = {timestamp: st.mtime, mode: st.mode, contents: FS.readFile(path), zorvaVersion: version};
    return inStore("readwrite", function(store) { store.put(entry, path); }).then(function() {
      storage.known[path] = version;
      storage.saved[path] = stamp;
    });
  }

  // Saves every file that changed since it was last stored, after the
  // saves asked for before. The table (under Info/) goes before the log.
  storage.save = function() {
    storage.idle = storage.idle.then(function() {
      var files = localFiles(kUserDir, []);
      var failure = null;
      return files.reduce(function(done, path) {
        return done.then(function() {
          return saveFile(path).catch(function(error) { failure = failure || error; });
        });
      }, Promise.resolve()).then(function() {
        if (failure) storageFailed("saving", failure);
        else if (files.length) storageWorks();
      });
    });
    return storage.idle;
  };

  // The stored copy of one file, into the folder when another tab stored
  // it since this one last read or wrote it; gone from the folder when the
  // stored copy went (the site's data cleared).
  function pull(path) {
    return inStore("readonly", function(store, finish) {
      var get = store.get(path);
      get.onsuccess = function() { finish(get.result || null); };
    }).then(function(entry) {
      if (entry && entry.contents) {
        if (versionOf(entry) !== storage.known[path]) putLocal(path, entry);
      } else if (!entry && storage.known[path] !== undefined) {
        delete storage.known[path];
        delete storage.saved[path];
        if (FS.analyzePath(path).exists) FS.unlink(path);
      }
    }, function(error) {
      storageFailed("reading the stored table", error);
    });
  }

  // The site's lock on path against the site's other tabs and windows,
  // waiting up to timeoutMs; then the file it guards read afresh. Resolves
  // to the lock's number, 0 when another tab kept it all that time, or -1
  // without Web Locks (plain http:// hosts other than localhost give none).
  storage.lock = function(path, timeoutMs) {
    var file = path.replace(/\.lock$/, "");
    var taken;
    if (!navigator.locks) {
      taken = Promise.resolve(-1);
    } else {
      taken = new Promise(function(resolve) {
        var controller = new AbortController();
        var timer = setTimeout(function() { controller.abort(); }, Math.max(0, timeoutMs));
        navigator.locks.request("zorva:" + path, {signal: controller.signal}, function() {
          clearTimeout(timer);
          var id = storage.nextLock++;
          return new Promise(function(release) {
            storage.locks[id] = release;
            resolve(id);
          });
        }).catch(function(error) {
          clearTimeout(timer);
          resolve(error && error.name === "AbortError" ? 0 : -1);
        });
      });
    }
    return taken.then(function(id) {
      if (id === 0) return 0;
      return pull(file).then(function() { return id; });
    });
  };

  // What was written under the lock is stored before another tab gets it.
  storage.unlock = function(id) {
    var release = storage.locks[id];
    delete storage.locks[id];
    if (release) storage.save().then(release, release);
  };

  // The user's files, read before the first frame. The browser's storage
  // is read at once, while the program and its data come (opening it takes
  // some 20 ms in a new browser profile), and the files are put in the
  // folder once the file system is there: the program's run waits for
  // both.
  var userFiles = storage.read();
  userFiles.catch(function() {});  // heard in preRun
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    FS.mkdir(kUserDir);
    addRunDependency("zorva-user");
    storage.load(userFiles).then(function() { removeRunDependency("zorva-user"); });
  });

  // ------------------------------------------------------------ the picture

  // The canvas's WebGL context, made while the page waits for the player's
  // gesture. The program's renderer (SDL's OpenGL ES 2 one, through
  // Emscripten's EGL) asks the canvas for a context of these attributes
  // when the game starts, and the browser hands it this one. Making it
  // takes 7 to 30 ms in headless Chromium, and switching on the extensions
  // Emscripten switches on (all but the debug and lose-context ones) 0.5 to
  // 1.5 ms each, 16 to 40 ms: work that would otherwise come between the
  // click and the first frame. It needs no gesture. It begins a tenth of a
  // second after the start screen shows, sooner than a player's eye and
  // hand answer it: a click that comes at once (a script's) finds the
  // canvas as the program would, rather than waiting for the context to be
  // made. It is done in short turns, so a click is heard between them, and
  // whatever is left when the game starts, the program's own start does.
  // Made while the page loads, it held the loading up by more than it saved
  // (bench/web-first-frame).
  // The attributes are the program's own (alpha, depth and so on from
  // SDL's EGL configuration): the page tests check that both ask for the
  // same.
  page.contextAttributes = {alpha: false, depth: true, stencil: false, antialias: false, majorVersion: 1, minorVersion: 0};
  function prepareContext() {
    var gl = null, extensions = null;
    function turn() {
      if (page.state !== "waiting") return;
      if (!gl) {
        try {
          gl = canvas.getContext("webgl", page.contextAttributes);
        } catch (e) {
          gl = null;
        }
        if (!gl) return;
        extensions = (gl.getSupportedExtensions() || []).filter(function(name) {
          return name.indexOf("lose_context") < 0 && name.indexOf("debug") < 0;
        });
      } else {
        var until = performance.now() + 3;
        do gl.getExtension(extensions.shift()); while (extensions.length && performance.now() < until);
      }
      if (extensions.length) setTimeout(turn, 0);
    }
    if (canvas) setTimeout(turn, 100);
  }

  // ------------------------------------------------------------ time and sound

  // The time the page has spent hidden, in milliseconds, for the game's
  // clock (sdl_pacing_web.cpp).
  var hidden = {total: 0, since: document.hidden ? performance.now() : -1};
  document.addEventListener("visibilitychange", function() {
    if (document.hidden && hidden.since < 0) {
      hidden.since = performance.now();
    } else if (!document.hidden && hidden.since >= 0) {
      hidden.total += performance.now() - hidden.since;
      hidden.since = -1;
    }
  });
  page.hiddenMs = function() { return hidden.total + (hidden.since >= 0 ? performance.now() - hidden.since : 0); };
  page.nextFrame = function() {
    return new Promise(function(resolve) {
      requestAnimationFrame(function() { resolve(page.hiddenMs()); });
    });
  };

  // The line's bytes as the log file holds them: UTF-8 where they are, else
  // Latin-1 (the game's own texts).
  page.consoleLog = function(bytes) {
    var line;
    try {
      line = new TextDecoder("utf-8", {fatal: true}).decode(bytes);
    } catch (e) {
      line = String.fromCharCode.apply(null, bytes);
    }
    console.log(line);
  };

  // The audio contexts made in the page (the program's OpenAL makes them):
  // the constructor is wrapped to list them, the one public way to reach
  // them.
  page.audioContexts = [];
  ["AudioContext", "webkitAudioContext"].forEach(function(name) {
    var Real = window[name];
    if (!Real || Real.zorvaListed) return;
    var Listed = function(options) {
      var context = arguments.length ? new Real(options) : new Real();
      page.audioContexts.push(context);
      return context;
    };
    Listed.prototype = Real.prototype;
    Listed.zorvaListed = true;
    window[name] = Listed;
  });

  // Emscripten's own resume listeners fire once only; these run at every
  // key and click while the sound is not running, so a first key that gives
  // the browser no permission (Escape) does not leave the game silent.
  function resumeSound() {
    if (document.hidden || page.state !== "running") return;
    page.audioContexts.forEach(function(context) {
      if (context.state === "suspended") context.resume();
    });
  }

  document.addEventListener("visibilitychange", function() {
    page.audioContexts.forEach(function(context) {
      if (document.hidden && context.state === "running") context.suspend();
    });
    resumeSound();
  });

  // ------------------------------------------------------------ keys and start

  // Keys the browser would act on (scroll the page or its parent, move the
  // focus, go back, open its help). A key that types text is let through
  // at keydown (its keypress carries the text the game reads), and Space's
  // scrolling, which the browser does at keypress, is stopped there.
  var gameKeys = {
    ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, Backspace: 1, Tab: 1, Enter: 1, NumpadEnter: 1,
    F1: 1, Pause: 1, PageUp: 1, PageDown: 1, Home: 1, End: 1, Space: 1
  };
  function playing() {
    return page.state === "running" || page.state === "waiting";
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

  // The storage notice's own button closes it and gives the keyboard back.
  function onNotice(event) {
    return event.target && event.target.closest && event.target.closest("#storage-notice");
  }
  var dismiss = document.getElementById("storage-notice-close");
  if (dismiss) {
    dismiss.addEventListener("click", function() {
      document.getElementById("storage-notice").hidden = true;
      canvas.focus({preventScroll: true});
    });
  }

  // Starts the program at the player's first gesture, once all is loaded.
  function start(event) {
    if (page.state !== "waiting" || onNotice(event)) return;
    event.preventDefault();
    event.stopPropagation();
    window.removeEventListener("keydown", start, true);
    window.removeEventListener("pointerdown", start, true);
    page.setState("running");
    page.show(null);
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
      page.setState("waiting");
      page.show("start");
      window.addEventListener("keydown", start, true);
      window.addEventListener("pointerdown", start, true);
      prepareContext();
    });
  };

  // The game returned (Escape): once the user's files are saved, the page
  // says so and offers to start again, which loads the page afresh.
  function ended() {
    if (page.state === "failed") return;
    storage.idle.then(function() {
      page.audioContexts.forEach(function(context) {
        if (context.state !== "closed") context.close();
      });
      page.setState("ended");
      page.show("ended");
      var restart = document.getElementById("restart");
      restart.focus({preventScroll: true});
    });
  }
  document.getElementById("restart").addEventListener("click", function() { location.reload(); });
  document.getElementById("reload-after-failure").addEventListener("click", function() { location.reload(); });

  function failed() {
    page.setState("failed");
    page.show("failed");
  }
  Module.onAbort = failed;
  // A file that does not load (the data package's loader throws) leaves no
  // program to start: the page says so rather than loading for ever.
  window.addEventListener("error", function() {
    if (page.state === "loading") failed();
  });
})();
