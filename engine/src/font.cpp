// hgeFont: text drawn glyph by glyph from a shared atlas.
#include "hgefont.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "font_atlas.h"
#include "resource_script.h"
#include "text_trace.h"

namespace zorva {
namespace {
// The pointer is stored, not owned: Render calls it whenever it is set, so an observer has to be
// unset with null before it is destroyed.
TextObserver* g_textObserver = nullptr;
}  // namespace

void SetTextObserver(TextObserver* observer) { g_textObserver = observer; }
}  // namespace zorva

// The engine reference is taken before either early return, so the destructor's Release has its
// match even when no atlas was loaded. A font left without an atlas can still be called: its
// widths and height are 0 and it draws nothing.
hgeFont::hgeFont(const char* filename, int pixelSize) : hge(hgeCreate(HGE_VERSION)) {
  if (filename == nullptr || *filename == '\0') {
    hge->System_Log("font: no file name given");
    return;
  }
  const std::string path = hge->Resource_MakePath(filename);
  if (!zorva::FileExists(path)) {
    zorva::LogOnce(hge, "file not found: " + path);
    return;
  }
  atlas = hgeFontAtlas::Get(hge, path, pixelSize);
}

hgeFont::~hgeFont() {
  atlas.reset();  // frees the atlas texture (if last) while the engine still lives
  hge->Release();
}

bool hgeFont::IsValid() const { return atlas != nullptr; }

void hgeFont::SetColor(DWORD col) { dwCol = col; }
void hgeFont::SetZ(float z) { fZ = z; }
void hgeFont::SetBlendMode(int blend) { nBlend = blend; }

float hgeFont::GetHeight() const { return atlas ? atlas->LineHeight() : 0.0f; }

namespace {

// Width of the characters [begin, end) of one line: the advances of the
// characters the font has, plus the tracking between them.
float LineWidth(const hgeFontAtlas& atlas, const char* begin, const char* end, float scale,
                float tracking) {
  float width = 0.0f;
  int drawn = 0;
  for (const char* p = begin; p != end; ++p) {
    const hgeFontAtlas::Glyph& g = atlas.GetGlyph(static_cast<unsigned char>(*p));
    if (!g.present) continue;
    // Tracking goes between drawn characters, not after the last. Three glyphs of advance 10 with
    // tracking 2 at scale 1 give 10 + 2 + 10 + 2 + 10 = 34. Render moves its pen by the same rule;
    // change both together or aligned text shifts.
    if (drawn++ > 0) width += tracking * scale;
    width += g.advance * scale;
  }
  return width;
}

// Stops at the newline or at the terminating zero, so callers test *end to learn whether another
// line follows.
const char* LineEnd(const char* p) {
  const char* nl = std::strchr(p, '\n');
  return nl != nullptr ? nl : p + std::strlen(p);
}

}  // namespace

float hgeFont::GetStringWidth(const char* text) const {
  if (!atlas || text == nullptr) return 0.0f;
  float widest = 0.0f;
  for (const char* line = text;;) {
    const char* end = LineEnd(line);
    widest = std::max(widest, LineWidth(*atlas, line, end, fScale, fTracking));
    if (*end == '\0') break;
    line = end + 1;
  }
  return widest;
}

void hgeFont::Render(float x, float y, int align, const char* text) {
  if (text == nullptr) text = "";
  // The observer is told before the atlas checks, so it hears of text even when nothing can be
  // drawn; null text reaches it as an empty string.
  if (zorva::g_textObserver) zorva::g_textObserver->OnText(x, y, align, text, dwCol, fScale);
  if (!atlas) return;
  const HTEXTURE tex = atlas->Texture();
  // The atlas makes its texture on first request and may fail; nothing is remembered here, so the
  // next call asks again.
  if (tex == 0) return;

  hgeQuad quad;
  quad.tex = tex;
  quad.blend = nBlend;
  for (hgeVertex& v : quad.v) {
    v.col = dwCol;
    v.z = fZ;
  }
  const float atlasW = float(atlas->Width());
  const float atlasH = float(atlas->Height());
  const float lineStep = atlas->LineHeight() * fScale * fSpacing;

  float lineY = y;
  for (const char* line = text;;) {
    const char* end = LineEnd(line);
    float penX = x;
    switch (align & HGETEXT_HORZMASK) {
      case HGETEXT_RIGHT: penX -= LineWidth(*atlas, line, end, fScale, fTracking); break;
      case HGETEXT_CENTER: penX -= LineWidth(*atlas, line, end, fScale, fTracking) / 2.0f; break;
      default: break;
    }
    int drawn = 0;
    for (const char* p = line; p != end; ++p) {
      const hgeFontAtlas::Glyph& g = atlas->GetGlyph(static_cast<unsigned char>(*p));
      if (!g.present) continue;
      if (drawn++ > 0) penX += fTracking * fScale;
      if (g.w > 0.0f) {
        const float x1 = penX + g.ox * fScale;
        const float y1 = lineY + g.oy * fScale;
        const float x2 = x1 + g.w * fScale;
        const float y2 = y1 + g.h * fScale;
        // Atlas positions are in pixels and texture coordinates run from 0 to 1: pixel 128 of a
        // 512 wide atlas becomes 0.25.
        const float u1 = g.u / atlasW, v1 = g.v / atlasH;
        const float u2 = (g.u + g.w) / atlasW, v2 = (g.v + g.h) / atlasH;
        quad.v[0].x = x1; quad.v[0].y = y1; quad.v[0].tx = u1; quad.v[0].ty = v1;
        quad.v[1].x = x2; quad.v[1].y = y1; quad.v[1].tx = u2; quad.v[1].ty = v1;
        quad.v[2].x = x2; quad.v[2].y = y2; quad.v[2].tx = u2; quad.v[2].ty = v2;
        quad.v[3].x = x1; quad.v[3].y = y2; quad.v[3].tx = u1; quad.v[3].ty = v2;
        hge->Gfx_RenderQuad(&quad);
      }
      penX += g.advance * fScale;
    }
    if (*end == '\0') break;
    line = end + 1;
    lineY += lineStep;
  }
}

void hgeFont::printf(float x, float y, int align, const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // This pass only measures. It uses up args, so the second pass reads from its own copy, and the
  // length leaves out the terminating zero, hence the extra byte in the buffer.
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  std::vector<char> buffer(size_t(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, again);
  va_end(again);
  Render(x, y, align, buffer.data());
}
