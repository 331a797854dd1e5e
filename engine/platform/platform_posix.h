// What platform_posix.cpp asks of the POSIX platform it runs on
// (platform_linux.cpp, platform_web.cpp).
#pragma once

#include <string>

namespace zorva::paths {

// Whether dir may hold the game's files at all, before the probe of
// DirectoryWritable: everywhere on Linux, only the user's folder on the web.
bool MayWriteUnder(const std::string& dir);

}  // namespace zorva::paths
