// A colour as four float channels, normally 0..1.
#pragma once

#include "hge.h"

// Holds a colour as floats so that it can be added, scaled and faded in fractions finer than a
// packed byte allows. A packed DWORD is unpacked on the way in and packed again by GetHWColor. The
// operators treat alpha like the other channels and do not clamp, so intermediate results may
// leave 0..1.
struct hgeColorRGB {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

  hgeColorRGB() = default;
  hgeColorRGB(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
  explicit hgeColorRGB(DWORD col) { SetHWColor(col); }

  void SetHWColor(DWORD col) {
    a = float(GETA(col)) / 255.0f;
    r = float(GETR(col)) / 255.0f;
    g = float(GETG(col)) / 255.0f;
    b = float(GETB(col)) / 255.0f;
  }
  // Each channel times 255, truncated. Channels are expected in 0..1; one
  // outside that range (a fade not yet clamped) packs as 0 or 255.
  DWORD GetHWColor() const {
    // The negated test also sends NaN to 0, and both range checks come before the cast because
    // converting an out-of-range float to unsigned is undefined. 0.5 gives 127.5, packed as 127.
    auto byte = [](float v) { return !(v > 0.0f) ? 0u : (v >= 1.0f ? 255u : unsigned(v * 255.0f)); };
    return ARGB(byte(a), byte(r), byte(g), byte(b));
  }

  hgeColorRGB& operator+=(const hgeColorRGB& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
  hgeColorRGB& operator-=(const hgeColorRGB& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
  hgeColorRGB& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
  hgeColorRGB operator+(const hgeColorRGB& c) const { return hgeColorRGB(*this) += c; }
  hgeColorRGB operator-(const hgeColorRGB& c) const { return hgeColorRGB(*this) -= c; }
  hgeColorRGB operator*(float s) const { return hgeColorRGB(*this) *= s; }
  // Exact float comparison: 0.5 and 0.501 differ here although both pack to 127.
  bool operator==(const hgeColorRGB& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
  bool operator!=(const hgeColorRGB& c) const { return !(*this == c); }

  void Clamp() {
    auto clamp01 = [](float& v) { v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    clamp01(r); clamp01(g); clamp01(b); clamp01(a);
  }
};
