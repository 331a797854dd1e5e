// A textured (or flat-coloured, texture 0) quad with a hot spot.
#pragma once

#include "hge.h"
#include "hgerect.h"

class hgeSprite {
 public:
  hgeSprite(HTEXTURE tex, float x, float y, float w, float h);
  hgeSprite(const hgeSprite& other);
  hgeSprite& operator=(const hgeSprite& other);
  virtual ~hgeSprite();

  // Draws with the hot spot at (x, y).
  void Render(float x, float y);
  void RenderEx(float x, float y, float rot, float hscale = 1.0f, float vscale = 0.0f);
  void RenderStretch(float x1, float y1, float x2, float y2);

  void SetTexture(HTEXTURE tex);
  // The region of the texture in texture pixels; with adjSize the sprite's
  // size follows the region.
  void SetTextureRect(float x, float y, float w, float h, bool adjSize = true);
  void SetColor(DWORD col, int i = -1);  // i -1: all four corners
  void SetZ(float z, int i = -1);
  void SetBlendMode(int blend) { quad.blend = blend; }
  void SetHotSpot(float x, float y) { hotX = x; hotY = y; }
  void SetFlip(bool bX, bool bY, bool bHotSpot = false);

  HTEXTURE GetTexture() const { return quad.tex; }
  void GetTextureRect(float* x, float* y, float* w, float* h) const {
    *x = tx; *y = ty; *w = regionW; *h = regionH;
  }
  DWORD GetColor(int i = 0) const { return quad.v[i].col; }
  int GetBlendMode() const { return quad.blend; }
  void GetHotSpot(float* x, float* y) const { *x = hotX; *y = hotY; }
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }
  // The sprite's box when drawn with its hot spot at (x, y).
  hgeRect* GetBoundingBox(float x, float y, hgeRect* rect) const {
    rect->Set(x - hotX, y - hotY, x - hotX + width, y - hotY + height);
    return rect;
  }

 protected:
  void UpdateTexCoords();

  HGE* hge;
  hgeQuad quad;
  float tx = 0, ty = 0, width = 0, height = 0;
  float regionW = 0, regionH = 0;  // texture region size (differs from width/height after adjSize false)
  float texWidth = 1, texHeight = 1;
  float hotX = 0, hotY = 0;
  bool bXFlip = false, bYFlip = false, bHSFlip = false;
};
