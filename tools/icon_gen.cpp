// Draws the desktop icon: a dark rounded tile with the two glowing paddles
// and the orange puck of the match, written as a PNG of the given size.
//   zorva-icongen OUTPUT.png [SIZE]
// Or the Windows installer's side picture (164 x 314, 24-bit BMP, as its
// welcome and finish pages take it): the middle of the match background
// with the 128 px icon near the top.
//   zorva-icongen --installer-side OUTPUT.bmp BACKGROUND.png
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Colour {
  float r, g, b, a;
};

// Coverage of a rounded rectangle (centre cx, cy; half sizes hw, hh; corner
// radius rad) at pixel centre (x, y), with a one-pixel soft edge.
float RoundRect(float x, float y, float cx, float cy, float hw, float hh, float rad) {
  float qx = std::fabs(x - cx) - (hw - rad), qy = std::fabs(y - cy) - (hh - rad);
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - rad;
  return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

// Source-over of colour c with coverage k onto dst.
void Blend(Colour& dst, Colour c, float k) {
  float a = c.a * k;
  dst.r = dst.r * (1 - a) + c.r * a;
  dst.g = dst.g * (1 - a) + c.g * a;
  dst.b = dst.b * (1 - a) + c.b * a;
  dst.a = dst.a + a * (1 - dst.a);
}

Colour Pixel(float x, float y, float s) {
  Colour out{0, 0, 0, 0};
  // The tile: deep violet, lighter towards the top.
  float t = y / s;
  Blend(out, {0.06f + 0.10f * (1 - t), 0.04f + 0.05f * (1 - t), 0.16f + 0.14f * (1 - t), 1}, RoundRect(x, y, s / 2, s / 2, s / 2 - 0.5f, s / 2 - 0.5f, s * 0.18f));
  if (out.a <= 0) return out;
  float tile = out.a;
  // The wall bands of the arena.
  Blend(out, {0, 0, 0, 0.85f}, RoundRect(x, y, s / 2, s * 0.09f, s * 0.42f, s * 0.035f, s * 0.02f) * tile);
  Blend(out, {0, 0, 0, 0.85f}, RoundRect(x, y, s / 2, s * 0.91f, s * 0.42f, s * 0.035f, s * 0.02f) * tile);
  // The paddles: cyan glow with a white core.
  for (float px : {s * 0.2f, s * 0.8f}) {
    float py = px < s / 2 ? s * 0.42f : s * 0.6f;
    float d = std::hypot(std::max(std::fabs(x - px) - s * 0.035f, 0.0f), std::max(std::fabs(y - py) - s * 0.15f, 0.0f));
    Blend(out, {0.2f, 0.75f, 1.0f, 0.55f}, std::exp(-d * d / (2 * (s * 0.03f) * (s * 0.03f))) * tile);
    Blend(out, {0.85f, 0.97f, 1.0f, 1}, RoundRect(x, y, px, py, s * 0.03f, s * 0.15f, s * 0.03f) * tile);
  }
  // The puck: an orange glow around a white-hot disc, heading right.
  float bx = s * 0.56f, by = s * 0.47f;
  float r = std::hypot(x - bx, y - by);
  Blend(out, {1.0f, 0.55f, 0.15f, 0.6f}, std::exp(-r * r / (2 * (s * 0.08f) * (s * 0.08f))) * tile);
  // Its trail back to the left paddle.
  if (x < bx && x > s * 0.3f) {
    float along = (bx - x) / (bx - s * 0.3f);
    float dy = std::fabs(y - (by - (bx - x) * 0.12f));
    Blend(out, {1.0f, 0.6f, 0.2f, 0.5f * (1 - along)}, std::clamp(s * 0.03f * (1 - along) + 0.5f - dy, 0.0f, 1.0f) * tile);
  }
  float disc = std::clamp(s * 0.075f + 0.5f - r, 0.0f, 1.0f);
  float hot = std::clamp(1.0f - r / (s * 0.075f), 0.0f, 1.0f);
  Blend(out, {1.0f, 0.71f + 0.29f * hot, 0.24f + 0.76f * hot, 1}, disc * tile);
  return out;
}

// The icon as an RGBA picture of size x size, or null.
SDL_Surface* DrawIcon(int size) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  const float s = static_cast<float>(size);
  auto* pixels = static_cast<Uint8*>(surface->pixels);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Four samples per pixel.
      Colour sum{0, 0, 0, 0};
      for (float oy : {0.25f, 0.75f}) {
        for (float ox : {0.25f, 0.75f}) {
          Colour c = Pixel(static_cast<float>(x) + ox, static_cast<float>(y) + oy, s);
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      }
      Uint8* p = pixels + y * surface->pitch + 4 * x;
      float a = sum.a / 4;
      auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      p[0] = byte(sum.a > 0 ? sum.r / sum.a : 0);
      p[1] = byte(sum.a > 0 ? sum.g / sum.a : 0);
      p[2] = byte(sum.a > 0 ? sum.b / sum.a : 0);
      p[3] = byte(a);
    }
  }
  return surface;
}

int InstallerSide(const char* out, const char* background) {
  SDL_Surface* bg = IMG_Load(background);
  SDL_Surface* icon = DrawIcon(128);
  SDL_Surface* side = SDL_CreateRGBSurfaceWithFormat(0, 164, 314, 24, SDL_PIXELFORMAT_BGR24);
  int rc = 1;
  if (!bg || !icon || !side) {
    std::fprintf(stderr, "cannot draw the installer picture: %s\n", SDL_GetError());
  } else {
    SDL_Rect middle{(bg->w - 164) / 2, (bg->h - 314) / 2, 164, 314};
    SDL_Rect top{(164 - 128) / 2, 36, 128, 128};
    SDL_SetSurfaceBlendMode(icon, SDL_BLENDMODE_BLEND);
    if (SDL_BlitSurface(bg, &middle, side, nullptr) != 0 || SDL_BlitSurface(icon, nullptr, side, &top) != 0 ||
        SDL_SaveBMP(side, out) != 0) {
      std::fprintf(stderr, "cannot write %s: %s\n", out, SDL_GetError());
    } else {
      rc = 0;
    }
  }
  SDL_FreeSurface(side);
  SDL_FreeSurface(icon);
  SDL_FreeSurface(bg);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--installer-side") return InstallerSide(argv[2], argv[3]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE]\n       %s --installer-side OUTPUT.bmp BACKGROUND.png\n", argv[0],
                 argv[0]);
    return 2;
  }
  const int size = argc > 2 ? std::atoi(argv[2]) : 64;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "size must be 16 to 1024\n");
    return 2;
  }
  SDL_Surface* surface = DrawIcon(size);
  if (!surface) {
    std::fprintf(stderr, "no surface: %s\n", SDL_GetError());
    return 1;
  }
  int rc = IMG_SavePNG(surface, argv[1]);
  SDL_FreeSurface(surface);
  if (rc != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[1], IMG_GetError());
    return 1;
  }
  return 0;
}
