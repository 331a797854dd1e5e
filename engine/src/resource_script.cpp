// Parser of the resource script and the cache of parsed scripts.
#include "resource_script.h"

#include "font_atlas.h"
#include "platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string_view>

namespace {

// The spelling is case-sensitive and shared: Build and Has compare against these same words, and
// Header writes the list out by hand in its message, so a new kind has to be added in all of those
// places.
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

// The unsigned char loop variable matters: std::isalnum is undefined for negative values, which a
// plain char can hold for bytes above 0x7F.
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
  // Without this test an empty value would pass as 0: strtol would stop at the start of the
  // string, which is also its end.
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  // The end check refuses trailing text such as "12px". The range is tested on the long, before
  // narrowing to int, and is symmetric, so -2147483648 is refused. On failure *out keeps its old
  // value.
  if (errno != 0 || end != s.c_str() + s.size() || v < -2147483647L || v > 2147483647L) return false;
  *out = int(v);
  return true;
}

bool ParseFloat(const std::string& s, float* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(s.c_str(), &end);
  // strtof also reads "inf" and "nan", so the finite check is what keeps them out of the
  // definitions.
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
    // For "10, 20" the first comma is at 2 and gives "10"; start becomes 3 and the rest, " 20", is
    // trimmed to "20". Empty parts are kept, so "1,,2" counts as three and then fails on the
    // middle one.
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

// Taken by value because the optional 0x prefix is cut off the copy. Fewer than eight digits are
// accepted and fill from the right, so "FF" becomes 0x000000FF, with an alpha of zero.
bool ParseColor(std::string s, DWORD* out) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
  if (s.empty() || s.size() > 8) return false;
  DWORD v = 0;
  for (unsigned char c : s) {
    if (!std::isxdigit(c)) return false;
    // Each digit shifts the earlier ones up by four bits: after "F" v is 0xF, and "A" makes it
    // 0xFA. The limit of eight digits keeps the shift from pushing out bits that were read.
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

// Header resets the block before it judges a header, so kind and name are filled in only for a
// header that was accepted. Fields are collected as plain text and are not interpreted until the
// closing brace.
struct Block {
  std::string kind, name;
  int line = 0;
  std::vector<Field> fields;
  bool bad = false;  // an error inside already decided to skip it
};

// One key of a kind: what its value must look like, and how to store it.
struct KeyRule {
  // This text is placed in "expected ... for key, found ...", so it has to read as a noun phrase.
  // The set function writes through a pointer captured when the rule was made; the rule must not
  // outlive the definition it fills.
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
  // Both numbers are parsed into a local array first, so a bad second number leaves both fields as
  // they were.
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

// The text shown for a value or name in a message: control bytes and a
// stray byte-order mark written out, long texts cut.
std::string Escape(const std::string& s) {
  // The limit counts bytes of the input. The text shown can be longer, since one control byte is
  // written as four characters.
  constexpr size_t kShown = 60;
  std::string out;
  for (size_t i = 0; i < s.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // compare clips the range at the end of the string, so looking at three bytes near the end is
    // well defined. Skipping two here plus the loop's own step passes over the whole mark.
    if (s.compare(i, 3, "\xEF\xBB\xBF") == 0) {
      out += "\\uFEFF";
      i += 2;
    } else if (c < 0x20 || c == 0x7F) {
      const char* hex = "0123456789ABCDEF";
      // Each half of the byte picks one digit: 0x1B gives c >> 4 = 1 and c & 15 = 11, shown as
      // \x1B.
      out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    } else {
      out += char(c);
    }
  }
  if (s.size() > kShown) out += "...";
  return out;
}
std::string Quote(const std::string& s) { return "'" + Escape(s) + "'"; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The line without its comment: '#' or ';' at the start of the line or
// after a blank. Inside a word either is part of the value (Info\#1.png).
std::string StripComment(const std::string& line) {
  // A blank has to stand before the mark: "size=12 # big" is cut to "size=12 ", while "a#1" stays
  // whole. There is no quoting, so a value cannot contain a blank followed by one of these marks.
  for (size_t i = 0; i < line.size(); ++i) {
    if ((line[i] == '#' || line[i] == ';') && (i == 0 || IsBlank(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

// A line-driven state machine. Run cuts the text into lines, Line cuts a line into braces and
// pieces, and Brace and Piece act on them according to the state. Fields pile up in the current
// block until its closing brace builds and stores it. One Parser serves one text, and Finish comes
// after Run.
class Parser {
 public:
  // More errors than this from one file are counted, not listed.
  static constexpr size_t kMaxListed = 200;

  explicit Parser(ResourceScript* out) : script(out) {}

  void Run(const std::string& all) {
    std::string_view text(all);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
    // Lines end with LF, CRLF or a lone CR.
    int lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
      const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
      // The number goes up for blank lines and comments too, so messages match what an editor
      // shows.
      Line(std::string(text.substr(pos, end - pos)), ++lineNo);
      // For "a\r\nb" end is 1 and the next line starts at 3; a lone CR or LF moves on by one.
      // After a last line without a line end, pos passes the size and the loop stops.
      pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    // A block still open at the end of the text is reported and dropped, since only a closing
    // brace builds it. In the Skipping state the error has already been logged.
    if (state == State::Inside) Unclosed(lineNo);
    if (state == State::WantBrace) Skip(block, lineNo, "'{'");
  }

  // Notes on blocks kept with a dangling reference, and the count of the
  // errors not listed.
  void Finish() {
    // A particle system without its sprite still loads (it draws nothing).
    for (const auto& [name, p] : script->particles) {
      // Checked after the whole text is read, because a Sprite may stand below the Particle that
      // uses it.
      if (script->sprites.count(p.sprite) == 0) {
        Report(p.line, "expected a Sprite of this script for Particle " + name + ", found " + Quote(p.sprite) +
                           " (the system draws nothing)");
      }
    }
    if (unlisted > 0) {
      // Pushed directly, since Report would merely count it once the list is full. The list can
      // therefore hold one entry more than kMaxListed.
      script->errors.push_back(script->file + ":" + std::to_string(firstUnlisted) + ": " +
                               std::to_string(unlisted) + " more errors (lines " + std::to_string(firstUnlisted) +
                               " to " + std::to_string(lastUnlisted) + ") not listed");
    }
  }

 private:
  enum class State { Outside, WantBrace, Inside, Skipping };

  void Report(int line, const std::string& what) {
    if (script->errors.size() < kMaxListed) {
      script->errors.push_back(script->file + ":" + std::to_string(line) + ": " + what);
      return;
    }
    // The first unlisted error sets both ends; otherwise min would keep the initial 0. Errors do
    // not arrive in line order, as a missing key is reported at the block's header line after its
    // fields were checked, so both ends are then tracked by min and max.
    if (unlisted++ == 0) firstUnlisted = lastUnlisted = line;
    firstUnlisted = std::min(firstUnlisted, line);
    lastUnlisted = std::max(lastUnlisted, line);
  }
  // An error that is not about one block (a stray brace or text).
  void Error(int line, const std::string& what) { Report(line, "expected " + what); }
  // An error that drops the block Kind "name".
  void Skip(int line, const std::string& kind, const std::string& name, const std::string& what) {
    // This only logs. The caller has to drop the block itself, by setting block.bad, changing the
    // state or not calling Store.
    Report(line, Escape(kind) + " \"" + Escape(name) + "\" skipped: expected " + what);
  }
  void Skip(const Block& b, int line, const std::string& what) { Skip(line, b.kind, b.name, what); }

  // Applies the block's fields through the rules; false when any is wrong.
  bool Apply(const Block& b, const Rules& rules) {
    bool ok = true;
    // The loop goes on after an error, so one pass reports every wrong field of the block. When a
    // key is repeated, the later value overwrites the earlier one.
    for (const Field& f : b.fields) {
      const KeyRule* rule = nullptr;
      for (const auto& [key, r] : rules) {
        if (key == f.key) rule = &r;
      }
      if (rule == nullptr) {
        std::string keys;
        for (const auto& [key, r] : rules) keys += (keys.empty() ? "" : ", ") + key;
        Skip(b, f.line, "a key of " + b.kind + " (" + keys + "), found " + Quote(f.key));
        ok = false;
      } else if (f.value.find('\0') != std::string::npos) {
        // A file or sprite name would be read only up to the NUL.
        Skip(b, f.line, "a value without NUL bytes for " + f.key + ", found " + Quote(f.value));
        ok = false;
      } else if (!rule->set(f.value)) {
        Skip(b, f.line, std::string(rule->expected) + " for " + f.key + ", found " + Quote(f.value));
        ok = false;
      }
    }
    return ok;
  }

  bool Required(const Block& b, const std::string& value, const char* key) {
    // Text refuses an empty value, so after a successful Apply an empty string means that the key
    // was not written at all. The message therefore points at the header line.
    if (!value.empty()) return true;
    Skip(b, b.line, std::string("the key ") + key);
    return false;
  }

  template <typename Def>
  void Store(std::map<std::string, Def>& map, const Block& b, Def def) {
    def.name = b.name;
    def.line = b.line;
    // emplace would keep an existing entry, but Header has already refused names that were stored
    // before, so each name arrives here once per kind.
    map.emplace(b.name, std::move(def));
    stored = true;
  }

  // Each branch fills a local definition through rules that point into it, and stores it only when
  // all checks pass. A failed block thus leaves nothing behind in the script, and keys that are
  // not given keep the definition's defaults.
  void Build(const Block& b) {
    if (b.bad) return;
    if (b.kind == "Texture") {
      ResourceScript::TextureDef d;
      if (Apply(b, {{"filename", Text(&d.filename, "a file name")}, {"resgroup", Group(&d.group)}}) &&
          Required(b, d.filename, "filename"))
        Store(script->textures, b, d);
    } else if (b.kind == "Sprite") {
      ResourceScript::SpriteDef d;
      // The rule needs two floats next to each other, so the pair is read here and copied to hotX
      // and hotY afterwards.
      float hot[2] = {0, 0};
      bool rectSeen = false;
      KeyRule rect = Floats(d.rect, 4, "four numbers: x, y, width, height");
      auto setRect = rect.set;
      // The original setter is copied first, because a lambda that called rect.set would call
      // itself. The flag records that a rect was given whatever its numbers, so the resource
      // manager can tell a rect of zeros from none and use the texture's full size only for the
      // latter.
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
        Skip(b, b.line, "a size of 1 to " + std::to_string(hgeFontAtlas::kMaxPixelSize));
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
      // The colours are parsed as DWORDs and converted back below. Starting from the values
      // already in the info means that a missing key writes its default back unchanged.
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
        if (i.nEmission < 0 || i.nEmission > ResourceScript::kMaxEmission) {
          Skip(b, b.line, "an emission of 0 to " + std::to_string(ResourceScript::kMaxEmission) +
                              " particles per second");
          return;
        }
        i.colColorStart.SetHWColor(colStart);
        i.colColorEnd.SetHWColor(colEnd);
        Store(script->particles, b, d);
      }
    }
  }

  // One line, without its comment: [}] [Kind Name] [{] [key = value ...] [}].
  void Line(const std::string& raw, int lineNo) {
    // The comment goes first, so that braces inside it are not acted on.
    std::string line = Trim(StripComment(raw));
    size_t first = 0;
    for (; first < line.size() && (line[first] == '{' || line[first] == '}');
         first = std::min(line.find_first_not_of(" \t\f\v", first + 1), line.size())) {
      // Leading braces are handled one at a time, so "} Sprite a {" closes the previous block
      // before the new header is read. A line of braces alone is used up here.
      Brace(line[first], lineNo);
    }
    line.erase(0, first);
    if (line.empty()) return;
    // The closing brace is taken off now but acted on last, after the fields before it. "Sprite a
    // { texture=t }" becomes the piece "Sprite a", an opening brace, the piece "texture=t" and a
    // closing brace.
    const bool closes = line.back() == '}';
    if (closes) line = Trim(line.substr(0, line.size() - 1));
    // An opening brace before any '=' ends the header.
    if (const size_t open = line.find('{'); open < line.find('=')) {
      // With no '=' on the line the search gives npos, so any '{' ends the header. A '{' after the
      // first '=' belongs to a value and does not get here.
      Piece(Trim(line.substr(0, open)), lineNo);
      Brace('{', lineNo);
      if (const std::string rest = Trim(line.substr(open + 1)); !rest.empty()) Piece(rest, lineNo);
    } else if (!line.empty()) {
      Piece(line, lineNo);
    }
    if (closes) Brace('}', lineNo);
  }

  void Brace(char brace, int lineNo) {
    const bool open = brace == '{';
    switch (state) {
      case State::Outside:
        Error(lineNo, std::string("a block header 'Kind Name', found '") + brace + "'");
        // The unknown block's contents are passed over up to its '}', which avoids one error for
        // each line in it.
        if (open) state = State::Skipping;
        break;
      case State::WantBrace:
        if (open) {
          state = State::Inside;
        } else {
          Skip(block, lineNo, "'{'");
          state = State::Outside;
        }
        break;
      case State::Inside:
        if (open) {
          Skip(block, lineNo, "key = value, found '{'");
          // The state stays Inside and nesting is not counted: the next '}' ends the whole block,
          // and Build then drops it.
          block.bad = true;
        } else {
          Close();
          state = State::Outside;
        }
        break;
      case State::Skipping:
        if (!open) state = State::Outside;
        break;
    }
  }

  // A header or fields: what it means depends on where it stands.
  void Piece(const std::string& text, int lineNo) {
    const bool header = IsHeader(text);
    switch (state) {
      case State::Outside:
        Header(text, lineNo);
        break;
      case State::WantBrace:
        Skip(block, lineNo, "'{', found " + Quote(text));
        // A header is where parsing picks up again: if the previous one never got its brace, that
        // one is lost but this block is still read.
        if (header) Header(text, lineNo);
        else state = State::Skipping;
        break;
      case State::Inside:
        if (text.find('=') != std::string::npos) {
          Fields(text, lineNo);
        } else if (header) {
          // A header inside a block means that its '}' was forgotten. The open block is never
          // built, so its name stays free for a later one.
          Unclosed(lineNo);
          Header(text, lineNo);
        } else {
          Skip(block, lineNo, "key = value, found " + Quote(text));
          block.bad = true;
        }
        break;
      case State::Skipping:
        if (header) Header(text, lineNo);
        break;
    }
  }

  static bool IsHeader(const std::string& text) {
    const std::vector<std::string> w = Words(text);
    // The '=' test keeps a line such as "Font = x" a field, even though it begins with a kind.
    return !w.empty() && IsKind(w[0]) && text.find('=') == std::string::npos;
  }

  // "Kind Name": starts a block, or logs why it cannot and skips to the
  // block's end.
  void Header(const std::string& text, int lineNo) {
    // Line passes on no empty piece, so there is at least one word and w[0] exists.
    const std::vector<std::string> w = Words(text);
    block = Block{};
    block.line = lineNo;
    // Skipping is the default for every refusal below; only the last branch, with a valid and new
    // name, replaces it.
    state = State::Skipping;
    if (!IsKind(w[0])) {
      if (w.size() == 2) {
        Skip(lineNo, w[0], w[1], "a resource kind (Texture, Sprite, Font, Sound, Stream, Particle), found " +
                                     Quote(w[0]));
      } else {
        Error(lineNo, "a block header 'Kind Name', found " + Quote(text));
      }
    } else if (w.size() == 1) {
      Error(lineNo, "a name of letters, digits and _ after " + w[0]);
    } else if (const std::string name = Trim(text.substr(w[0].size())); w.size() > 2 || !IsName(name)) {
      // The name is everything after the kind, so "Sprite my hero" is reported with "my hero" and
      // not just its first word.
      Skip(lineNo, w[0], name, "a name of letters, digits and _");
    } else if (auto& names = seen[w[0]]; names.count(name) != 0) {
      // Names are taken per kind: a Texture and a Sprite may share one.
      Skip(lineNo, w[0], name, "a new " + w[0] + " name: " + name + " is already defined on line " +
                                   std::to_string(names[name]));
    } else {
      block.kind = w[0];
      block.name = name;
      state = State::WantBrace;
    }
  }

  // One or more "key = value" on a line. A key is a word right after the
  // line's start or a blank, followed by '='; its value runs to the next key.
  void Fields(const std::string& text, int lineNo) {
    std::vector<std::pair<size_t, size_t>> keys;  // start of the key, its '='
    // For "x=1 y = 2" the '=' at 1 gives the key at 0, and the '=' at 6 steps back over the blank
    // to the key at 4. The first value is then the text from 2 up to 4, trimmed to "1", and the
    // second is "2".
    for (size_t eq = text.find('='); eq != std::string::npos; eq = text.find('=', eq + 1)) {
      size_t start = eq;
      while (start > 0 && IsBlank(text[start - 1])) --start;
      const size_t wordEnd = start;
      while (start > 0 && IsNameChar(text[start - 1])) --start;
      // An '=' without a separate word before it stays in the value: in "file=a-b=c" the "b"
      // follows a '-', so the value is "a-b=c".
      if (start < wordEnd && (start == 0 || IsBlank(text[start - 1]))) keys.emplace_back(start, eq);
    }
    // Text before the first key is refused, not silently dropped, and none of the line's fields
    // are kept.
    if (keys.empty() || keys[0].first != 0) {
      Skip(block, lineNo, "key = value, found " + Quote(text));
      block.bad = true;
      return;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
      const size_t valueEnd = k + 1 < keys.size() ? keys[k + 1].first : text.size();
      block.fields.push_back({Trim(text.substr(keys[k].first, keys[k].second - keys[k].first)),
                              Trim(text.substr(keys[k].second + 1, valueEnd - keys[k].second - 1)), lineNo});
    }
  }

  void Unclosed(int lineNo) {
    Skip(block, lineNo, "'}' to close it (opened on line " + std::to_string(block.line) + ")");
  }

  void Close() {
    // Reset before each Build, which has several ways to return without storing; a leftover true
    // would mark a failed block's name as taken.
    stored = false;
    Build(block);
    // The name counts as taken only once a block of it loaded.
    if (stored) seen[block.kind][block.name] = block.line;
  }

  ResourceScript* script;
  State state = State::Outside;
  Block block;
  bool stored = false;  // the last Build kept its block
  std::map<std::string, std::map<std::string, int>> seen;  // kind -> name -> line
  // The two line numbers mean something only while unlisted is above zero.
  int unlisted = 0, firstUnlisted = 0, lastUnlisted = 0;
};

}  // namespace

// Does no file access: the file name is used just as the prefix of messages. A script with errors
// is still returned, with its good blocks stored and the messages in errors.
ResourceScript ResourceScript::Parse(const std::string& text, const std::string& file) {
  ResourceScript script;
  script.file = file;
  Parser parser(&script);
  parser.Run(text);
  parser.Finish();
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
  // Shared by all callers for the life of the process. The full text is the key, so the same
  // problem at another path or line is logged separately.
  static std::set<std::string> logged;
  if (logged.insert(line).second) hge->System_Log(line);
}

// Managers share one immutable parsed script per path. When the file changes, the cache entry is
// replaced, but a manager still holding the old script keeps it alive through its shared_ptr.
std::shared_ptr<const ResourceScript> LoadScript(HGE* hge, const std::string& path) {
  struct Cached {
    std::shared_ptr<const ResourceScript> script;
    long long size = -1;
    long long mtimeNs = -1;
  };
  static std::map<std::string, Cached> cache;

  // The stamp is taken before the file is read. If the file changes in between, the older stamp is
  // stored and the next call sees a difference and parses again.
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
  // Binary mode leaves line ends and a byte-order mark as they are in the file; Run deals with
  // both.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LogOnce(hge, "cannot read resource script: " + path);
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto script = std::make_shared<const ResourceScript>(ResourceScript::Parse(text.str(), path));
  // Logged on each real parse and not through LogOnce, so errors still present after an edit show
  // up again, while a cache hit logs nothing.
  for (const std::string& e : script->errors) hge->System_Log(e);
  cache[path] = Cached{script, size, mtimeNs};
  return script;
}

}  // namespace zorva
