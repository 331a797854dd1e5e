// The engine's system calls in a web page (Emscripten), beside the POSIX
// ones of platform_posix.cpp. The program's folder is the data package's
// folder, /zorva, which the page's loader fills before the program starts.
// The user's files live in /zorva-user, a folder the page keeps in the
// browser's storage (IndexedDB through Emscripten's IDBFS): the page loads
// it before the first frame, and SaveUserFiles writes it back. Everything
// else in the page's file system is lost at a reload, so only that folder
// counts as writable.
#include <emscripten.h>
#include <unistd.h>

#include <fcntl.h>

#include "paths.h"
#include "platform.h"
#include "platform_posix.h"

namespace {

constexpr const char* kProgramDir = "/zorva";
constexpr const char* kUserDir = "/zorva-user";

bool InUserDir(const std::string& dir) {
  const std::string root = kUserDir;
  return dir == root || dir.rfind(root + "/", 0) == 0;
}

}  // namespace

// One save at a time: IDBFS compares the folder with the stored copy, and
// two comparisons in flight would both write. A save asked for while one
// runs is made once it ends. Module.zorvaUserFiles.idle settles when no
// save is left, for the page to wait on before it says the game has ended.
EM_JS(void, zorva_save_user_files, (), {
  var saves = Module.zorvaUserFiles || (Module.zorvaUserFiles = {busy: false, again: false, idle: Promise.resolve()});
  if (saves.busy) {
    saves.again = true;
    return;
  }
  saves.busy = true;
  saves.idle = new Promise(function(settled) {
    function save() {
      FS.syncfs(false, function(err) {
        if (err) console.error("ZORVA: the user's files were not saved: " + err);
        if (saves.again) {
          saves.again = false;
          save();
        } else {
          saves.busy = false;
          settled();
        }
      });
    }
    save();
  });
});

// The line's bytes as the log file holds them: UTF-8 where they are, else
// Latin-1 (the game's own texts).
EM_JS(void, zorva_console_log, (const char* text, int length), {
  var bytes = HEAPU8.subarray(text, text + length);
  var line;
  try {
    line = new TextDecoder("utf-8", {fatal: true}).decode(bytes);
  } catch (e) {
    line = String.fromCharCode.apply(null, bytes);
  }
  console.log(line);
});

namespace zorva {

namespace paths {

std::string ExecutableDir() { return kProgramDir; }

std::string UserDataDir() { return kUserDir; }

bool MayWriteUnder(const std::string& dir) { return InUserDir(LexicallyNormal(dir)); }

}  // namespace paths

namespace platform {

// From the page's navigation start (performance.now()).
long MillisecondsSinceExec() { return static_cast<long>(emscripten_get_now()); }

const char* NoDisplayHint() { return "the page has no canvas for SDL to draw in"; }

void SaveUserFiles() { zorva_save_user_files(); }

void EchoLogLine(const std::string& line) { zorva_console_log(line.data(), static_cast<int>(line.size())); }

}  // namespace platform

}  // namespace zorva
