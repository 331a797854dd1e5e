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
// Rewrites keep the parsed sections and keys in their order; comments and
// unparseable lines are not kept.
//
// Files edited by hand: a UTF-8 byte-order mark at the start is skipped, and
// lines holding raw control bytes (other than tabs) are ignored. Text is
// single-byte (Latin-1); a value whose bytes in the file are valid UTF-8
// made only of characters below U+0100 (as an editor saves "Zo\u00EB") reads
// as those Latin-1 characters. Any other value reads as its bytes. A stored
// value whose own bytes would read that way is written quoted, its bytes
// from 0x80 up as \xHH, so it reads back exactly.
//
// A file larger than kMaxFile, one that cannot be read or one in which no
// line parses reads as empty, and the log says why; no more than
// kMaxFile + 1 bytes are ever read. Lines longer than kMaxLine are ignored.
//
// Every read and write holds an exclusive lock on "<path>.lock" (not on the
// file itself, which a write replaces by renaming a new file over it).
// Inside a batch the lock is held from the first call to EndBatch, so a
// read, a decision and a write made in one batch see no other process's
// write in between. A lock that another holder keeps for over kLockWaitMs
// is logged and the store goes on without it; where the lock file cannot
// be made (a read-only folder: nothing can be written there either) it goes
// on without it quietly. The lock file is never removed.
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
  static constexpr std::size_t kMaxFile = 1024 * 1024;
  static constexpr int kLockWaitMs = 2000;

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
  // for this run and written with the next successful set. A file that is
  // there but cannot be read (or examined) is never written: it reads as
  // empty (or as read before), the sets stay in memory, and they are dropped
  // when it reads again.
  bool SetString(const std::string& section, const std::string& key, const std::string& value);
  bool SetInt(const std::string& section, const std::string& key, int value);

  // Between BeginBatch and EndBatch the sets are kept in memory (and read
  // back) and written together by EndBatch, as one atomic write. Batches
  // nest; the outermost EndBatch writes. False when that write failed.
  void BeginBatch() { ++batchDepth_; }
  bool EndBatch();

  // On by default; tests turn it off to show what the lock guards.
  void SetLocking(bool on) { locking_ = on; }

  // Pure parts, for tests.
  static bool ParseInt(const std::string& text, int* out);
  static std::string EncodeValue(const std::string& value);
  static std::string EncodeName(const std::string& name, bool section);
  // The Latin-1 text of UTF-8 bytes when they are valid UTF-8, hold at least
  // one character beyond ASCII and only characters below U+0100.
  static bool Latin1FromUtf8(const std::string& bytes, std::string* out);

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  using Stamp = platform::FileStamp;

  // Takes the lock for one call, or for the rest of a batch.
  class Locked {
   public:
    explicit Locked(IniStore* store);
    ~Locked();

   private:
    IniStore* store_;
  };

  void Refresh();
  bool Flush();
  void AcquireLock();
  void ReleaseLock();
  // False when the text has lines but none of them parses.
  bool Parse(const std::string& text);
  std::string Serialize() const;
  bool WriteFile(const std::string& text);
  void Fail(const std::string& cause);
  void Report(const std::string& key, const std::string& line);
  const std::string* Find(const std::string& section, const std::string& key) const;

  std::string path_, readFallback_;
  LogFn log_;
  std::vector<Section> sections_;
  bool loaded_ = false;
  bool dirty_ = false;  // holds values that did not reach the file
  bool unreadable_ = false;  // path_ may hold values that could not be read: it is not written
  int batchDepth_ = 0;
  bool locking_ = true;
  bool lockTried_ = false;  // the lock was taken (or given up) for this call or batch
  platform::FileLock lock_;
  Stamp stamp_;
  std::set<std::string> reported_;  // failure causes already logged
};

}  // namespace zorva
