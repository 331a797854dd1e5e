// Rasterises a font file with SDL_ttf into one texture of white glyphs whose
// alpha is the coverage; the vertex colour tints them when drawn.
#include "font_atlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// TTF_Init / TTF_Quit around every use, counted so nested uses share one.
int ttfUsers = 0;

class TtfScope {
 public:
  TtfScope() : ok(ttfUsers > 0 || TTF_Init() == 0) {
    if (ok) ++ttfUsers;
  }
  ~TtfScope() {
    if (ok && --ttfUsers == 0) TTF_Quit();
  }
  TtfScope(const TtfScope&) = delete;
  TtfScope& operator=(const TtfScope&) = delete;
  bool ok;
};

using AtlasKey = std::tuple<const HGE*, std::string, int>;
std::map<AtlasKey, std::weak_ptr<hgeFontAtlas>>& Cache() {
  static std::map<AtlasKey, std::weak_ptr<hgeFontAtlas>> cache;
  return cache;
}

constexpr int kAtlasWidth = 512;  // wider only for a glyph that needs it
constexpr int kPadding = 1;
// A glyph larger than this either way is left out: no real font's Latin-1
// glyph comes near it at the largest size (16 em), and a crafted one could
// otherwise ask for gigabytes.
constexpr int kMaxGlyphSide = 4096;
// Nor may all the glyphs together take more than this (256 MB); a real font
// at the largest size takes a small part of it.
constexpr long long kMaxAtlasPixels = 64LL << 20;

bool InAtlas(int c) { return (c >= 32 && c <= 126) || (c >= 160 && c <= 255); }

// One rasterised glyph before packing: its cropped pixels.
struct Bitmap {
  int c = 0;
  int w = 0, h = 0;
  std::vector<DWORD> pixels;
};

}  // namespace

std::shared_ptr<hgeFontAtlas> hgeFontAtlas::Get(HGE* hge, const std::string& path, int pixelSize) {
  if (hge == nullptr || path.empty() || pixelSize <= 0 || pixelSize > kMaxPixelSize) return nullptr;
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();) {
    it = it->second.expired() ? cache.erase(it) : std::next(it);
  }
  const AtlasKey key{hge, path, pixelSize};
  if (auto it = cache.find(key); it != cache.end()) {
    if (auto atlas = it->second.lock()) return atlas;
  }
  std::shared_ptr<hgeFontAtlas> atlas(new hgeFontAtlas());
  std::string error;
  if (!atlas->Rasterise(path, pixelSize, &error)) {
    hge->System_Log("font: cannot read " + path + ": " + error);
    return nullptr;
  }
  cache[key] = atlas;
  return atlas;
}

// Takes its own engine reference so that the texture can be freed before the
// engine goes away.
hgeFontAtlas::hgeFontAtlas() : hge(hgeCreate(HGE_VERSION)) {}

hgeFontAtlas::~hgeFontAtlas() {
  if (texture != 0) hge->Texture_Free(texture);
  hge->Release();
}

HTEXTURE hgeFontAtlas::Texture() {
  if (texture == 0 && !pixels.empty()) {
    texture = hge->Texture_Create(width, height, pixels.data());
    if (texture != 0) std::vector<DWORD>().swap(pixels);
  }
  return texture;
}

bool hgeFontAtlas::Rasterise(const std::string& path, int pixelSize, std::string* error) {
  TtfScope ttf;
  if (!ttf.ok) {
    *error = TTF_GetError();
    return false;
  }
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (font == nullptr) {
    *error = TTF_GetError();
    return false;
  }
  lineHeight = float(TTF_FontHeight(font));

  std::vector<Bitmap> bitmaps;
  int leftOut = 0;
  const SDL_Color white{255, 255, 255, 255};
  for (int c = 0; c < 256; ++c) {
    if (!InAtlas(c) || !TTF_GlyphIsProvided32(font, Uint32(c))) continue;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, Uint32(c), &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
    if (std::max(maxx - minx, maxy - miny) > kMaxGlyphSide) {
      ++leftOut;
      continue;
    }
    Glyph& g = glyphs[c];
    g.present = true;
    g.advance = float(advance);

    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, Uint32(c), white);
    if (rendered == nullptr) continue;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (argb == nullptr) continue;
    // Crop to the covered pixels so blank glyphs draw nothing and quads stay tight.
    int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
    auto at = [argb](int x, int y) {
      return static_cast<const DWORD*>(static_cast<const void*>(static_cast<const Uint8*>(argb->pixels) +
                                                                 y * argb->pitch))[x];
    };
    for (int y = 0; y < argb->h; ++y) {
      for (int x = 0; x < argb->w; ++x) {
        if (GETA(at(x, y)) == 0) continue;
        x0 = std::min(x0, x); x1 = std::max(x1, x);
        y0 = std::min(y0, y); y1 = std::max(y1, y);
      }
    }
    if (std::max(x1 - x0, y1 - y0) >= kMaxGlyphSide) {
      ++leftOut;
      g = Glyph{};
    } else if (x1 >= x0) {
      Bitmap bm;
      bm.c = c;
      bm.w = x1 - x0 + 1;
      bm.h = y1 - y0 + 1;
      bm.pixels.reserve(size_t(bm.w) * size_t(bm.h));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) bm.pixels.push_back((at(x, y) & 0xFF000000u) | 0x00FFFFFFu);
      }
      // The rendered surface starts at the pen, or left of it for a glyph
      // that reaches back past the pen.
      g.ox = float(x0 + std::min(0, minx));
      g.oy = float(y0);
      g.w = float(bm.w);
      g.h = float(bm.h);
      bitmaps.push_back(std::move(bm));
    }
    SDL_FreeSurface(argb);
  }
  TTF_CloseFont(font);
  if (leftOut > 0) {
    hge->System_Log("font: " + path + ": " + std::to_string(leftOut) + " glyphs larger than " +
                    std::to_string(kMaxGlyphSide) + " pixels at size " + std::to_string(pixelSize) + " left out");
  }

  // Shelf packing in rows as wide as the widest glyph needs, at least
  // kAtlasWidth: every glyph fits in its row.
  width = kAtlasWidth;
  for (const Bitmap& bm : bitmaps) width = std::max(width, bm.w + 2 * kPadding);
  int penX = kPadding, penY = kPadding, rowH = 0;
  std::vector<std::pair<int, int>> places;
  for (const Bitmap& bm : bitmaps) {
    if (penX + bm.w + kPadding > width) {
      penX = kPadding;
      penY += rowH + kPadding;
      rowH = 0;
    }
    places.emplace_back(penX, penY);
    penX += bm.w + kPadding;
    rowH = std::max(rowH, bm.h);
  }
  height = std::max(1, penY + rowH + kPadding);
  if ((long long)width * height > kMaxAtlasPixels) {
    *error = "its glyphs need an atlas of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, more than " + std::to_string(kMaxAtlasPixels) + " in all";
    return false;
  }
  pixels.assign(size_t(width) * size_t(height), 0x00FFFFFFu);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const Bitmap& bm = bitmaps[i];
    const auto [px, py] = places[i];
    for (int y = 0; y < bm.h; ++y) {
      std::copy_n(bm.pixels.begin() + std::ptrdiff_t(y) * bm.w, bm.w,
                  pixels.begin() + std::ptrdiff_t(py + y) * width + px);
    }
    glyphs[bm.c].u = float(px);
    glyphs[bm.c].v = float(py);
  }
  return true;
}
