// Fuzzes the resource script parser with arbitrary bytes. Beyond "no crash,
// no sanitizer report" it checks what the parser promises: every block it
// keeps is well formed, every error names a line of the file, the result
// does not depend on anything but the text, and an error never spills past
// its block: a correct block appended to any text loads, and the blocks the
// text loaded on its own still load. The same text saved with CRLF or CR
// line ends and a byte-order mark loads exactly the same.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "../engine_gfx/script_dump.h"
#include "fuzz_check.h"
#include "resource_script.h"

namespace {

const char* const kFile = "fuzz.txt";

// Lines end with LF, CRLF or a lone CR.
int CountLines(const std::string& text) {
  int lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
  }
  return lines + (text.empty() || text.back() == '\n' || text.back() == '\r' ? 0 : 1);
}

std::string Replace(std::string s, char from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, 1, to);
  return s;
}

bool IsName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A value as the parser keeps it: one line, trimmed, no NUL, comment
// stripped ('#' and ';' never after a blank).
bool IsCleanValue(const std::string& v) {
  if (v.empty()) return false;
  if (v.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) return false;
  const std::string blanks = " \t\f\v";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if ((v[i] == '#' || v[i] == ';') && i > 0 && blanks.find(v[i - 1]) != std::string::npos) return false;
  }
  return blanks.find(v.front()) == std::string::npos && blanks.find(v.back()) == std::string::npos;
}

template <typename Map>
void CheckCommon(const ResourceScript& s, const Map& map, const char* kind, int lines) {
  for (const auto& [name, def] : map) {
    FUZZ_CHECK(name == def.name);
    FUZZ_CHECK(IsName(name));
    FUZZ_CHECK_MSG(def.line >= 1 && def.line <= lines, "%s %s on line %d of %d", kind, name.c_str(), def.line, lines);
    FUZZ_CHECK(s.Has(kind, name));
  }
}

void CheckScript(const ResourceScript& s, int lines) {
  CheckCommon(s, s.textures, "Texture", lines);
  CheckCommon(s, s.sprites, "Sprite", lines);
  CheckCommon(s, s.fonts, "Font", lines);
  CheckCommon(s, s.sounds, "Sound", lines);
  CheckCommon(s, s.streams, "Stream", lines);
  CheckCommon(s, s.particles, "Particle", lines);
  for (const auto& [name, t] : s.textures) FUZZ_CHECK(IsCleanValue(t.filename));
  for (const auto& [name, d] : s.sounds) FUZZ_CHECK(IsCleanValue(d.filename));
  for (const auto& [name, d] : s.streams) FUZZ_CHECK(IsCleanValue(d.filename));
  for (const auto& [name, f] : s.fonts) {
    FUZZ_CHECK(IsCleanValue(f.filename));
    FUZZ_CHECK(f.size > 0);
    FUZZ_CHECK(std::isfinite(f.tracking));
  }
  for (const auto& [name, sp] : s.sprites) {
    FUZZ_CHECK(IsCleanValue(sp.texture));
    for (float v : sp.rect) FUZZ_CHECK(std::isfinite(v));
    FUZZ_CHECK(std::isfinite(sp.hotX) && std::isfinite(sp.hotY));
  }
  for (const auto& [name, p] : s.particles) {
    FUZZ_CHECK(IsCleanValue(p.sprite));
    const hgeParticleSystemInfo& i = p.info;
    FUZZ_CHECK(i.nEmission >= 0);
    FUZZ_CHECK(i.sprite == nullptr);
    const float values[] = {i.fLifetime, i.fParticleLifeMin, i.fParticleLifeMax, i.fDirection, i.fSpread,
                            i.fSpeedMin, i.fSpeedMax, i.fGravityMin, i.fGravityMax, i.fRadialAccelMin,
                            i.fRadialAccelMax, i.fTangentialAccelMin, i.fTangentialAccelMax, i.fSizeStart,
                            i.fSizeEnd, i.fSizeVar, i.fSpinStart, i.fSpinEnd, i.fSpinVar, i.fColorVar,
                            i.fAlphaVar};
    for (float v : values) FUZZ_CHECK(std::isfinite(v));
    if (s.sprites.count(p.sprite) == 0) {
      bool noted = false;
      for (const std::string& e : s.errors) noted = noted || e.find("Particle " + name) != std::string::npos;
      // Past 200 errors the note may be among those only counted.
      FUZZ_CHECK_MSG(noted || s.errors.size() == 201, "particle %s with a missing sprite is not reported", name.c_str());
    }
  }
  // "fuzz.txt:LINE: expected ..." or "fuzz.txt:LINE: Kind "name" skipped:
  // expected ..." with LINE a line of the text; past 200 of them, one
  // "fuzz.txt:LINE: N more errors (lines LINE to M) not listed".
  FUZZ_CHECK(s.errors.size() <= 201);
  const std::string prefix = std::string(kFile) + ":";
  for (std::size_t n = 0; n < s.errors.size(); ++n) {
    const std::string& e = s.errors[n];
    FUZZ_CHECK(e.compare(0, prefix.size(), prefix) == 0);
    std::size_t i = prefix.size();
    long line = 0;
    while (i < e.size() && e[i] >= '0' && e[i] <= '9' && line < 100000000) line = line * 10 + (e[i++] - '0');
    FUZZ_CHECK_MSG(i > prefix.size() && i < e.size() && e[i] == ':', "%s", e.c_str());
    FUZZ_CHECK_MSG(line >= 1 && line <= lines, "%s (of %d lines)", e.c_str(), lines);
    const std::string what = e.substr(i + 2);
    if (n == 200) {
      FUZZ_CHECK_MSG(what.find(" more errors (lines " + std::to_string(line) + " to ") != std::string::npos &&
                         what.size() > 10 && what.compare(what.size() - 10, 10, "not listed") == 0,
                     "%s", e.c_str());
    } else {
      FUZZ_CHECK_MSG(what.compare(0, 9, "expected ") == 0 || what.find("\" skipped: expected ") != std::string::npos,
                     "%s", e.c_str());
    }
  }
}

