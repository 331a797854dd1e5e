// The engine's log: plain text lines appended to a file (flushed line by
// line so a crash keeps what was written) and kept in memory for the
// headless recorder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zorva {

class Log {
 public:
  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Starts a new log file at path (truncating an old one) and writes the
  // lines logged so far into it. An empty path keeps the log in memory only.
  // False when the file cannot be created.
  bool Open(const std::string& path);
  void Close();
  const std::string& Path() const { return path_; }

  // Appends one line; embedded line breaks are written as spaces so every
  // call stays one line.
  void Write(const std::string& line);
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::vector<std::string> lines_;
};

}  // namespace zorva
