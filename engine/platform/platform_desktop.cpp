// What Linux and Windows do alike where the web differs: files written are
// kept by the disk, and the log file is the log's one place.
#include "platform.h"

namespace zorva::platform {

void SaveUserFiles() {}

void EchoLogLine(const std::string&) {}

}  // namespace zorva::platform
