#include "page_web.h"

#include <emscripten.h>

// Each body hands over to the page's owner; the page's state lives there
// and nowhere else.
EM_ASYNC_JS(double, zorva_page_next_frame, (), { return await Module.zorvaPage.nextFrame(); });

EM_JS(void, zorva_page_save_user_files, (), { Module.zorvaPage.storage.save(); });

EM_ASYNC_JS(int, zorva_page_lock_user_file, (const char* path, int timeoutMs),
            { return await Module.zorvaPage.storage.lock(UTF8ToString(path), timeoutMs); });

EM_JS(void, zorva_page_unlock_user_file, (int lock), { Module.zorvaPage.storage.unlock(lock); });

EM_JS(void, zorva_page_console_log, (const char* text, int length),
      { Module.zorvaPage.consoleLog(HEAPU8.subarray(text, text + length)); });

// Emscripten's OpenAL has no setting for it in OpenAL's own API: its
// scheduler reads AL.QUEUE_LOOKAHEAD at every pass, the only way to give
// it a longer lead.
EM_JS(void, zorva_page_set_audio_lookahead, (double seconds), {
  if (typeof AL !== "undefined") AL.QUEUE_LOOKAHEAD = seconds;
});

namespace zorva::page {

double NextAnimationFrame() { return zorva_page_next_frame() / 1000.0; }

void SaveUserFiles() { zorva_page_save_user_files(); }

int LockUserFile(const std::string& path, int timeoutMs) { return zorva_page_lock_user_file(path.c_str(), timeoutMs); }

void UnlockUserFile(int lock) { zorva_page_unlock_user_file(lock); }

void ConsoleLog(const std::string& line) { zorva_page_console_log(line.data(), static_cast<int>(line.size())); }

void SetAudioLookahead(double seconds) { zorva_page_set_audio_lookahead(seconds); }

}  // namespace zorva::page
