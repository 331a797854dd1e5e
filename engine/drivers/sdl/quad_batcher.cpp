/*
 * Gathers quads that share a texture and blend mode and submits them as one indexed triangle list.
 * Add classifies each quad as a plain rectangle or a raw one, tries to join a rectangle to a
 * recent pending one, and otherwise appends it. A join can make the grown rectangle fit an earlier
 * one, which Settle follows up. Pending items stay in drawing order until Flush turns them into
 * vertices, so the owner must flush before anything that depends on them being drawn.
 */
#include "quad_batcher.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zorva {

namespace {
// Screen positions agree within a thousandth of a pixel, texture
// coordinates within a millionth of the texture: only exact continuations
// (up to float rounding) are joined.
constexpr float kPosEps = 1e-3f;
constexpr float kTexEps = 1e-6f;
// How many pending quads a new one may look back over for one it continues.
constexpr std::size_t kLookBack = 4;

bool Near(float a, float b, float eps) { return std::fabs(a - b) <= eps; }

// Same texels per pixel on both sides (relative tolerance).
bool SameScale(float du1, float dx1, float du2, float dx2) {
  // Cross-multiplied to compare the ratios without dividing: 0.25 over 16 pixels and 0.5 over 32
  // both give 8.
  float a = du1 * dx2, b = du2 * dx1;
  return std::fabs(a - b) <= 1e-5f * std::max({std::fabs(a), std::fabs(b), 1e-6f});
}

template <typename T>
bool Overlap(const T& a, const T& b) {
  // The margin keeps quads that merely share an edge from counting as overlapping, even with float
  // rounding.
  return a.x0 < b.x1 - kPosEps && b.x0 < a.x1 - kPosEps && a.y0 < b.y1 - kPosEps && b.y0 < a.y1 - kPosEps;
}

SDL_Color ToColor(DWORD c) {
  return SDL_Color{static_cast<Uint8>(GETR(c)), static_cast<Uint8>(GETG(c)), static_cast<Uint8>(GETB(c)),
                   static_cast<Uint8>(GETA(c))};
}
}  // namespace

// Fills out only on success. Corner comparisons are exact, so a slightly rotated or skewed quad
// stays raw.
bool QuadBatcher::AsRect(const hgeQuad& q, Item* out) {
  const hgeVertex* v = q.v;
  if (v[0].col != v[1].col || v[0].col != v[2].col || v[0].col != v[3].col) return false;
  // Clockwise from the top left: (x0,y0) (x1,y0) (x1,y1) (x0,y1), texture
  // coordinates laid out the same way.
  if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[3].x || v[1].x != v[2].x) return false;
  if (v[0].ty != v[1].ty || v[2].ty != v[3].ty || v[0].tx != v[3].tx || v[1].tx != v[2].tx) return false;
  // Mirrored or empty shapes stay raw; texture coordinates may still run backwards.
  if (!(v[1].x > v[0].x) || !(v[2].y > v[0].y)) return false;
  out->rect = true;
  out->x0 = v[0].x;
  out->y0 = v[0].y;
  out->x1 = v[2].x;
  out->y1 = v[2].y;
  out->u0 = v[0].tx;
  out->v0 = v[0].ty;
  out->u1 = v[2].tx;
  out->v1 = v[2].ty;
  out->col = v[0].col;
  return true;
}

bool QuadBatcher::JoinRight(Item& l, const Item& r) const {
  if (!l.rect || !r.rect || l.col != r.col) return false;
  if (!Near(l.x1, r.x0, kPosEps) || !Near(l.y0, r.y0, kPosEps) || !Near(l.y1, r.y1, kPosEps)) return false;
  // Without a texture the coordinates do not affect the picture, so they need not match.
  if (tex_ != 0) {
    if (!Near(l.u1, r.u0, kTexEps) || !Near(l.v0, r.v0, kTexEps) || !Near(l.v1, r.v1, kTexEps)) return false;
    if (!SameScale(l.u1 - l.u0, l.x1 - l.x0, r.u1 - r.u0, r.x1 - r.x0)) return false;
  }
  l.x1 = r.x1;
  l.u1 = r.u1;
  return true;
}

