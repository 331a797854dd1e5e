// Preloaded into the real game (LD_PRELOAD) by the frame-rate test: writes,
// one line each, to the file $ZORVA_KEY_TIMES
// - "frame NS": the monotonic clock at every frame's first SDL_PollEvent
//   (the engine pumps its events once a frame, just after reading its clock);
// - "down KEYSYM NS", "up KEYSYM NS": every key event the game receives;
// - "paddle Y": the centre row of the left paddle's sprite (a 16 x 96 quad
//   left of the middle) as the frame draws it.
// So the test knows how long the game saw a key held, in its own frames,
// and where each frame put the paddle, whatever the load did to the X
// events' timing and without stopping the game to look.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using PollFn = int (*)(SDL_Event*);
using GeometryFn = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int);

std::FILE* Out() {
  static std::FILE* out = [] {
    const char* path = std::getenv("ZORVA_KEY_TIMES");
    return path && *path ? std::fopen(path, "w") : nullptr;
  }();
  return out;
}

long long Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool pumping = false;  // within one frame's run of polls

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* event) {
  static auto real = reinterpret_cast<PollFn>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
  std::FILE* out = Out();
  if (out && !pumping) {
    std::fprintf(out, "frame %lld\n", Now());
    std::fflush(out);  // read while the game runs
  }
  const int got = real(event);
  pumping = got != 0;
  if (out && got && event && (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) && !event->key.repeat) {
    std::fprintf(out, "%s %d %lld\n", event->type == SDL_KEYDOWN ? "down" : "up", static_cast<int>(event->key.keysym.sym),
                 Now());
    std::fflush(out);
  }
  return got;
}

// The engine draws its sprites as batches of quads, four vertices each.
extern "C" int SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                                  int count, const int* indices, int indexCount) {
  static auto real = reinterpret_cast<GeometryFn>(dlsym(RTLD_NEXT, "SDL_RenderGeometry"));
  std::FILE* out = Out();
  for (int q = 0; out && vertices && q + 4 <= count; q += 4) {
    float x0 = vertices[q].position.x, x1 = x0, y0 = vertices[q].position.y, y1 = y0;
    for (int i = q + 1; i < q + 4; ++i) {
      x0 = std::fmin(x0, vertices[i].position.x);
      x1 = std::fmax(x1, vertices[i].position.x);
      y0 = std::fmin(y0, vertices[i].position.y);
      y1 = std::fmax(y1, vertices[i].position.y);
    }
    if (std::fabs(x1 - x0 - 16) < 0.5f && std::fabs(y1 - y0 - 96) < 0.5f && x1 < 400) {
      std::fprintf(out, "paddle %.4f\n", (y0 + y1) / 2);
      std::fflush(out);
      break;
    }
  }
  return real(renderer, texture, vertices, count, indices, indexCount);
}
