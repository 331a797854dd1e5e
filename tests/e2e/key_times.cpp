// Preloaded into the real game (LD_PRELOAD) by the frame-rate test: stamps,
// with the monotonic clock, every frame's first SDL_PollEvent ("frame NS":
// the engine pumps its events once a frame, just after reading its clock)
// and every key event the game receives ("down KEYSYM NS", "up KEYSYM NS"),
// one line each in the file $ZORVA_KEY_TIMES. So the test knows how long the
// game saw a key held, in its own frames, whatever the load did to the
// X events' timing.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

using PollFn = int (*)(SDL_Event*);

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
