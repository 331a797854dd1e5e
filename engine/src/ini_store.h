// The INI store: values under sections and keys in one text file, each set
// written at once and atomically.
//
// File format: "[section]" lines followed by "key=value" lines. A value is
// written plain (the rest of the line after the first '=', spaces around it
// trimmed on reading) unless it would not survive that: values with leading
// or trailing blanks, a leading double quote, or any control character are
// written in double quotes with C-style escapes (\\ \" \n \r \t \xHH).
// Section names and keys that contain '=', '[', ']', a leading quote, ';' or
// '#', blanks at their ends or control characters are quoted the same way.
// Lines starting with ';' or '#' are comments; lines that cannot be parsed
// are ignored. When a key appears twice in a section the first one wins.
// Lines longer than kMaxLine bytes and bytes beyond kMaxFile are ignored.
// Rewrites keep the parsed sections and keys in their order; comments and
// unparseable lines are not kept.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform.h"

namespace zorva {

class IniStore {
 public:
  static constexpr std::size_t kMaxLine = 64 * 1024;
  static constexpr std::size_t kMaxFile = 4 * 1024 * 1024;

  using LogFn = std::function<void(const std::string&)>;

  // path: the file written (and read); readFallback: a file read instead
  // while path does not exist yet (shipped defaults). Either may be empty.
  explicit IniStore(std::string path = {}, std::string readFallback = {}, LogFn log = {});

  void SetPath(std::string path, std::string readFallback = {});
  void SetLog(LogFn log) { log_ = std::move(log); }
  const std::string& Path() const { return path_; }

  bool Has(const std::string& section, const std::string& key);
  std::string GetString(const std::string& section, const std::string& key, const std::string& def);
  // Decimal with an optional sign, blanks around it allowed, within 32 bits;
  // anything else gives def.
  int GetInt(const std::string& section, const std::string& key, int def);
  // Both store the value and write the file at once. False when the write
  // failed: the file keeps its old content, the value is still remembered
  // for this run and written with the next successful set.
  bool SetString(const std::string& section, const std::string& key, const std::string& value);
  bool SetInt(const std::string& section, const std::string& key, int value);

  // Between BeginBatch and EndBatch the sets are kept in memory (and read
  // back) and written together by EndBatch, as one atomic write. Batches
  // nest; the outermost EndBatch writes. False when that write failed.
  void BeginBatch() { ++batchDepth_; }
  bool EndBatch();

  // Pure parts, for tests.
  static bool ParseInt(const std::string& text, int* out);
  static std::string EncodeValue(const std::string& value);
  static std::string EncodeName(const std::string& name, bool section);

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  using Stamp = platform::FileStamp;

  void Refresh();
  bool Flush();
  void Parse(const std::string& text);
  std::string Serialize() const;
  bool WriteFile(const std::string& text);
  void Fail(const std::string& cause);
  const std::string* Find(const std::string& section, const std::string& key) const;

  std::string path_, readFallback_;
  LogFn log_;
  std::vector<Section> sections_;
  bool loaded_ = false;
  bool dirty_ = false;  // holds values that did not reach the file
  int batchDepth_ = 0;
  Stamp stamp_;
  std::set<std::string> reported_;  // failure causes already logged
};

}  // namespace zorva
