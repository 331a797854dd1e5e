/*
 * Records what a scene would have drawn instead of drawing it. Quads, text and clears gather in
 * current_ and clears_ from BeginScene on, and EndScene copies them to last_ and lastClears_, so a
 * reader sees a whole frame while the next is being built. Textures are sizes kept by handle,
 * which RenderQuad uses to turn texture coordinates into texels.
 */
#include "headless_video.h"

#include <algorithm>

namespace zorva {

bool HeadlessVideo::Open(const VideoSettings& settings, std::string*) {
  settings_ = settings;
  return true;
}

void HeadlessVideo::Close() {
  // The recorded draws stay, so the last frame can still be read after closing.
  textures_.clear();
}

bool HeadlessVideo::BeginScene() {
  current_.clear();
  clears_.clear();
  inScene_ = true;
  return true;
}

// As on a real device, a clear outside a scene does nothing.
void HeadlessVideo::Clear(DWORD color) {
  // The draw count places the clear among the draws: 3 means it came after the first three.
  if (inScene_) clears_.push_back({color, current_.size()});
}

void HeadlessVideo::EndScene() {
  last_ = current_;
  lastClears_ = clears_;
  inScene_ = false;
}

void HeadlessVideo::RenderQuad(const hgeQuad& quad) {
  hgeHeadless::DrawCall call;
  call.kind = hgeHeadless::DrawCall::Quad;
  call.tex = quad.tex;
  float x0 = quad.v[0].x, x1 = quad.v[0].x, y0 = quad.v[0].y, y1 = quad.v[0].y;
  float u0 = quad.v[0].tx, u1 = quad.v[0].tx, w0 = quad.v[0].ty, w1 = quad.v[0].ty;
  // Takes the bounding box of the corners, so a mirrored or rotated quad still gives a positive
  // width and height.
  for (const hgeVertex& v : quad.v) {
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
    u0 = std::min(u0, v.tx);
    u1 = std::max(u1, v.tx);
    w0 = std::min(w0, v.ty);
    w1 = std::max(w1, v.ty);
  }
  call.x = x0;
  call.y = y0;
  call.w = x1 - x0;
  call.h = y1 - y0;
  // An unknown texture has size 0, which makes the texel rectangle all zeros. With a width of 256,
  // u from 0.25 to 0.5 gives tx 64 and tw 64.
  float tw = static_cast<float>(TextureWidth(quad.tex));
  float th = static_cast<float>(TextureHeight(quad.tex));
  call.tx = u0 * tw;
  call.ty = w0 * th;
  call.tw = (u1 - u0) * tw;
  call.th = (w1 - w0) * th;
  call.color = quad.v[0].col;
  call.blend = quad.blend;
  current_.push_back(call);
}

void HeadlessVideo::RecordText(float x, float y, int align, const std::string& text, DWORD color,
                               float scale) {
  hgeHeadless::DrawCall call;
  call.kind = hgeHeadless::DrawCall::Text;
  call.x = x;
  call.y = y;
  call.align = align;
  call.text = text;
  call.color = color;
  call.scale = scale;
  current_.push_back(call);
}

HTEXTURE HeadlessVideo::CreateTexture(int width, int height, const DWORD*) {
  // 0 means no texture; handles count up from 1 and are not reused after a free.
  if (width <= 0 || height <= 0) return 0;
  HTEXTURE id = nextTexture_++;
  textures_[id] = {width, height};
  return id;
}

void HeadlessVideo::FreeTexture(HTEXTURE tex) { textures_.erase(tex); }

int HeadlessVideo::TextureWidth(HTEXTURE tex) {
  auto it = textures_.find(tex);
  return it == textures_.end() ? 0 : it->second.w;
}

int HeadlessVideo::TextureHeight(HTEXTURE tex) {
  auto it = textures_.find(tex);
  return it == textures_.end() ? 0 : it->second.h;
}

std::unique_ptr<VideoBackend> MakeHeadlessVideo() { return std::make_unique<HeadlessVideo>(); }

}  // namespace zorva
