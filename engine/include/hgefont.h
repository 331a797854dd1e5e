// A bitmap font: glyphs rasterised once from a font file into an atlas
// texture, drawn as sprites.
#pragma once

#include <memory>
#include <string>

#include "hge.h"

enum : int {
  HGETEXT_LEFT = 0,
  HGETEXT_RIGHT = 1,
  HGETEXT_CENTER = 2,
  HGETEXT_HORZMASK = 0x03,
};

class hgeFontAtlas;  // engine-internal glyph atlas, shared between fonts of one file and size

class hgeFont {
 public:
  // Rasterises the font file at the given pixel height. A file that cannot
  // be read gives a font that draws nothing (IsValid false).
  hgeFont(const char* filename, int pixelSize);
  ~hgeFont();
  hgeFont(const hgeFont&) = delete;
  hgeFont& operator=(const hgeFont&) = delete;

  bool IsValid() const;

  // Draws the text literally; align is one of HGETEXT_*, y is the top.
  void Render(float x, float y, int align, const char* text);
  // Formats like printf (the only place a format is read), then draws.
  void printf(float x, float y, int align, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 5, 6)))
#endif
      ;

  void SetColor(DWORD col);
  void SetZ(float z);
  void SetBlendMode(int blend);
  void SetScale(float scale) { fScale = scale; }
  void SetTracking(float tracking) { fTracking = tracking; }
  void SetSpacing(float spacing) { fSpacing = spacing; }

  DWORD GetColor() const { return dwCol; }
  float GetZ() const { return fZ; }
  int GetBlendMode() const { return nBlend; }
  float GetScale() const { return fScale; }
  float GetTracking() const { return fTracking; }
  float GetSpacing() const { return fSpacing; }

  float GetHeight() const;                       // unscaled line height
  float GetStringWidth(const char* text) const;  // scaled width of the widest line

 private:
  HGE* hge;
  std::shared_ptr<hgeFontAtlas> atlas;
  DWORD dwCol = 0xFFFFFFFF;
  float fZ = 0.5f;
  int nBlend = BLEND_DEFAULT;
  float fScale = 1.0f;
  float fTracking = 0.0f;
  float fSpacing = 1.0f;
};
