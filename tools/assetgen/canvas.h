// A float RGBA picture with premultiplied alpha: glows add up and compose
// without fringes, and the picture is written once as an 8-bit PNG.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb Scale(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// Hex 0xRRGGBB to floats.
inline Rgb Hex(unsigned v) {
  return {float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float(v & 0xFF) / 255.0f};
}

float Smoothstep(float e0, float e1, float x);
float Clamp01(float x);

class Canvas {
 public:
  Canvas(int width, int height);

  int Width() const { return w; }
  int Height() const { return h; }

  // Premultiplied channels.
  float* At(int x, int y) { return &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4]; }
  const float* At(int x, int y) const { return &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4]; }

  // Adds light of colour c and strength k (keeps alpha as coverage).
  void AddLight(int x, int y, Rgb c, float k);
  // Puts colour c at coverage a over what is there.
  void Over(int x, int y, Rgb c, float a);
  // Adds light with a Gaussian footprint centred on (cx, cy).
  void AddGlowDot(float cx, float cy, float radius, Rgb c, float k);
  // Copies another canvas over this one at (dx, dy), "over" composition.
  void Compose(const Canvas& src, int dx, int dy);
  // Alpha becomes 0 (and colour 0) outside the rectangle.
  void ClearOutside(int x, int y, int rw, int rh);

  // Writes an RGBA PNG (straight alpha). Returns false and fills error.
  bool SavePng(const std::string& path, std::string* error) const;

 private:
  int w, h;
  std::vector<float> px;
};

// One float channel, for masks and blurs.
struct Plane {
  int w = 0, h = 0;
  std::vector<float> v;
  Plane(int width, int height) : w(width), h(height), v(std::size_t(width) * std::size_t(height), 0.0f) {}
  float& operator()(int x, int y) { return v[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
  float operator()(int x, int y) const { return v[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
};

// Separable Gaussian blur with zero outside the plane.
Plane Blur(const Plane& in, float sigma);

}  // namespace assetgen
