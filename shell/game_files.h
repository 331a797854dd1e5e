// The game's data files, named once for every screen that reads them.
#pragma once

// The resource script: every screen's and cloud's resource manager reads it.
inline constexpr const char* kResourceScript = "Info\\resources.txt";
