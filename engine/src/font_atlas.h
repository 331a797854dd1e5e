// The glyph atlas behind hgeFont: one font file rasterised once at one pixel
// size into a texture, shared by every hgeFont of that file and size.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "hge.h"

class hgeFontAtlas {
 public:
  // Largest pixel size rasterised (an atlas at 256 already takes tens of MB).
  static constexpr int kMaxPixelSize = 256;

  struct Glyph {
    bool present = false;      // the font has this character
    float advance = 0.0f;      // pen advance in pixels
    float ox = 0.0f, oy = 0.0f;  // offset of the drawn box from (pen x, line top)
    float w = 0.0f, h = 0.0f;  // drawn box; 0 for blank glyphs such as the space
    float u = 0.0f, v = 0.0f;  // top left of the box in the atlas, in pixels
  };

  // The atlas for that file (a resolved path) and pixel size, shared while
  // anyone holds it; null when the file cannot be read as a font.
  static std::shared_ptr<hgeFontAtlas> Get(HGE* hge, const std::string& path, int pixelSize);

  ~hgeFontAtlas();
  hgeFontAtlas(const hgeFontAtlas&) = delete;
  hgeFontAtlas& operator=(const hgeFontAtlas&) = delete;

  // Characters are single bytes read as Latin-1.
  const Glyph& GetGlyph(unsigned char c) const { return glyphs[c]; }
  float LineHeight() const { return lineHeight; }
  int Width() const { return width; }
  int Height() const { return height; }
  // The atlas's pixels, row by row, until the texture is made.
  const std::vector<DWORD>& Pixels() const { return pixels; }
  // The texture, created on first use (the renderer may not exist when the
  // font is built); 0 when it cannot be made.
  HTEXTURE Texture();

 private:
  hgeFontAtlas();
  bool Rasterise(const std::string& path, int pixelSize, std::string* error);

  HGE* hge;  // own reference: the texture is freed before the engine goes
  std::array<Glyph, 256> glyphs{};
  float lineHeight = 0.0f;
  int width = 0, height = 0;
  std::vector<DWORD> pixels;  // 0xAARRGGBB, white with the glyphs' coverage as alpha
  HTEXTURE texture = 0;
};
