// Fuzzes text drawing with hostile strings on the headless engine: every
// byte value, long lines, many line breaks, odd alignment values, through
// hgeFont::Render and through hgeFont::printf with fixed formats whose
// arguments come from the input (a format is never taken from the input).
// Checks: the text drawn is the text given (or the format's result), every
// quad is finite and on the font's atlas, no more quads than characters,
// and right alignment at the string's width matches left alignment at 0.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "hge.h"
#include "hge_headless.h"
#include "hgefont.h"

namespace {

HGE* g_hge = nullptr;
hgeFont* g_fonts[2] = {nullptr, nullptr};

std::vector<hgeHeadless::DrawCall> Draw(const std::function<void()>& draw) {
  g_hge->Gfx_BeginScene(0);
  draw();
  std::vector<hgeHeadless::DrawCall> calls = hgeHeadless::CurrentDraws();
  g_hge->Gfx_EndScene();
  return calls;
}

struct Split {
  std::vector<hgeHeadless::DrawCall> quads, texts;
};
Split SplitCalls(const std::vector<hgeHeadless::DrawCall>& calls) {
  Split s;
  for (const auto& c : calls) (c.kind == hgeHeadless::DrawCall::Text ? s.texts : s.quads).push_back(c);
  return s;
}

void CheckDrawn(const Split& s, const std::string& expectedText, std::size_t maxQuads) {
  FUZZ_CHECK(s.texts.size() == 1);
  FUZZ_CHECK_MSG(s.texts[0].text == expectedText, "drew %zu bytes instead of %zu", s.texts[0].text.size(),
                 expectedText.size());
  FUZZ_CHECK_MSG(s.quads.size() <= maxQuads, "%zu quads for %zu characters", s.quads.size(), maxQuads);
  for (const auto& q : s.quads) {
    FUZZ_CHECK(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.w) && std::isfinite(q.h));
    FUZZ_CHECK(q.w >= 0 && q.h >= 0);
    FUZZ_CHECK(q.tex != 0 && q.tex == s.quads[0].tex);
  }
}

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-3f * (1.0f + std::fabs(a) + std::fabs(b)); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static std::string writeDir = (std::filesystem::temp_directory_path() / "zorva-fuzz-font").string();
  std::filesystem::create_directories(writeDir);
  hgeHeadless::Options options;
  options.dataDir = ZORVA_BUILD_DIR;
  options.writeDir = writeDir;
  g_hge = hgeHeadless::Create(options);
  g_hge->System_SetState(HGE_USESOUND, false);
  if (!g_hge->System_Initiate()) {
    std::fprintf(stderr, "headless engine did not start\n");
    std::abort();
  }
  g_fonts[0] = new hgeFont("Info\\fonts\\kosmos.otf", 28);
  g_fonts[1] = new hgeFont("Info\\fonts\\eurostile.ttf", 20);
  for (hgeFont* f : g_fonts) {
    if (!f->IsValid()) {
      std::fprintf(stderr, "font files missing under %s/Info/fonts\n", ZORVA_BUILD_DIR);
      std::abort();
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  static const float kScales[] = {1.0f, 1.35f, 0.5f, 3.0f};
  static const float kTrackings[] = {0.0f, 1.0f, 1.2f, -4.0f};
  hgeFont& font = *g_fonts[data[0] & 1];
  font.SetScale(kScales[(data[0] >> 1) & 3]);
  font.SetTracking(kTrackings[(data[0] >> 3) & 3]);
  font.SetColor(0xFF000000u | data[1]);
  const int align = static_cast<std::int8_t>(data[2]);  // any value, negative ones too
  const int number = static_cast<std::int32_t>(std::uint32_t(data[3]) * 0x01010101u) ^ static_cast<int>(size);
  const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string text(bytes.c_str());  // as a C string: up to the first NUL

  // Literal text: drawn as given.
  Split literal = SplitCalls(Draw([&] { font.Render(13.5f, 250.0f, align, bytes.c_str()); }));
  CheckDrawn(literal, text, text.size());

  const float width = font.GetStringWidth(bytes.c_str());
  FUZZ_CHECK(std::isfinite(width));
  if (font.GetTracking() >= 0.0f) FUZZ_CHECK(width >= 0.0f);

  // One line: right-aligned at its width it lies where left-aligned at 0
  // does. (With negative tracking a line can be narrower than nothing, and
  // the width reported is 0, so only tracking >= 0 is compared.)
  if (text.find('\n') == std::string::npos && font.GetTracking() >= 0.0f) {
    Split left = SplitCalls(Draw([&] { font.Render(0.0f, 0.0f, HGETEXT_LEFT, text.c_str()); }));
    Split right = SplitCalls(Draw([&] { font.Render(width, 0.0f, HGETEXT_RIGHT, text.c_str()); }));
    FUZZ_CHECK(left.quads.size() == right.quads.size());
    for (std::size_t i = 0; i < left.quads.size(); ++i) {
      FUZZ_CHECK_MSG(Near(left.quads[i].x, right.quads[i].x) && Near(left.quads[i].y, right.quads[i].y),
                     "glyph %zu: left at %g, right-aligned at %g", i, left.quads[i].x, right.quads[i].x);
    }
  }

  // printf: formats from code, arguments from the input.
  Split asString = SplitCalls(Draw([&] { font.printf(400.0f, 300.0f, align, "%s", text.c_str()); }));
  CheckDrawn(asString, text, text.size());
  FUZZ_CHECK(asString.quads.size() == literal.quads.size());

  Split score = SplitCalls(Draw([&] { font.printf(420.0f, 250.0f, HGETEXT_LEFT, "%.1i", number); }));
  CheckDrawn(score, std::to_string(number), 11);

  char expected[64];
  std::snprintf(expected, sizeof expected, "%-6.3s|%5d", text.c_str(), number);
  Split mixed = SplitCalls(Draw([&] { font.printf(0.0f, 0.0f, align, "%-6.3s|%5d", text.c_str(), number); }));
  CheckDrawn(mixed, expected, std::strlen(expected));

  // A long result: the text repeated, with a number after it.
  std::string repeated;
  for (int i = 0; i < 8; ++i) repeated += text;
  Split longer = SplitCalls(Draw([&] { font.printf(0.0f, 0.0f, align, "%s%s=%d", repeated.c_str(), text.c_str(), number); }));
  CheckDrawn(longer, repeated + text + "=" + std::to_string(number), repeated.size() + text.size() + 12);
  return 0;
}
