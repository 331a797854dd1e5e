/*
 * Loads an image through SDL_image, converts it to one fixed 32-bit format and copies the result
 * into a plain vector, so no SDL surface outlives the call. The output is written only once both
 * steps have succeeded.
 */
#include "texture_loader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace zorva {

bool LoadImageFile(const std::string& path, DecodedImage* out, std::string* error) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    if (error) *error = IMG_GetError();
    return false;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) {
    if (error) *error = SDL_GetError();
    return false;
  }
  out->width = argb->w;
  out->height = argb->h;
  out->pixels.assign(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h), 0);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    // Rows lie pitch bytes apart, which may be more than width * 4, so each is copied on its own
    // and the padding left behind.
    const auto* row = static_cast<const unsigned char*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch;
    std::memcpy(&out->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(argb->w)], row,
                static_cast<std::size_t>(argb->w) * 4);
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return true;
}

}  // namespace zorva
