// The program's one way to the page around it: every call the web build's
// C++ makes into the page's JavaScript goes through here, to the one object
// that owns the page's state (Module.zorvaPage, packaging/web/pre.js).
#pragma once

#include <string>

namespace zorva::page {

// Waits for the browser's next animation frame (ASYNCIFY); returns the
// seconds the page has spent hidden so far, which the game's clock leaves
// out.
double NextAnimationFrame();

// Starts saving the user's files to the browser's storage (returns at
// once; saves run one after another).
void SaveUserFiles();

// Takes the site's lock named path for this tab against every other tab
// and window of the site, waiting up to timeoutMs, then reads the file the
// lock guards (path without ".lock") from the browser's storage when
// another tab has stored it since this one last read or wrote it. Returns
// the lock's number (from 1) when held; 0 when another tab kept it all
// that time; -1 when the browser gives the page no locks (the file is read
// afresh all the same).
int LockUserFile(const std::string& path, int timeoutMs);
// Saves the user's files, then lets the lock go.
void UnlockUserFile(int lock);

// One log line to the browser's console.
void ConsoleLog(const std::string& line);

// Seconds of sound the browser's OpenAL schedules ahead of the present.
void SetAudioLookahead(double seconds);

}  // namespace zorva::page
