// The bare SDL2 page bench/web-first-frame measures the game's page beside:
// built with the same Emscripten, SDL2 and link options as the game, it
// opens the window and the GLES2 renderer as the engine's video driver does
// and presents one quad, and nothing else.
#include <SDL.h>

#include <cstdio>

int main(int, char**) {
  SDL_SetMainReady();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::printf("bare page: SDL video could not start (%s)\n", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Window* window = SDL_CreateWindow("bare page", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = nullptr;
  for (int i = 0, n = SDL_GetNumRenderDrivers(); window && !renderer && i < n; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, "opengles2") == 0)
      renderer = SDL_CreateRenderer(window, i, 0);
  }
  if (!renderer) {
    std::printf("bare page: no opengles2 renderer (%s)\n", SDL_GetError());
    return 1;
  }
  SDL_RenderSetLogicalSize(renderer, 800, 600);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  // One quad of two triangles, as the engine's batcher draws a sprite.
  const SDL_Vertex quad[4] = {
      {{300, 200}, {255, 64, 64, 255}, {0, 0}},
      {{500, 200}, {255, 64, 64, 255}, {1, 0}},
      {{500, 400}, {255, 64, 64, 255}, {1, 1}},
      {{300, 400}, {255, 64, 64, 255}, {0, 1}},
  };
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer, nullptr, quad, 4, indices, 6);
  SDL_RenderPresent(renderer);
  std::printf("bare page: quad presented\n");
  return 0;
}
