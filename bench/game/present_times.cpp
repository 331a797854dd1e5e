// Preloaded into the real game (LD_PRELOAD) by zorva-bench-frames: stamps
// every SDL_RenderPresent with the monotonic clock, after the real present
// returns, one line of nanoseconds per frame in the file
// $ZORVA_PRESENT_TIMES. The file's first line names the OpenGL renderer the
// game's context reports ("GL_RENDERER ..."), so the benchmark can tell
// llvmpipe from a software SDL renderer ("GL_RENDERER none").
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

struct SDL_Renderer;

namespace {

using PresentFn = void (*)(SDL_Renderer*);
using GetProcFn = void* (*)(const char*);
using GetStringFn = const unsigned char* (*)(unsigned);
constexpr unsigned kGlRenderer = 0x1F01;

std::FILE* Out() {
  static std::FILE* out = [] {
    const char* path = std::getenv("ZORVA_PRESENT_TIMES");
    return path && *path ? std::fopen(path, "w") : nullptr;
  }();
  return out;
}

// The renderer string of the current GL context, or "none" without one.
const char* GlRenderer() {
  auto getProc = reinterpret_cast<GetProcFn>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
  auto getContext = reinterpret_cast<void* (*)()>(dlsym(RTLD_NEXT, "SDL_GL_GetCurrentContext"));
  if (!getProc || !getContext || !getContext()) return "none";
  auto getString = reinterpret_cast<GetStringFn>(getProc("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "none";
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static auto real = reinterpret_cast<PresentFn>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static bool named = false;
  std::FILE* out = Out();
  if (out && !named) {
    std::fprintf(out, "GL_RENDERER %s\n", GlRenderer());
    named = true;
  }
  real(renderer);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (out) {
    // Flushed every frame: the benchmark reads the file while the game runs
    // and kills the game at the end.
    std::fprintf(out, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(out);
  }
}
