// Parser of the resource script and the cache of parsed scripts.
#include "resource_script.h"

#include "font_atlas.h"
#include "platform.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

const char* const kKinds[] = {"Texture", "Sprite", "Font", "Sound", "Stream", "Particle"};

bool IsKind(const std::string& word) {
  for (const char* k : kKinds) {
    if (word == k) return true;
  }
  return false;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}

bool IsName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!(std::isalnum(c) || c == '_')) return false;
  }
  return true;
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// ---- values -------------------------------------------------------------

bool ParseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || end != s.c_str() + s.size() || v < -2147483647L || v > 2147483647L) return false;
  *out = int(v);
  return true;
}

bool ParseFloat(const std::string& s, float* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(s.c_str(), &end);
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Exactly n comma-separated numbers.
bool ParseFloats(const std::string& s, int n, float* out) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = s.find(',', start);
    parts.push_back(Trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (int(parts.size()) != n) return false;
  for (int i = 0; i < n; ++i) {
    if (!ParseFloat(parts[size_t(i)], &out[i])) return false;
  }
  return true;
}

bool ParseColor(std::string s, DWORD* out) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
  if (s.empty() || s.size() > 8) return false;
  DWORD v = 0;
  for (unsigned char c : s) {
    if (!std::isxdigit(c)) return false;
    v = (v << 4) | DWORD(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  *out = v;
  return true;
}

bool ParseBool(const std::string& s, bool* out) {
  if (s == "true") { *out = true; return true; }
  if (s == "false") { *out = false; return true; }
  return false;
}

// ---- blocks -------------------------------------------------------------

struct Field {
  std::string key, value;
  int line = 0;
};

struct Block {
  std::string kind, name;
  int line = 0;
  std::vector<Field> fields;
  bool bad = false;  // an error inside already decided to skip it
};

// One key of a kind: what its value must look like, and how to store it.
struct KeyRule {
  const char* expected;
  std::function<bool(const std::string&)> set;
};
using Rules = std::vector<std::pair<std::string, KeyRule>>;

KeyRule Text(std::string* dst, const char* expected) {
  return {expected, [dst](const std::string& v) { *dst = v; return !v.empty(); }};
}
KeyRule Int(int* dst) { return {"a whole number", [dst](const std::string& v) { return ParseInt(v, dst); }}; }
KeyRule Float(float* dst) { return {"a number", [dst](const std::string& v) { return ParseFloat(v, dst); }}; }
KeyRule Floats(float* dst, int n, const char* expected) {
  return {expected, [dst, n](const std::string& v) { return ParseFloats(v, n, dst); }};
}
KeyRule Color(DWORD* dst) {
  return {"a hex colour AARRGGBB", [dst](const std::string& v) { return ParseColor(v, dst); }};
}
KeyRule Bool(bool* dst) { return {"true or false", [dst](const std::string& v) { return ParseBool(v, dst); }}; }
KeyRule Blend(int* dst) {
  return {"alpha or additive", [dst](const std::string& v) {
            if (v == "alpha") *dst = BLEND_COLORMUL | BLEND_ALPHABLEND | BLEND_NOZWRITE;
            else if (v == "additive") *dst = BLEND_COLORMUL | BLEND_ALPHAADD | BLEND_NOZWRITE;
            else return false;
            return true;
          }};
}
KeyRule Group(int* dst) { return Int(dst); }
// A min, max pair stored in two fields.
KeyRule Range(float* lo, float* hi) {
  return {"two numbers: min, max", [lo, hi](const std::string& v) {
            float f[2];
            if (!ParseFloats(v, 2, f)) return false;
            *lo = f[0];
            *hi = f[1];
            return true;
          }};
}
// start, end, variation.
KeyRule Triple(float* a, float* b, float* c) {
  return {"three numbers: start, end, variation", [a, b, c](const std::string& v) {
            float f[3];
            if (!ParseFloats(v, 3, f)) return false;
            *a = f[0];
            *b = f[1];
            *c = f[2];
            return true;
          }};
}

class Parser {
 public:
  explicit Parser(ResourceScript* out) : script(out) {}

  void Error(int line, const std::string& what) {
    script->errors.push_back(script->file + ":" + std::to_string(line) + ": expected " + what);
  }

  // Applies the block's fields through the rules; false when any is wrong.
  bool Apply(const Block& b, const Rules& rules) {
    bool ok = true;
    for (const Field& f : b.fields) {
      const KeyRule* rule = nullptr;
      for (const auto& [key, r] : rules) {
        if (key == f.key) rule = &r;
      }
      if (rule == nullptr) {
        std::string keys;
        for (const auto& [key, r] : rules) keys += (keys.empty() ? "" : ", ") + key;
        Error(f.line, "a key of " + b.kind + " (" + keys + "), found '" + f.key + "'");
        ok = false;
      } else if (!rule->set(f.value)) {
        Error(f.line, std::string(rule->expected) + " for " + f.key + ", found '" + f.value + "'");
        ok = false;
      }
    }
    return ok;
  }

  bool Required(const Block& b, const std::string& value, const char* key) {
    if (!value.empty()) return true;
    Error(b.line, std::string(key) + " in " + b.kind + " " + b.name);
    return false;
  }

  template <typename Def>
  void Store(std::map<std::string, Def>& map, const Block& b, Def def) {
    def.name = b.name;
    def.line = b.line;
    map.emplace(b.name, std::move(def));
    stored = true;
  }

  void Finish(const Block& b) {
    if (b.bad) return;
    if (b.kind == "Texture") {
      ResourceScript::TextureDef d;
      if (Apply(b, {{"filename", Text(&d.filename, "a file name")}, {"resgroup", Group(&d.group)}}) &&
          Required(b, d.filename, "filename"))
        Store(script->textures, b, d);
    } else if (b.kind == "Sprite") {
      ResourceScript::SpriteDef d;
      float hot[2] = {0, 0};
      bool rectSeen = false;
      KeyRule rect = Floats(d.rect, 4, "four numbers: x, y, width, height");
      auto setRect = rect.set;
      rect.set = [setRect, &rectSeen](const std::string& v) { return rectSeen = setRect(v); };
      if (Apply(b, {{"texture", Text(&d.texture, "a texture name")},
                    {"rect", rect},
                    {"hotspot", Floats(hot, 2, "two numbers: x, y")},
                    {"color", Color(&d.color)},
                    {"blend", Blend(&d.blend)},
                    {"resgroup", Group(&d.group)}}) &&
          Required(b, d.texture, "texture")) {
        d.hasRect = rectSeen;
        d.hotX = hot[0];
        d.hotY = hot[1];
        Store(script->sprites, b, d);
      }
    } else if (b.kind == "Font") {
      ResourceScript::FontDef d;
      bool ok = Apply(b, {{"filename", Text(&d.filename, "a file name")},
                          {"size", Int(&d.size)},
                          {"color", Color(&d.color)},
                          {"tracking", Float(&d.tracking)},
                          {"resgroup", Group(&d.group)}});
      // Every glyph is rasterised at this size: an absurd one would take
      // gigabytes, so sizes are bounded.
      if (ok && (d.size <= 0 || d.size > hgeFontAtlas::kMaxPixelSize)) {
        Error(b.line, "a size of 1 to " + std::to_string(hgeFontAtlas::kMaxPixelSize) + " in Font " + b.name);
        ok = false;
      }
      if (ok && Required(b, d.filename, "filename")) Store(script->fonts, b, d);
    } else if (b.kind == "Sound" || b.kind == "Stream") {
      ResourceScript::SoundDef d;
      if (Apply(b, {{"filename", Text(&d.filename, "a file name")}, {"resgroup", Group(&d.group)}}) &&
          Required(b, d.filename, "filename"))
        Store(b.kind == "Sound" ? script->sounds : script->streams, b, d);
    } else if (b.kind == "Particle") {
      ResourceScript::ParticleDef d;
      hgeParticleSystemInfo& i = d.info;
      DWORD colStart = i.colColorStart.GetHWColor(), colEnd = i.colColorEnd.GetHWColor();
      if (Apply(b, {{"sprite", Text(&d.sprite, "a sprite name")},
                    {"emission", Int(&i.nEmission)},
                    {"lifetime", Float(&i.fLifetime)},
                    {"particlelife", Range(&i.fParticleLifeMin, &i.fParticleLifeMax)},
                    {"direction", Float(&i.fDirection)},
                    {"spread", Float(&i.fSpread)},
                    {"relative", Bool(&i.bRelative)},
                    {"speed", Range(&i.fSpeedMin, &i.fSpeedMax)},
                    {"gravity", Range(&i.fGravityMin, &i.fGravityMax)},
                    {"radialaccel", Range(&i.fRadialAccelMin, &i.fRadialAccelMax)},
                    {"tangentialaccel", Range(&i.fTangentialAccelMin, &i.fTangentialAccelMax)},
                    {"size", Triple(&i.fSizeStart, &i.fSizeEnd, &i.fSizeVar)},
                    {"spin", Triple(&i.fSpinStart, &i.fSpinEnd, &i.fSpinVar)},
                    {"colorstart", Color(&colStart)},
                    {"colorend", Color(&colEnd)},
                    {"colorvar", Float(&i.fColorVar)},
                    {"alphavar", Float(&i.fAlphaVar)},
                    {"blend", Blend(&i.blend)},
                    {"resgroup", Group(&d.group)}}) &&
          Required(b, d.sprite, "sprite")) {
        if (i.nEmission < 0) {
          Error(b.line, "an emission of 0 or more in Particle " + b.name);
          return;
        }
        i.colColorStart.SetHWColor(colStart);
        i.colColorEnd.SetHWColor(colEnd);
        Store(script->particles, b, d);
      }
    }
  }

  void Run(const std::string& text) {
    enum class State { Outside, WantBrace, Inside, Skipping } state = State::Outside;
    Block block;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;

    // A header line "Kind Name" or "Kind Name {": starts a block, or logs
    // why it cannot and skips to the block's end.
    auto header = [&](const std::string& line) {
      const std::vector<std::string> w = Words(line);
      block = Block{};
      block.line = lineNo;
      const bool brace = w.size() == 3 && w[2] == "{";
      if (!IsKind(w[0])) {
        Error(lineNo, "a resource kind (Texture, Sprite, Font, Sound, Stream, Particle), found '" + w[0] + "'");
        state = State::Skipping;
      } else if (w.size() < 2 || !IsName(w[1]) || (w.size() > 2 && !brace)) {
        Error(lineNo, "a name of letters, digits and _ after " + w[0]);
        state = State::Skipping;
      } else if (auto& names = seen[w[0]]; names.count(w[1]) != 0) {
        Error(lineNo, "a new " + w[0] + " name: " + w[1] + " is already defined on line " +
                          std::to_string(names[w[1]]));
        state = State::Skipping;
      } else {
        block.kind = w[0];
        block.name = w[1];
        state = brace ? State::Inside : State::WantBrace;
      }
    };
    auto isHeader = [](const std::string& line) {
      const std::vector<std::string> w = Words(line);
      return !w.empty() && IsKind(w[0]) && line.find('=') == std::string::npos;
    };
    auto close = [&]() {
      stored = false;
      Finish(block);
      // The name counts as taken only once a block of it loaded.
      if (stored) seen[block.kind][block.name] = block.line;
    };

    while (std::getline(in, raw)) {
      ++lineNo;
      const size_t comment = raw.find_first_of("#;");
      const std::string line = Trim(comment == std::string::npos ? raw : raw.substr(0, comment));
      if (line.empty()) continue;
      switch (state) {
        case State::Outside:
          if (line == "{" || line == "}") {
            Error(lineNo, "a block header 'Kind Name', found '" + line + "'");
            if (line == "{") state = State::Skipping;
          } else {
            header(line);
          }
          break;
        case State::WantBrace:
          if (line == "{") {
            state = State::Inside;
          } else {
            Error(lineNo, "'{' after " + block.kind + " " + block.name);
            if (isHeader(line)) header(line);
            else state = line == "}" ? State::Outside : State::Skipping;
          }
          break;
        case State::Inside:
          if (line == "}") {
            close();
            state = State::Outside;
          } else if (const size_t eq = line.find('='); eq != std::string::npos) {
            block.fields.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), lineNo});
          } else if (isHeader(line)) {
            Error(lineNo, "'}' to close " + block.kind + " " + block.name + " of line " + std::to_string(block.line));
            header(line);
          } else {
            Error(lineNo, "key = value, found '" + line + "'");
            block.bad = true;
          }
          break;
        case State::Skipping:
          if (line == "}") state = State::Outside;
          else if (isHeader(line)) header(line);
          break;
      }
    }
    if (state == State::Inside || state == State::WantBrace) {
      Error(lineNo, "'}' to close " + block.kind + " " + block.name + " of line " + std::to_string(block.line));
    }
  }

 private:
  ResourceScript* script;
  bool stored = false;  // the last Finish kept its block
  std::map<std::string, std::map<std::string, int>> seen;  // kind -> name -> line
};

}  // namespace