bool QuadBatcher::JoinDown(Item& t, const Item& b) const {
  if (!t.rect || !b.rect || t.col != b.col) return false;
  if (!Near(t.y1, b.y0, kPosEps) || !Near(t.x0, b.x0, kPosEps) || !Near(t.x1, b.x1, kPosEps)) return false;
  if (tex_ != 0) {
    if (!Near(t.v1, b.v0, kTexEps) || !Near(t.u0, b.u0, kTexEps) || !Near(t.u1, b.u1, kTexEps)) return false;
    if (!SameScale(t.v1 - t.v0, t.y1 - t.y0, b.v1 - b.v0, b.y1 - b.y0)) return false;
  }
  t.y1 = b.y1;
  t.v1 = b.v1;
  return true;
}

// Looks back at most kLookBack items: index 6 tries 5, 4, 3 and 2. Each recursion follows an
// erase, so the chain ends.
void QuadBatcher::Settle(std::size_t index) {
  for (std::size_t k = index; k-- > 0 && index - k <= kLookBack;) {
    if (JoinDown(items_[k], items_[index]) || JoinRight(items_[k], items_[index])) {
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
      Settle(k);
      return;
    }
    // Joining any further back would draw this item before the one it covers.
    if (Overlap(items_[k], items_[index])) return;
  }
}

void QuadBatcher::Add(const hgeQuad& quad, Texture texture) {
  ++stats_.quadsIn;
  if (record_) record_->push_back(quad);
  // Must come before tex_ and blend_ change, since Flush submits the pending quads with those
  // values.
  if (!items_.empty() && (texture != tex_ || quad.blend != blend_)) Flush();
  tex_ = texture;
  blend_ = quad.blend;
  Item item;
  if (!merging_ || !AsRect(quad, &item)) {
    item.rect = false;
    // The bounding box lets Overlap stop later quads from being joined past this raw one.
    item.x0 = item.x1 = quad.v[0].x;
    item.y0 = item.y1 = quad.v[0].y;
    for (int i = 0; i < 4; ++i) {
      item.raw[i] = quad.v[i];
      item.x0 = std::min(item.x0, quad.v[i].x);
      item.x1 = std::max(item.x1, quad.v[i].x);
      item.y0 = std::min(item.y0, quad.v[i].y);
      item.y1 = std::max(item.y1, quad.v[i].y);
    }
  }
  if (merging_ && item.rect) {
    // The newest pending quads first; one overlapped in between ends the
    // search, since joining would draw this quad before it.
    const std::size_t n = items_.size();
    for (std::size_t k = n; k-- > 0 && n - k <= kLookBack;) {
      if (JoinRight(items_[k], item) || JoinDown(items_[k], item)) {
        // A block that completes the second row of a band makes that row as wide as the first, so
        // the two can now join downwards.
        Settle(k);
        return;
      }
      if (Overlap(items_[k], item)) break;
    }
  }
  items_.push_back(item);
}

void QuadBatcher::Emit(const Item& it) {
  int base = static_cast<int>(vertices_.size());
  if (it.rect) {
    SDL_Color c = ToColor(it.col);
    vertices_.push_back({{it.x0, it.y0}, c, {it.u0, it.v0}});
    vertices_.push_back({{it.x1, it.y0}, c, {it.u1, it.v0}});
    vertices_.push_back({{it.x1, it.y1}, c, {it.u1, it.v1}});
    vertices_.push_back({{it.x0, it.y1}, c, {it.u0, it.v1}});
  } else {
    for (const hgeVertex& v : it.raw) vertices_.push_back({{v.x, v.y}, ToColor(v.col), {v.tx, v.ty}});
  }
  // Two triangles share the diagonal from corner 0 to corner 2: with base 4 the indices are 4, 5,
  // 6 and 4, 6, 7.
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
  ++stats_.quadsOut;
}

void QuadBatcher::Flush() {
  if (items_.empty()) return;
  vertices_.clear();
  indices_.clear();
  for (const Item& it : items_) Emit(it);
  items_.clear();
  ++stats_.submissions;
  submit_(tex_, blend_, vertices_, indices_);
}

}  // namespace zorva
