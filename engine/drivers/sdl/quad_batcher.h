// Collects the quads of a frame and hands them on in as few geometry
// submissions as their order allows: consecutive quads with the same
// texture and blend share one submission. With merging on, quads that
// continue one another exactly (axis-aligned, one colour, edge to edge,
// texture coordinates running on at the same scale) are first joined into
// one bigger quad: along a row, then rows that continue downwards. A quad
// may also join one of the last few pending quads when nothing drawn in
// between overlaps it, so two bands built block by block in turns still
// become two quads. The picture is the same as drawing each quad on its own.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "hge.h"

namespace zorva {

class QuadBatcher {
 public:
  // A texture as the driver names it (an SDL_Texture); 0: untextured.
  using Texture = std::uintptr_t;
  // Receives one submission: triangles as vertices and indices.
  using SubmitFn = std::function<void(Texture texture, int blend, const std::vector<SDL_Vertex>& vertices,
                                      const std::vector<int>& indices)>;

  struct Stats {
    int quadsIn = 0;      // quads given to Add
    int quadsOut = 0;     // quads submitted after merging
    int submissions = 0;  // calls of the submit function
  };

  explicit QuadBatcher(SubmitFn submit) : submit_(std::move(submit)) {}

  void SetMerging(bool on) { merging_ = on; }
  bool Merging() const { return merging_; }

  // The quad drawn with `texture` (quad.tex is not read).
  void Add(const hgeQuad& quad, Texture texture);
  // Submits what is pending (on a state change, a clear, the scene's end).
  void Flush();

  const Stats& GetStats() const { return stats_; }
  void ResetStats() { stats_ = {}; }

  // While set, every quad given to Add is also appended here, as given
  // (benchmarks replay a frame with it).
  void Record(std::vector<hgeQuad>* sink) { record_ = sink; }

 private:
  // An axis-aligned quad with one colour, or a general one (raw).
  struct Item {
    bool rect = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // a raw quad's bounding box
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    DWORD col = 0;
    hgeVertex raw[4];
  };

  static bool AsRect(const hgeQuad& quad, Item* out);
  bool JoinRight(Item& left, const Item& right) const;
  bool JoinDown(Item& top, const Item& bottom) const;
  // After items_[index] grew: joins it to an earlier pending quad it now
  // continues, if nothing in between overlaps it.
  void Settle(std::size_t index);
  void Emit(const Item& item);

  SubmitFn submit_;
  bool merging_ = true;
  Texture tex_ = 0;
  int blend_ = 0;
  std::vector<Item> items_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  Stats stats_;
  std::vector<hgeQuad>* record_ = nullptr;
};

}  // namespace zorva
