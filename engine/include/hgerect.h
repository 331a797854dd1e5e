// An axis-aligned rectangle (x1, y1) - (x2, y2).
#pragma once

#include <cmath>

struct hgeRect {
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  bool bClean = true;  // no point added yet

  hgeRect() = default;
  hgeRect(float left, float top, float right, float bottom)
      : x1(left), y1(top), x2(right), y2(bottom), bClean(false) {}

  void Clear() { bClean = true; x1 = y1 = x2 = y2 = 0.0f; }
  bool IsClean() const { return bClean; }
  void Set(float left, float top, float right, float bottom) {
    x1 = left; y1 = top; x2 = right; y2 = bottom; bClean = false;
  }
  void SetRadius(float x, float y, float r) { Set(x - r, y - r, x + r, y + r); }
  // Grows the rectangle to hold (x, y).
  void Encapsulate(float x, float y) {
    if (bClean) { Set(x, y, x, y); return; }
    if (x < x1) x1 = x;
    if (x > x2) x2 = x;
    if (y < y1) y1 = y;
    if (y > y2) y2 = y;
  }
  bool TestPoint(float x, float y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
  // Strict overlap: rectangles that only share an edge do not intersect.
  bool Intersect(const hgeRect* r) const {
    return std::fabs(x1 + x2 - r->x1 - r->x2) < (x2 - x1 + r->x2 - r->x1) &&
           std::fabs(y1 + y2 - r->y1 - r->y2) < (y2 - y1 + r->y2 - r->y1);
  }
};