ResourceScript ResourceScript::Parse(const std::string& text, const std::string& file) {
  ResourceScript script;
  script.file = file;
  Parser(&script).Run(text);
  // A particle system without its sprite still loads (it draws nothing).
  for (const auto& [name, p] : script.particles) {
    if (script.sprites.count(p.sprite) == 0) {
      script.errors.push_back(file + ":" + std::to_string(p.line) + ": expected a Sprite of this script for " +
                              "Particle " + name + ", found '" + p.sprite + "' (the system draws nothing)");
    }
  }
  return script;
}

bool ResourceScript::Has(const std::string& kind, const std::string& name) const {
  if (kind == "Texture") return textures.count(name) != 0;
  if (kind == "Sprite") return sprites.count(name) != 0;
  if (kind == "Font") return fonts.count(name) != 0;
  if (kind == "Sound") return sounds.count(name) != 0;
  if (kind == "Stream") return streams.count(name) != 0;
  if (kind == "Particle") return particles.count(name) != 0;
  return false;
}

namespace zorva {

bool FileExists(const std::string& path) { return !path.empty() && platform::StampOf(path).regular; }

void LogOnce(HGE* hge, const std::string& line) {
  static std::set<std::string> logged;
  if (logged.insert(line).second) hge->System_Log(line);
}

std::shared_ptr<const ResourceScript> LoadScript(HGE* hge, const std::string& path) {
  struct Cached {
    std::shared_ptr<const ResourceScript> script;
    long long size = -1;
    long long mtimeNs = -1;
  };
  static std::map<std::string, Cached> cache;

  const platform::FileStamp stamp = platform::StampOf(path);
  if (path.empty() || !stamp.regular) {
    cache.erase(path);
    LogOnce(hge, "file not found: " + path);
    return nullptr;
  }
  const long long size = stamp.size;
  const long long mtimeNs = stamp.mtimeNs;
  if (auto it = cache.find(path); it != cache.end() && it->second.size == size && it->second.mtimeNs == mtimeNs) {
    return it->second.script;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LogOnce(hge, "cannot read resource script: " + path);
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto script = std::make_shared<const ResourceScript>(ResourceScript::Parse(text.str(), path));
  for (const std::string& e : script->errors) hge->System_Log(e);
  cache[path] = Cached{script, size, mtimeNs};
  return script;
}

}  // namespace zorva
