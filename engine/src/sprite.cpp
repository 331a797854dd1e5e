// hgeSprite: one quad with a texture region, a hot spot and corner colours.
#include "hgesprite.h"

#include <cmath>
#include <utility>

namespace {

// Never gives 0, since UpdateTexCoords divides by the result; a texture that reports no size
// counts as 1 pixel.
float TextureSide(int pixels) { return pixels > 0 ? float(pixels) : 1.0f; }

}  // namespace

hgeSprite::hgeSprite(HTEXTURE tex, float x, float y, float w, float h) : hge(hgeCreate(HGE_VERSION)) {
  quad.tex = tex;
  quad.blend = BLEND_DEFAULT;
  for (hgeVertex& v : quad.v) {
    v.z = 0.5f;
    v.col = 0xFFFFFFFF;
  }
  tx = x;
  ty = y;
  // The size drawn and the region read from the texture start out equal; SetTextureRect without
  // adjSize lets them part.
  width = w;
  height = h;
  regionW = w;
  regionH = h;
  if (tex != 0 && hge != nullptr) {
    texWidth = TextureSide(hge->Texture_GetWidth(tex));
    texHeight = TextureSide(hge->Texture_GetHeight(tex));
  }
  UpdateTexCoords();
}

// Takes an engine reference of its own, because the destructor releases one for every sprite,
// copies included.
hgeSprite::hgeSprite(const hgeSprite& other)
    : hge(hgeCreate(HGE_VERSION)),
      quad(other.quad),
      tx(other.tx),
      ty(other.ty),
      width(other.width),
      height(other.height),
      regionW(other.regionW),
      regionH(other.regionH),
      texWidth(other.texWidth),
      texHeight(other.texHeight),
      hotX(other.hotX),
      hotY(other.hotY),
      bXFlip(other.bXFlip),
      bYFlip(other.bYFlip),
      bHSFlip(other.bHSFlip) {}

// The engine reference is not assigned: this sprite took its own when it was built.
hgeSprite& hgeSprite::operator=(const hgeSprite& other) {
  if (this != &other) {
    quad = other.quad;
    tx = other.tx;
    ty = other.ty;
    width = other.width;
    height = other.height;
    regionW = other.regionW;
    regionH = other.regionH;
    texWidth = other.texWidth;
    texHeight = other.texHeight;
    hotX = other.hotX;
    hotY = other.hotY;
    bXFlip = other.bXFlip;
    bYFlip = other.bYFlip;
    bHSFlip = other.bHSFlip;
  }
  return *this;
}

hgeSprite::~hgeSprite() {
  if (hge != nullptr) hge->Release();
}

// Corners run clockwise from the top left, the same order in which UpdateTexCoords fills in the
// texture coordinates. Colours, depth and texture stay in the quad from draw to draw.
void hgeSprite::Render(float x, float y) {
  const float x1 = x - hotX;
  const float y1 = y - hotY;
  const float x2 = x1 + width;
  const float y2 = y1 + height;
  quad.v[0].x = x1; quad.v[0].y = y1;
  quad.v[1].x = x2; quad.v[1].y = y1;
  quad.v[2].x = x2; quad.v[2].y = y2;
  quad.v[3].x = x1; quad.v[3].y = y2;
  hge->Gfx_RenderQuad(&quad);
}

