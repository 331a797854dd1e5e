// Fuzzes the INI store two ways with every input:
// - the input as a file of its own: reading it must not fail, and a rewrite
//   (a set of another key) must keep every value that could be read before;
// - the input as a list of (section, key, value) strings and integers: each
//   set must reach the file, and a fresh store on that file must give back
//   exactly what was set, byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "ini_store.h"

namespace {

std::string ScratchDir() {
  static const std::string dir = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::exists("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "zorva-fuzz-ini-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    static std::string keep = tmpl;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(keep, ignored);
    });
    return tmpl;
  }();
  return dir;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  FUZZ_CHECK(out.good());
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Section and key names that the text seems to hold, read naively; pairs
// that do not exist simply read as the default on both sides.
std::vector<std::pair<std::string, std::string>> Probes(const std::string& text) {
  std::vector<std::string> sections{""}, keys;
  std::size_t start = 0;
  while (start < text.size() && sections.size() + keys.size() < 64) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? text.size() : nl + 1;
    std::string t = Trim(line);
    if (!t.empty() && t.front() == '[') {
      std::size_t close = t.find(']');
      if (close != std::string::npos) sections.push_back(Trim(t.substr(1, close - 1)));
    } else if (std::size_t eq = t.find('='); eq != std::string::npos) {
      keys.push_back(Trim(t.substr(0, eq)));
    }
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& s : sections)
    for (const auto& k : keys) out.emplace_back(s, k);
  return out;
}

void FileAsInput(const std::string& text) {
  const std::string path = ScratchDir() + "/read.ini";
  WriteBytes(path, text);
  const auto probes = Probes(text);
  const std::string def = "\x01no value\x02";
  std::vector<std::string> before;
  {
    zorva::IniStore store(path);
    for (const auto& [s, k] : probes) {
      const bool has = store.Has(s, k);
      before.push_back(store.GetString(s, k, def));
      FUZZ_CHECK(has || before.back() == def);
      int parsed = 0;
      const bool isInt = has && zorva::IniStore::ParseInt(before.back(), &parsed);
      FUZZ_CHECK(store.GetInt(s, k, -77) == (isInt ? parsed : -77));
    }
    FUZZ_CHECK(store.SetString("zorva fuzz probe", "written", "yes"));
  }
  zorva::IniStore fresh(path);
  for (std::size_t i = 0; i < probes.size(); ++i) {
    if (probes[i].first == "zorva fuzz probe") continue;
    const std::string now = fresh.GetString(probes[i].first, probes[i].second, def);
    FUZZ_CHECK_MSG(now == before[i], "rewrite changed [%s] %s", probes[i].first.c_str(), probes[i].second.c_str());
  }
  FUZZ_CHECK(fresh.GetString("zorva fuzz probe", "written", def) == "yes");
}

// Length-prefixed strings and 4-byte integers taken from the input.
struct Reader {
  const std::uint8_t* p;
  std::size_t left;
  bool Empty() const { return left == 0; }
  std::string String() {
    if (left == 0) return {};
    std::size_t n = std::min<std::size_t>(*p, left - 1);
    std::string s(reinterpret_cast<const char*>(p + 1), n);
    p += n + 1;
    left -= n + 1;
    return s;
  }
  int Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && left > 0; ++i, ++p, --left) v = (v << 8) | *p;
    return static_cast<int>(v);
  }
};

void RoundTrip(const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchDir() + "/round.ini";
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::map<std::pair<std::string, std::string>, std::string> strings;
  std::map<std::pair<std::string, std::string>, int> ints;
  Reader in{data, size};
  {
    zorva::IniStore store(path);
    for (int n = 0; n < 12 && !in.Empty(); ++n) {
      const bool asInt = (n % 3) == 2;
      std::string section = in.String(), key = in.String();
      if (asInt) {
        const int value = in.Int();
        FUZZ_CHECK(store.SetInt(section, key, value));
        ints[{section, key}] = value;
        strings.erase({section, key});
      } else {
        std::string value = in.String();
        FUZZ_CHECK(store.SetString(section, key, value));
        strings[{section, key}] = value;
        ints.erase({section, key});
      }
    }
  }
  zorva::IniStore fresh(path);
  const std::string def = "\x01no value\x02";
  for (const auto& [where, value] : strings) {
    const std::string got = fresh.GetString(where.first, where.second, def);
    FUZZ_CHECK_MSG(got == value, "[%s] %s: read back %zu bytes, set %zu", where.first.c_str(), where.second.c_str(),
                   got.size(), value.size());
  }
  for (const auto& [where, value] : ints) {
    FUZZ_CHECK_MSG(fresh.GetInt(where.first, where.second, value ^ 1) == value, "[%s] %s: int %d",
                   where.first.c_str(), where.second.c_str(), value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FileAsInput(std::string(reinterpret_cast<const char*>(data), size));
  RoundTrip(data, size);
  return 0;
}
