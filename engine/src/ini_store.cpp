/*
 * Keeps an INI file as a table of sections and entries in memory and writes the whole table back
 * when a value is set. Each read or set takes the lock file, lets Refresh re-read the file if its
 * stamp has changed, and then works on the table. A set outside a batch is flushed at once; within
 * a batch the lock stays held and the write waits for the outermost EndBatch. The flags dirty_ and
 * unreadable_ decide between them whether memory or the file wins. Parsing and encoding mirror
 * each other, so a change to the quoting rules has to be made on both sides.
 */
#include "ini_store.h"

#include <climits>

#include "paths.h"

namespace zorva {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsControl(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Control bytes that make a line unreadable: all but the tab, a blank.
bool IsRawControl(char c) { return IsControl(c) && c != '\t'; }

// Quoted with escapes; escapeHigh: bytes from 0x80 up as \xHH too.
std::string Quote(const std::string& s, bool escapeHigh = false) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Other control bytes become two hex digits, high half first: byte 0x07 is written as
        // \x07, which Unquote turns back into the same byte.
        if (IsControl(c) || (escapeHigh && static_cast<unsigned char>(c) >= 0x80)) {
          unsigned char u = static_cast<unsigned char>(c);
          out += "\\x";
          out += hex[u >> 4];
          out += hex[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string starting at line[*pos] == '"'; leaves *pos after
// the closing quote. False when the quote is not closed or an escape is
// unknown.
bool Unquote(const std::string& line, std::size_t* pos, std::string* out) {
  // *pos moves only on success, so after a false return it still points at the opening quote,
  // while *out may hold part of the text.
  std::size_t i = *pos + 1;
  out->clear();
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c != '\\') {
      *out += c;
      ++i;
      continue;
    }
    if (i + 1 >= line.size()) return false;
    char e = line[i + 1];
    i += 2;
    switch (e) {
      case '\\': *out += '\\'; break;
      case '"': *out += '"'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case 'x': {
        // Exactly two hex digits must follow: \x41 gives 4 * 16 + 1 = 65, the letter A. A further
        // digit would be ordinary text.
        if (i + 1 >= line.size()) return false;
        int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return false;
}

bool OnlyBlanksFrom(const std::string& line, std::size_t pos) {
  for (std::size_t i = pos; i < line.size(); ++i) {
    if (!IsBlank(line[i])) return false;
  }
  return true;
}

}  // namespace

IniStore::IniStore(std::string path, std::string readFallback, LogFn log)
    : path_(std::move(path)), readFallback_(std::move(readFallback)), log_(std::move(log)) {}

IniStore::Locked::Locked(IniStore* store) : store_(store) { store_->AcquireLock(); }

IniStore::Locked::~Locked() {
  // Within a batch the lock outlives this object, so no other holder can get between the batch's
  // reads and its write; EndBatch releases it.
  if (store_->batchDepth_ == 0) store_->ReleaseLock();
}

void IniStore::AcquireLock() {
  if (lockTried_) return;
  // Set before the attempt, so one hold tries only once. After a timeout, later calls in the same
  // batch go on without waiting again; ReleaseLock clears the flag.
  lockTried_ = true;
  if (!locking_ || path_.empty()) return;
  // The lock file lies beside the INI file, so the directory has to exist before the first write.
  paths::MakeDirs(paths::DirName(path_));
  using Result = platform::FileLock::Result;
  if (lock_.Lock(path_ + ".lock", kLockWaitMs) == Result::Busy && log_) {
    log_("INI file " + path_ + ": its lock was held elsewhere for " + std::to_string(kLockWaitMs / 1000) +
         " s; going on without it");
  }
}

void IniStore::ReleaseLock() {
  lock_.Unlock();
  lockTried_ = false;
}

void IniStore::SetPath(std::string path, std::string readFallback) {
  // This has to come before path_ changes, because Flush and the lock both use the current path.
  // The lock is then released as it belongs to the old file; the next use takes the new one.
  if (batchDepth_ > 0 && dirty_) {
    Locked hold(this);
    Flush();  // a batch's values belong to the old file
  }
  ReleaseLock();
  path_ = std::move(path);
  readFallback_ = std::move(readFallback);
  sections_.clear();
  loaded_ = false;
  dirty_ = false;
  unreadable_ = false;
}

// Converts only when the text holds at least one two-byte character and nothing beyond Latin-1: C3
// A9 becomes the single byte E9. Plain ASCII also returns false, since there is nothing to
// convert, and *out is untouched on every false return.
bool IniStore::Latin1FromUtf8(const std::string& bytes, std::string* out) {
  std::string text;
  bool beyondAscii = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      text += static_cast<char>(b);
      continue;
    }
    // U+0080..U+00FF are the two-byte forms C2 80 .. C3 BF; any other byte
    // from 0x80 up is invalid UTF-8 or a character beyond Latin-1.
    unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    // At the end of the text next is 0, which fails the continuation test, so a lead byte cut off
    // from its partner is refused.
    if ((b != 0xC2 && b != 0xC3) || (next & 0xC0) != 0x80) return false;
    text += static_cast<char>(((b & 0x03) << 6) | (next & 0x3F));
    beyondAscii = true;
    ++i;
  }
  if (!beyondAscii) return false;
  *out = std::move(text);
  return true;
}

std::string IniStore::EncodeValue(const std::string& value) {
  std::string unused;
  // A value of the two bytes C3 A9 would be read back as the one byte E9. Written as "\xC3\xA9" it
  // is plain ASCII when Parse converts it, and the escapes then restore both bytes.
  if (Latin1FromUtf8(value, &unused)) return Quote(value, true);  // else it would read as other text
  bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"');
  for (char c : value) quote = quote || IsControl(c);
  return quote ? Quote(value) : value;
}

std::string IniStore::EncodeName(const std::string& name, bool section) {
  // Quotes whatever Parse would take for something else: outer blanks would be trimmed, a leading
  // ; or # would make a comment, = would end a key and ] a header. Bytes from 0x80 up need no
  // escape here, because Parse does not convert names from UTF-8.
  bool quote = name.empty() || IsBlank(name.front()) || IsBlank(name.back()) || name.front() == '"' ||
               name.front() == ';' || name.front() == '#' || (!section && name.front() == '[');
  for (char c : name) quote = quote || IsControl(c) || c == '=' || c == '[' || c == ']';
  if (section && name.empty()) quote = false;  // the nameless section has no header
  return quote ? Quote(name) : name;
}

bool IniStore::ParseInt(const std::string& text, int* out) {
  std::string t = Trim(text);
  std::size_t i = 0;
  bool negative = false;
  // One sign at most, and digits must follow it directly: "-" and "- 5" both fail. *out is written
  // only on success.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    // The limit is one above INT_MAX so that -2147483648 can pass; without a minus sign the same
    // digits fail the range test below. Stopping here also keeps v from overflowing on a long run
    // of digits.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

void IniStore::Refresh() {
  if (dirty_ && !unreadable_) return;  // memory holds newer values than the file
  Stamp now = platform::StampOf(path_);
  if (loaded_ && !unreadable_ && now == stamp_) return;
  std::string text, why;
  // The fallback is read only when the main file does not exist. Writes still go to path_, so the
  // first successful set creates the main file with the fallback's values in it, and from then on
  // the fallback is ignored.
  const bool ours = now.exists || now.unknown || readFallback_.empty();
  const std::string& file = ours ? path_ : readFallback_;
  Stamp read = ours ? now : platform::StampOf(file);
  bool couldNotRead = false;
  if (read.unknown) {
    why = "it cannot be examined";
    couldNotRead = true;
  } else if (!read.exists) {
    // Nothing stored yet: empty.
  } else if (!read.regular) {
    why = "not a regular file";
  } else if (read.size > static_cast<std::int64_t>(kMaxFile)) {
    why = "larger than " + std::to_string(kMaxFile >> 20) + " MiB";
  } else if (!platform::ReadRegularFile(file, kMaxFile + 1, &text)) {
    why = "a read failed";
    couldNotRead = true;
  } else if (text.size() > kMaxFile) {
    why = "larger than " + std::to_string(kMaxFile >> 20) + " MiB";  // it grew since its size was taken
    text.clear();
  }
  if (couldNotRead) {
    // A file that may hold values but could not be read is never written
    // over (the next set would replace the stored table with this run's
    // values). It is tried again at the next use; until then the values
    // read before are kept, or it reads as empty.
    unreadable_ = ours;
    Report("read:" + why, "INI file " + file + " is unreadable (" + why + "); " +
                              (loaded_ ? "the values read before are kept" : "it reads as empty") +
                              (ours ? ", and it is not written while so" : ""));
    if (!loaded_) sections_.clear();
    loaded_ = true;
    return;
  }
  // Getting here with dirty_ set means the file was unreadable until now, as the first line
  // returns in the other case. The file's own values win over those set in the meantime.
  if (dirty_) {
    Report("dropped", "INI file " + file + " is readable again: the values set while it was not are dropped");
    dirty_ = false;
  }
  unreadable_ = false;
  // This stamp was taken before the read, so a change made during the read shows as a different
  // stamp at the next use and the file is read again. It is the main file's stamp even when the
  // fallback was read.
  stamp_ = now;
  loaded_ = true;
  if (why.empty() && !Parse(text)) why = "no line could be read";
  if (!why.empty()) {
    sections_.clear();
    Report("read:" + why, "INI file " + file + " is unreadable (" + why + ")");
  }
}

bool IniStore::Parse(const std::string& text) {
  sections_.clear();
  // The nameless section always comes first and takes the entries that stand before any header.
  sections_.push_back({"", {}});
  Section* current = &sections_[0];
  bool inBadSection = false;
  int lines = 0, parsed = 0;
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte-order mark
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t length = end - start;
    std::size_t next = end + 1;
    // An overlong line is skipped but counted, so a file made only of such lines is reported as
    // unreadable rather than taken as empty.
    if (length > kMaxLine) {
      start = next;
      ++lines;
      continue;
    }
    std::string line = text.substr(start, length);
    start = next;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t p = 0;
    while (p < line.size() && IsBlank(line[p])) ++p;
    if (p >= line.size()) continue;
    ++lines;
    bool raw = false;
    for (char c : line) raw = raw || IsRawControl(c);
    if (raw) continue;
    if (line[p] == ';' || line[p] == '#') {
      // Comments count as understood but are not stored, so the next write leaves them out.
      ++parsed;
      continue;
    }

    if (line[p] == '[') {
      std::string name;
      std::size_t q = p + 1;
      bool ok = true;
      // A quoted name may itself hold a bracket: ["a]b"] names the section a]b, while unquoted the
      // first ] ends the name. Either way only blanks may follow the header.
      if (q < line.size() && line[q] == '"') {
        ok = Unquote(line, &q, &name);
        while (ok && q < line.size() && IsBlank(line[q])) ++q;
        ok = ok && q < line.size() && line[q] == ']' && OnlyBlanksFrom(line, q + 1);
      } else {
        std::size_t close = line.find(']', q);
        ok = close != std::string::npos && OnlyBlanksFrom(line, close + 1);
        if (ok) name = Trim(line.substr(q, close - q));
      }
      // Entries under a broken header are skipped up to the next good one; otherwise they would
      // land in the section before it.
      inBadSection = !ok;
      if (!ok) continue;
      ++parsed;
      current = nullptr;
      // A header that appears again continues the earlier section, so its entries are merged.
      for (Section& s : sections_) {
        if (s.name == name) current = &s;
      }
      if (!current) {
        sections_.push_back({name, {}});
        // Adding a section may move the others in memory, so the pointer is taken afresh from the
        // vector.
        current = &sections_.back();
      }
      continue;
    }
    if (inBadSection) continue;

    std::string key;
    std::size_t q = p;
    if (line[q] == '"') {
      if (!Unquote(line, &q, &key)) continue;
      while (q < line.size() && IsBlank(line[q])) ++q;
      if (q >= line.size() || line[q] != '=') continue;
    } else {
      std::size_t eq = line.find('=', q);
      if (eq == std::string::npos) continue;
      key = Trim(line.substr(q, eq - q));
      q = eq;
    }
    ++q;  // past '='
    while (q < line.size() && IsBlank(line[q])) ++q;
    // The value's text as stored, read as Latin-1 when it is UTF-8 of
    // Latin-1 characters. Escapes are ASCII, so a quoted value is converted
    // before they are resolved and the bytes they give stay as they are.
    std::string source = line.substr(q), latin1;
    if (Latin1FromUtf8(source, &latin1)) source = std::move(latin1);
    std::string value;
    if (!source.empty() && source[0] == '"') {
      std::size_t v = 0;
      if (!Unquote(source, &v, &value) || !OnlyBlanksFrom(source, v)) continue;
    } else {
      value = Trim(source);
    }
    ++parsed;
    bool seen = false;
    for (const Entry& e : current->entries) seen = seen || e.key == key;
    if (!seen) current->entries.push_back({std::move(key), std::move(value)});  // first one wins
  }
  // A file with nothing but blank lines is a valid empty store. One understood line is enough to
  // accept the rest; none at all means this is no INI text.
  return lines == 0 || parsed > 0;
}

std::string IniStore::Serialize() const {
  std::string out;
  auto writeEntries = [&out](const Section& s) {
    for (const Entry& e : s.entries) {
      out += EncodeName(e.key, false);
      out += '=';
      out += EncodeValue(e.value);
      out += '\n';
    }
  };
  // Nameless entries go first because they have no header: written after a named section, they
  // would be read back as part of it.
  for (const Section& s : sections_) {
    if (s.name.empty()) writeEntries(s);
  }
  for (const Section& s : sections_) {
    if (s.name.empty()) continue;
    if (!out.empty()) out += '\n';
    out += '[';
    out += EncodeName(s.name, true);
    out += "]\n";
    writeEntries(s);
  }
  return out;
}

// The result points into the table and goes stale once the table is re-read or changed, so callers
// copy the value while they still hold the lock.
const std::string* IniStore::Find(const std::string& section, const std::string& key) const {
  for (const Section& s : sections_) {
    if (s.name != section) continue;
    for (const Entry& e : s.entries) {
      if (e.key == key) return &e.value;
    }
  }
  return nullptr;
}

bool IniStore::Has(const std::string& section, const std::string& key) {
  Locked hold(this);
  Refresh();
  return Find(section, key) != nullptr;
}

std::string IniStore::GetString(const std::string& section, const std::string& key,
                                const std::string& def) {
  Locked hold(this);
  Refresh();
  const std::string* v = Find(section, key);
  return v ? *v : def;
}

int IniStore::GetInt(const std::string& section, const std::string& key, int def) {
  Locked hold(this);
  Refresh();
  const std::string* v = Find(section, key);
  int out = def;
  // Text that is no number, or is out of range, gives the default just as a missing key does.
  if (v && ParseInt(*v, &out)) return out;
  return def;
}

bool IniStore::SetInt(const std::string& section, const std::string& key, int value) {
  return SetString(section, key, std::to_string(value));
}

bool IniStore::SetString(const std::string& section, const std::string& key, const std::string& value) {
  Locked hold(this);
  // Re-reading under the lock picks up what others have stored since, which matters because Flush
  // replaces the whole file, not just this entry.
  Refresh();
  Section* target = nullptr;
  for (Section& s : sections_) {
    if (s.name == section) target = &s;
  }
  if (!target) {
    sections_.push_back({section, {}});
    target = &sections_.back();
  }
  bool found = false;
  for (Entry& e : target->entries) {
    if (e.key == key) {
      e.value = value;
      found = true;
    }
  }
  if (!found) target->entries.push_back({key, value});
  dirty_ = true;
  // True here says only that the value is in memory; whether it reached the file is what EndBatch
  // returns.
  if (batchDepth_ > 0) return true;  // written by EndBatch
  return Flush();
}

bool IniStore::EndBatch() {
  if (batchDepth_ > 0) --batchDepth_;
  // Batches nest: an inner end only counts down, and the outermost one writes and releases the
  // lock.
  if (batchDepth_ > 0) return true;
  bool ok = true;
  if (dirty_) {
    AcquireLock();  // held already when the batch read or set anything
    ok = Flush();
  }
  ReleaseLock();
  return ok;
}

bool IniStore::Flush() {
  if (path_.empty()) return false;
  if (unreadable_) {
    Fail("it exists but could not be read");
    return false;
  }
  // On failure dirty_ stays set, so the values remain in memory and the next set tries to write
  // them all again.
  if (!WriteFile(Serialize())) return false;
  dirty_ = false;
  // Taking the stamp of our own write keeps the next Refresh from reading back what memory already
  // holds.
  stamp_ = platform::StampOf(path_);
  return true;
}

// Read causes carry the prefix "read:" in their key, so a read and a write failing for the same
// reason are each logged.
void IniStore::Report(const std::string& key, const std::string& line) {
  if (!reported_.insert(key).second) return;  // each cause once
  if (log_) log_(line);
}

void IniStore::Fail(const std::string& cause) {
  Report(cause, "INI file " + path_ + " not written (" + cause + "); the old file is kept");
}

bool IniStore::WriteFile(const std::string& text) {
  paths::MakeDirs(paths::DirName(path_));
  std::string failure = platform::ReplaceFileContents(path_, text);
  // An empty string means the contents were replaced; any other text is the cause to report.
  if (!failure.empty()) {
    Fail(failure);
    return false;
  }
  platform::SaveUserFiles();
  return true;
}

}  // namespace zorva
