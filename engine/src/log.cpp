#include "log.h"

#include "platform.h"

namespace zorva {

namespace {
// The in-memory copy is bounded so a game that logs every frame cannot eat
// the memory; the file keeps everything.
constexpr std::size_t kMaxMemoryLines = 100000;
}  // namespace

Log::~Log() { Close(); }

bool Log::Open(const std::string& path) {
  Close();
  path_ = path;
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  for (const std::string& line : lines_) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
  }
  std::fflush(file_);
  return true;
}

void Log::Close() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  platform::SaveUserFiles();
}

void Log::Write(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (file_) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
  platform::EchoLogLine(line);
  if (lines_.size() < kMaxMemoryLines) lines_.push_back(std::move(line));
}

}  // namespace zorva