// Name, line and kind of every block kept, as one comparable set.
std::set<std::string> Kept(const ResourceScript& s) {
  std::set<std::string> out;
  auto add = [&](const char* kind, const auto& map) {
    for (const auto& [name, def] : map) out.insert(std::string(kind) + " " + name + " @" + std::to_string(def.line));
  };
  add("Texture", s.textures);
  add("Sprite", s.sprites);
  add("Font", s.fonts);
  add("Sound", s.sounds);
  add("Stream", s.streams);
  add("Particle", s.particles);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int lines = CountLines(text);
  const ResourceScript first = ResourceScript::Parse(text, kFile);
  CheckScript(first, lines);

  const ResourceScript again = ResourceScript::Parse(text, kFile);
  FUZZ_CHECK(again.errors == first.errors);
  FUZZ_CHECK(scriptdump::Dump(again) == scriptdump::Dump(first));

  // Saved by another editor: CRLF or CR line ends, a byte-order mark.
  if (text.find('\r') == std::string::npos && text.compare(0, 3, "\xEF\xBB\xBF") != 0) {
    for (const std::string& other : {"\xEF\xBB\xBF" + Replace(text, '\n', "\r\n"), Replace(text, '\n', "\r")}) {
      const ResourceScript s = ResourceScript::Parse(other, kFile);
      FUZZ_CHECK_MSG(s.errors == first.errors, "other line ends changed the errors");
      FUZZ_CHECK_MSG(scriptdump::Dump(s) == scriptdump::Dump(first), "other line ends changed what loaded");
    }
  }

  // A correct block after the text: it loads, the text's blocks still load
  // and nothing else does.
  std::string probe = "Probe";
  while (first.textures.count(probe) != 0) probe += "_";
  const std::string appended = text + "\nTexture " + probe + " {\n filename = probe.png\n resgroup = 7\n}\n";
  const ResourceScript more = ResourceScript::Parse(appended, kFile);
  CheckScript(more, CountLines(appended));
  auto it = more.textures.find(probe);
  FUZZ_CHECK_MSG(it != more.textures.end(), "a correct block after the text did not load");
  FUZZ_CHECK(it->second.filename == "probe.png" && it->second.group == 7);
  std::set<std::string> expected = Kept(first);
  // The "\n" before the block is an empty line after a text ending in LF;
  // otherwise it ends the last line (or turns a CR at the end into a CRLF).
  const bool endsLine = text.empty() || text.back() == '\n';
  expected.insert("Texture " + probe + " @" + std::to_string(lines + (endsLine ? 2 : 1)));
  FUZZ_CHECK_MSG(Kept(more) == expected, "appending a correct block changed what loaded before it");
  return 0;
}
