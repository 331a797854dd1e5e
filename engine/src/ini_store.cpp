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

std::string Quote(const std::string& s) {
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
        if (IsControl(c)) {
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

void IniStore::SetPath(std::string path, std::string readFallback) {
  if (batchDepth_ > 0 && dirty_) Flush();  // a batch's values belong to the old file
  path_ = std::move(path);
  readFallback_ = std::move(readFallback);
  sections_.clear();
  loaded_ = false;
  dirty_ = false;
}

std::string IniStore::EncodeValue(const std::string& value) {
  bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"');
  for (char c : value) quote = quote || IsControl(c);
  return quote ? Quote(value) : value;
}

std::string IniStore::EncodeName(const std::string& name, bool section) {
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
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

void IniStore::Refresh() {
  if (dirty_) return;  // memory holds newer values than the file
  Stamp now = platform::StampOf(path_);
  if (loaded_ && now == stamp_) return;
  std::string text;
  if (now.exists) {
    // A file that cannot be read now keeps the values already read, and is
    // tried again next time, rather than reading as empty.
    if (!platform::ReadRegularFile(path_, kMaxFile, &text) && loaded_) return;
  } else if (!readFallback_.empty()) {
    platform::ReadRegularFile(readFallback_, kMaxFile, &text);
  }
  stamp_ = now;
  loaded_ = true;
  Parse(text);
}

void IniStore::Parse(const std::string& text) {
  sections_.clear();
  sections_.push_back({"", {}});
  Section* current = &sections_[0];
  bool inBadSection = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t length = end - start;
    std::size_t next = end + 1;
    if (length > kMaxLine) {
      start = next;
      continue;
    }
    std::string line = text.substr(start, length);
    start = next;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t p = 0;
    while (p < line.size() && IsBlank(line[p])) ++p;
    if (p >= line.size() || line[p] == ';' || line[p] == '#') continue;

    if (line[p] == '[') {
      std::string name;
      std::size_t q = p + 1;
      bool ok = true;
      if (q < line.size() && line[q] == '"') {
        ok = Unquote(line, &q, &name);
        while (ok && q < line.size() && IsBlank(line[q])) ++q;
        ok = ok && q < line.size() && line[q] == ']' && OnlyBlanksFrom(line, q + 1);
      } else {
        std::size_t close = line.find(']', q);
        ok = close != std::string::npos && OnlyBlanksFrom(line, close + 1);
        if (ok) name = Trim(line.substr(q, close - q));
      }
      inBadSection = !ok;
      if (!ok) continue;
      current = nullptr;
      for (Section& s : sections_) {
        if (s.name == name) current = &s;
      }
      if (!current) {
        sections_.push_back({name, {}});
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
    std::string value;
    if (q < line.size() && line[q] == '"') {
      if (!Unquote(line, &q, &value) || !OnlyBlanksFrom(line, q)) continue;
    } else {
      value = Trim(line.substr(q));
    }
    bool seen = false;
    for (const Entry& e : current->entries) seen = seen || e.key == key;
    if (!seen) current->entries.push_back({std::move(key), std::move(value)});  // first one wins
  }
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
  Refresh();
  return Find(section, key) != nullptr;
}

std::string IniStore::GetString(const std::string& section, const std::string& key,
                                const std::string& def) {
  Refresh();
  const std::string* v = Find(section, key);
  return v ? *v : def;
}

int IniStore::GetInt(const std::string& section, const std::string& key, int def) {
  Refresh();
  const std::string* v = Find(section, key);
  int out = def;
  if (v && ParseInt(*v, &out)) return out;
  return def;
}

bool IniStore::SetInt(const std::string& section, const std::string& key, int value) {
  return SetString(section, key, std::to_string(value));
}

bool IniStore::SetString(const std::string& section, const std::string& key, const std::string& value) {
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
  if (batchDepth_ > 0) return true;  // written by EndBatch
  return Flush();
}

bool IniStore::EndBatch() {
  if (batchDepth_ > 0) --batchDepth_;
  if (batchDepth_ > 0 || !dirty_) return true;
  return Flush();
}

bool IniStore::Flush() {
  if (path_.empty()) return false;
  if (!WriteFile(Serialize())) return false;
  dirty_ = false;
  stamp_ = platform::StampOf(path_);
  return true;
}

void IniStore::Fail(const std::string& cause) {
  if (!reported_.insert(cause).second) return;  // each cause once
  if (log_) log_("INI file " + path_ + " not written (" + cause + "); the old file is kept");
}

bool IniStore::WriteFile(const std::string& text) {
  paths::MakeDirs(paths::DirName(path_));
  std::string failure = platform::ReplaceFileContents(path_, text);
  if (!failure.empty()) Fail(failure);
  return failure.empty();
}

}  // namespace zorva