void hgeSprite::RenderEx(float x, float y, float rot, float hscale, float vscale) {
  // A vertical scale of 0 means the same as the horizontal one.
  if (vscale == 0.0f) vscale = hscale;
  // Corners relative to the hot spot, scaled.
  const float l = -hotX * hscale;
  const float t = -hotY * vscale;
  // A sprite 64 wide with hotX 16 at scale 2 reaches from -32 to 96, so the hot spot itself lands
  // on x.
  const float r = (width - hotX) * hscale;
  const float b = (height - hotY) * vscale;
  const float cx[4] = {l, r, r, l};
  const float cy[4] = {t, t, b, b};
  if (rot != 0.0f) {
    const float c = std::cos(rot);
    const float s = std::sin(rot);
    for (int i = 0; i < 4; ++i) {
      // Turns the corner by rot radians about the hot spot. With y pointing down a positive angle
      // goes clockwise: at a quarter turn the offset (1, 0) becomes (0, 1).
      quad.v[i].x = x + cx[i] * c - cy[i] * s;
      quad.v[i].y = y + cx[i] * s + cy[i] * c;
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      quad.v[i].x = x + cx[i];
      quad.v[i].y = y + cy[i];
    }
  }
  hge->Gfx_RenderQuad(&quad);
}

void hgeSprite::RenderStretch(float x1, float y1, float x2, float y2) {
  quad.v[0].x = x1; quad.v[0].y = y1;
  quad.v[1].x = x2; quad.v[1].y = y1;
  quad.v[2].x = x2; quad.v[2].y = y2;
  quad.v[3].x = x1; quad.v[3].y = y2;
  hge->Gfx_RenderQuad(&quad);
}

void hgeSprite::SetTexture(HTEXTURE tex) {
  quad.tex = tex;
  if (tex != 0) {
    texWidth = TextureSide(hge->Texture_GetWidth(tex));
    texHeight = TextureSide(hge->Texture_GetHeight(tex));
  } else {
    texWidth = texHeight = 1.0f;
  }
  // The region is held in pixels, so a texture of another size needs its fractions worked out
  // anew.
  UpdateTexCoords();
}

void hgeSprite::SetTextureRect(float x, float y, float w, float h, bool adjSize) {
  tx = x;
  ty = y;
  regionW = w;
  regionH = h;
  if (adjSize) {
    width = w;
    height = h;
  }
  UpdateTexCoords();
}

// A negative i sets all four corners and 0 to 3 a single one; larger values do nothing.
void hgeSprite::SetColor(DWORD col, int i) {
  if (i < 0) {
    for (hgeVertex& v : quad.v) v.col = col;
  } else if (i < 4) {
    quad.v[i].col = col;
  }
}

void hgeSprite::SetZ(float z, int i) {
  if (i < 0) {
    for (hgeVertex& v : quad.v) v.z = z;
  } else if (i < 4) {
    quad.v[i].z = z;
  }
}

void hgeSprite::SetFlip(bool bX, bool bY, bool bHotSpot) {
  // Undo the hot spot mirroring of the previous flip, then apply the new one.
  if (bHSFlip && bXFlip) hotX = width - hotX;
  if (bHSFlip && bYFlip) hotY = height - hotY;
  bXFlip = bX;
  bYFlip = bY;
  bHSFlip = bHotSpot;
  // Width 64 with hotX 10 gives 54. Setting the same flip again first turns 54 back into 10 above,
  // so repeated calls do not drift.
  if (bHSFlip && bXFlip) hotX = width - hotX;
  if (bHSFlip && bYFlip) hotY = height - hotY;
  UpdateTexCoords();
}

// Turns the region from pixels into fractions of the texture: x 32 and width 32 in a texture 128
// wide give u from 0.25 to 0.5. A flip swaps the two ends, which mirrors the picture while the
// corners stay in place.
void hgeSprite::UpdateTexCoords() {
  float u1 = tx / texWidth;
  float v1 = ty / texHeight;
  float u2 = (tx + regionW) / texWidth;
  float v2 = (ty + regionH) / texHeight;
  if (bXFlip) std::swap(u1, u2);
  if (bYFlip) std::swap(v1, v2);
  quad.v[0].tx = u1; quad.v[0].ty = v1;
  quad.v[1].tx = u2; quad.v[1].ty = v1;
  quad.v[2].tx = u2; quad.v[2].ty = v2;
  quad.v[3].tx = u1; quad.v[3].ty = v2;
}
