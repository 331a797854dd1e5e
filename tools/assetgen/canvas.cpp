/*
 * Pixel work on the float canvas and its export. The drawing calls all reach pixels through At,
 * which does no bounds check, so each one clips its coordinates first. Colour may climb above 1
 * while glows pile up; nothing is cut off until SavePng divides by alpha and rounds to bytes. Blur
 * works apart from the canvas, on single-channel planes.
 */
#include "canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace assetgen {

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// The edges must differ, since their distance is the divisor. With e0 above e1 the ramp falls
// instead: for e0 = 2, e1 = 0, x = 0.5, t is 0.75 and the result about 0.84.
float Smoothstep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

Canvas::Canvas(int width, int height) : w(width), h(height), px(std::size_t(width) * std::size_t(height) * 4, 0.0f) {}

// Alpha stays as it was, so light on a pixel of zero alpha shows only once composed over something
// covered; SavePng writes such a pixel as empty.
void Canvas::AddLight(int x, int y, Rgb c, float k) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  float* p = At(x, y);
  p[0] += c.r * k;
  p[1] += c.g * k;
  p[2] += c.b * k;
}

void Canvas::Over(int x, int y, Rgb c, float a) {
  if (x < 0 || y < 0 || x >= w || y >= h || a <= 0.0f) return;
  a = Clamp01(a);
  float* p = At(x, y);
  p[0] = c.r * a + p[0] * (1.0f - a);
  p[1] = c.g * a + p[1] * (1.0f - a);
  p[2] = c.b * a + p[2] * (1.0f - a);
  p[3] = a + p[3] * (1.0f - a);
}

void Canvas::AddGlowDot(float cx, float cy, float radius, Rgb c, float k) {
  // The radius is the Gaussian's sigma and must not be zero. At three sigmas the light is down to
  // about 1% of k, so the square cut there hardly shows.
  int reach = int(std::ceil(radius * 3.0f)) + 1;
  int x0 = std::max(0, int(cx) - reach), x1 = std::min(w - 1, int(cx) + reach);
  int y0 = std::max(0, int(cy) - reach), y1 = std::min(h - 1, int(cy) + reach);
  float inv = 1.0f / (2.0f * radius * radius);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
      AddLight(x, y, c, k * std::exp(-(dx * dx + dy * dy) * inv));
    }
}

void Canvas::Compose(const Canvas& src, int dx, int dy) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      int tx = x + dx, ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
      const float* s = src.At(x, y);
      float* d = At(tx, ty);
      // Where the source has light but no alpha, k is 1 and the light simply adds to what lies
      // below.
      float k = 1.0f - Clamp01(s[3]);
      for (int i = 0; i < 4; ++i) d[i] = s[i] + d[i] * k;
    }
}

void Canvas::ClearOutside(int x, int y, int rw, int rh) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (i < x || j < y || i >= x + rw || j >= y + rh) std::fill_n(At(i, j), 4, 0.0f);
}

bool Canvas::SavePng(const std::string& path, std::string* error) const {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    *error = std::string("SDL_CreateRGBSurfaceWithFormat: ") + SDL_GetError();
    return false;
  }
  auto to8 = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); };
  for (int y = 0; y < h; ++y) {
    Uint8* row = static_cast<Uint8*>(surface->pixels) + std::size_t(y) * std::size_t(surface->pitch);
    for (int x = 0; x < w; ++x) {
      const float* p = At(x, y);
      float a = Clamp01(p[3]);
      Uint8* q = row + std::size_t(x) * 4;
      if (a <= 0.0f) {
        q[0] = q[1] = q[2] = q[3] = 0;
        continue;
      }
      // PNG holds straight alpha, so the premultiplied colour is divided back: 0.25 at alpha 0.5
      // becomes 0.5, stored as 128.
      q[0] = to8(p[0] / a);
      q[1] = to8(p[1] / a);
      q[2] = to8(p[2] / a);
      q[3] = to8(a);
    }
  }
  int rc = IMG_SavePNG(surface, path.c_str());
  SDL_FreeSurface(surface);
  if (rc != 0) {
    *error = path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

Plane Blur(const Plane& in, float sigma) {
  int radius = std::max(1, int(std::ceil(sigma * 3.0f)));
  std::vector<float> kernel(std::size_t(2 * radius + 1));
  float sum = 0.0f;
  for (int i = -radius; i <= radius; ++i) {
    kernel[std::size_t(i + radius)] = std::exp(-float(i * i) / (2.0f * sigma * sigma));
    sum += kernel[std::size_t(i + radius)];
  }
  // Weights sum to 1, so flat areas keep their level away from the borders; near them the skipped
  // samples count as zero and the result darkens.
  for (float& k : kernel) k /= sum;
  Plane tmp(in.w, in.h), out(in.w, in.h);
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x) {
      float acc = 0.0f;
      for (int i = -radius; i <= radius; ++i) {
        int sx = x + i;
        if (sx >= 0 && sx < in.w) acc += in(sx, y) * kernel[std::size_t(i + radius)];
      }
      tmp(x, y) = acc;
    }
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x) {
      float acc = 0.0f;
      for (int i = -radius; i <= radius; ++i) {
        int sy = y + i;
        if (sy >= 0 && sy < in.h) acc += tmp(x, sy) * kernel[std::size_t(i + radius)];
      }
      out(x, y) = acc;
    }
  return out;
}

}  // namespace assetgen
