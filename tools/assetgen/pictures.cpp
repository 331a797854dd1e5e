/*
 * Paints two pictures from formulas, hashed noise and seeded random numbers: an 800 by 600
 * starfield with court markings, and an atlas of sprites and two text banners. The background's
 * base pass overwrites pixels, so it must run before the stars and markings, which are added as
 * light. Atlas pieces are drawn inside rectangles of the layout, as a soft glow first and the
 * solid shape over it. Banner letters start as SDL_ttf masks, which are blurred to make their
 * glow. Random draws come from fixed seeds, so their order is part of the picture.
 */
#include "pictures.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "rng.h"

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265358979f;

// Smooth value noise on an integer lattice, in 0..1.
float ValueNoise(float x, float y, std::uint32_t seed) {
  // floor keeps the fraction in 0..1 for negative coordinates too; a plain cast would round those
  // toward zero.
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - float(xi), fy = y - float(yi);
  auto corner = [&](int i, int j) { return float(Hash3(xi + i, yi + j, seed) & 0xFFFFFF) / float(0xFFFFFF); };
  // This curve has zero slope at both ends, so neighbouring cells join without a crease. At fx =
  // 0.25 it gives 0.0625 * 2.5 = 0.156.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
  float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

// Fractal sum of octaves, in about 0..1.
float Fbm(float x, float y, std::uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(x, y, seed + std::uint32_t(o) * 101u);
    // Dividing by the summed weights keeps the range the same for any octave count: three octaves
    // weigh 0.5 + 0.25 + 0.125 = 0.875. With no octaves the result would be 0 / 0, so at least one
    // is required.
    norm += amp;
    // The uneven factor and the shifts keep the lattices of the octaves from lining up.
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    amp *= 0.5f;
  }
  return sum / norm;
}

// Coverage of a pixel by a shape given as a signed-distance-like function,
// sampled 4 x 4 inside the pixel.
template <typename F>
float Coverage(int x, int y, F inside) {
  float acc = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) acc += inside(float(x) + (float(i) + 0.5f) / 4.0f, float(y) + (float(j) + 0.5f) / 4.0f);
  // The functions passed in return 0 or 1, so coverage moves in steps of 1/16: an edge that takes
  // in 6 sample points gives 0.375.
  return acc / 16.0f;
}

void DrawBackgroundMarkings(Canvas& bg) {
  const Rgb line = Hex(0x4FC8FF);
  const Rgb rail = Hex(0x3A7BFF);
  // Dashed centre line with a soft halo.
  for (int y = 50; y < 550; ++y) {
    // Twelve rows lit, twelve dark: rows 50 to 61 are a dash, 62 to 73 a gap.
    bool dash = ((y - 50) / 12) % 2 == 0;
    for (int x = 388; x < 412; ++x) {
      float d = std::fabs(float(x) + 0.5f - 400.0f);
      float halo = 0.05f * std::exp(-d * d / 40.0f);
      // The larger edge comes first here and in later calls, so the code counts on Smoothstep
      // falling as the distance grows.
      float core = dash ? 0.30f * Smoothstep(2.0f, 0.8f, d) : 0.0f;
      bg.AddLight(x, y, line, halo + core);
    }
  }
  // Centre circle and a dim spot in its middle.
  for (int y = 200; y < 400; ++y)
    for (int x = 300; x < 500; ++x) {
      float dx = float(x) + 0.5f - 400.0f, dy = float(y) + 0.5f - 300.0f;
      float r = std::sqrt(dx * dx + dy * dy);
      // Ring and spot have both faded to almost nothing 100 pixels from the centre, so the square
      // loop area leaves no visible border.
      float ring = 0.28f * Smoothstep(1.6f, 0.5f, std::fabs(r - 72.0f)) + 0.06f * std::exp(-(r - 72.0f) * (r - 72.0f) / 30.0f);
      float spot = 0.05f * std::exp(-r * r / 900.0f);
      bg.AddLight(x, y, line, ring + spot);
    }
  // Neon edges just inside the two wall bands, and faint goal zones.
  for (int y = 50; y < 550; ++y) {
    float top = float(y) - 50.0f, bottom = 550.0f - float(y);
    // Each wall edge is a narrow bright falloff plus a wide dim one. The top edge gives 0.35 +
    // 0.10 = 0.45 at y = 50 and about 0.04 ten rows lower.
    float edge = 0.35f * std::exp(-top / 2.0f) + 0.10f * std::exp(-top / 10.0f) + 0.35f * std::exp(-bottom / 2.0f) +
                 0.10f * std::exp(-bottom / 10.0f);
    for (int x = 0; x < 800; ++x) {
      float left = std::fabs(float(x) + 0.5f - 45.0f), right = std::fabs(float(x) + 0.5f - 755.0f);
      float goal = 0.07f * std::exp(-left * left / 50.0f) + 0.07f * std::exp(-right * right / 50.0f);
      bg.AddLight(x, y, rail, edge);
      bg.AddLight(x, y, Hex(0xFF3D7F), goal);
    }
  }
}

}  // namespace

Canvas MakeBackground() {
  constexpr int W = 800, H = 600;
  Canvas bg(W, H);
  const Rgb deep = Hex(0x03040C), mid = Hex(0x0A0B24);
  const Rgb nebulaA = Hex(0x6A1F7A), nebulaB = Hex(0x0F5C7A), nebulaC = Hex(0x2B2F9E);
  Rng dither(0xD17E5EEDull);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float u = (float(x) + 0.5f) / float(W), v = (float(y) + 0.5f) / float(H);
      // The 0.75 is H / W, which makes the vignette round in pixels. In a corner it is about 1 -
      // 1.4 * 0.39 = 0.45, so the 0.3 floor below takes effect only if the 1.4 is raised well
      // above its present value.
      float dx = u - 0.5f, dy = (v - 0.5f) * 0.75f;
      float vignette = 1.0f - 1.4f * (dx * dx + dy * dy);
      Rgb c = Scale(Mix(deep, mid, v * 0.6f + 0.2f), std::max(0.3f, vignette));
      // Two nebula layers: broad clouds carved by a finer, sharper mask.
      float n1 = Fbm(u * 3.2f, v * 2.4f, 11u, 5);
      float n2 = Fbm(u * 4.0f + 9.0f, v * 3.0f + 2.0f, 29u, 5);
      float veil = Smoothstep(0.45f, 0.8f, n1);
      float wisps = Smoothstep(0.5f, 0.85f, n2) * Fbm(u * 14.0f, v * 11.0f, 47u, 3);
      // A diagonal band centred on v = 0.35 at the left edge and v = 0.6 at the right. It is
      // multiplied by veil, so it shows only where there is cloud.
      float band = std::exp(-std::pow((v - 0.35f - 0.25f * u) * 3.0f, 2.0f));
      c.r += (nebulaA.r * veil * 0.42f + nebulaB.r * wisps * 0.55f + nebulaC.r * band * veil * 0.3f);
      c.g += (nebulaA.g * veil * 0.42f + nebulaB.g * wisps * 0.55f + nebulaC.g * band * veil * 0.3f);
      c.b += (nebulaA.b * veil * 0.42f + nebulaB.b * wisps * 0.55f + nebulaC.b * band * veil * 0.3f);
      // A fraction of a level of noise hides banding in the gradients.
      float d = float(dither.Unit() - 0.5) / 255.0f;
      float* p = bg.At(x, y);
      p[0] = c.r + d;
      p[1] = c.g + d;
      p[2] = c.b + d;
      p[3] = 1.0f;
    }

  // The stars have their own generator, so a change to the dither draws does not move them. Within
  // it, one more or one fewer draw rearranges everything that follows.
  Rng stars(0x57A125ull);
  const Rgb tints[] = {Hex(0xFFFFFF), Hex(0xBFD8FF), Hex(0xFFE9C4), Hex(0xA8C4FF), Hex(0xFFD0D0)};
  // Faint dust: single pixels.
  for (int i = 0; i < 1400; ++i) {
    int x = stars.Int(0, W - 1), y = stars.Int(0, H - 1);
    // Cubing makes most of the dust faint: a draw of 0.5 gives 0.125 * 0.45 + 0.04 = 0.096, one
    // near 1 gives 0.49.
    float k = float(std::pow(stars.Unit(), 3.0) * 0.45 + 0.04);
    bg.AddLight(x, y, tints[stars.Int(0, 4)], k);
  }
  // Soft stars.
  for (int i = 0; i < 160; ++i) {
    // Draws sit in separate initializers because the evaluation order of arguments in one call is
    // not fixed, and the picture could then differ between builds.
    float x = float(stars.Range(0, W)), y = float(stars.Range(0, H));
    float r = float(stars.Range(0.5, 1.1));
    float k = float(stars.Range(0.3, 0.9));
    int tint = stars.Int(0, 4);
    bg.AddGlowDot(x, y, r, tints[tint], k);
  }
  // A few bright stars with a halo and a four-point glint.
  for (int i = 0; i < 14; ++i) {
    // The margin of 20 keeps the glint's arms, at most 11 pixels long, inside the picture.
    float x = float(stars.Range(20, W - 20)), y = float(stars.Range(20, H - 20));
    Rgb tint = tints[stars.Int(0, 4)];
    float k = float(stars.Range(0.6, 1.0));
    bg.AddGlowDot(x, y, 0.9f, tint, k);
    bg.AddGlowDot(x, y, 3.5f, tint, 0.12f * k);
    int arm = stars.Int(5, 11);
    for (int a = -arm; a <= arm; ++a) {
      // Dividing by arm + 1 leaves the tips faintly lit: with arm = 5 the tip gets (1 - 5/6)^2 =
      // 1/36 of the strength at a = 0. The centre pixel is lit by both arms.
      float f = k * 0.5f * std::pow(1.0f - std::fabs(float(a)) / float(arm + 1), 2.0f);
      bg.AddLight(int(x) + a, int(y), tint, f);
      bg.AddLight(int(x), int(y) + a, tint, f);
    }
  }
  DrawBackgroundMarkings(bg);
  return bg;
}

namespace {

// A glowing disc: hot core, coloured rim, halo to the sprite's edge.
void DrawDisc(Canvas& c, AtlasRect r, float coreRadius, Rgb core, Rgb glow) {
  float cx = float(r.w) / 2.0f, cy = float(r.h) / 2.0f, edge = float(std::min(r.w, r.h)) / 2.0f;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      float cover = Coverage(x, y, [&](float px, float py) {
        float d = std::hypot(px - cx, py - cy);
        return d <= coreRadius ? 1.0f : 0.0f;
      });
      float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      // Clamping the distance at 0 keeps the halo at full strength under the core, so the core's
      // soft edge blends into glow. Its width is 0.45 of the gap between core and sprite edge, so
      // coreRadius must be smaller than edge. The last factor brings it to zero within the final
      // pixel.
      float halo = 0.85f * std::exp(-std::pow(std::max(0.0f, d - coreRadius) / (0.45f * (edge - coreRadius)), 2.0f)) *
                   Smoothstep(edge, edge - 1.0f, d);
      // The fill shifts toward the glow colour with the square of the radius, reaching 55 percent
      // at the rim.
      float shade = Clamp01(d / coreRadius);
      c.Over(r.x + x, r.y + y, glow, halo);
      c.Over(r.x + x, r.y + y, Mix(core, glow, 0.55f * shade * shade), cover);
    }
}

void DrawPaddle(Canvas& c, AtlasRect r) {
  const Rgb core = Hex(0xEFFBFF), rim = Hex(0x39C6FF), glow = Hex(0x1E7BFF);
  float cx = float(r.w) / 2.0f, halfW = 3.0f, top = 4.0f, bottom = float(r.h) - 4.0f, round = 3.0f;
  auto dist = [&](float px, float py) {  // distance outside the rounded bar
    // The result is negative inside, 0 on the outline and positive outside. As halfW equals round,
    // qx is simply the distance from the axis and the ends are half circles; on the axis, away
    // from the ends, the result is 0 + 0 - 3 = -3.
    float qx = std::fabs(px - cx) - (halfW - round);
    float qy = std::max(top + round - py, py - (bottom - round));
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - round;
  };
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      float cover = Coverage(x, y, [&](float px, float py) { return dist(px, py) <= 0.0f ? 1.0f : 0.0f; });
      float d = dist(float(x) + 0.5f, float(y) + 0.5f);
      float halo = 0.8f * std::exp(-std::pow(std::max(d, 0.0f) / 2.6f, 2.0f)) * Smoothstep(5.0f, 3.5f, d);
      float across = std::fabs(float(x) + 0.5f - cx) / halfW;
      float along = (float(y) + 0.5f) / float(r.h);
      Rgb fill = Mix(core, rim, Clamp01(across * across * 0.9f + 0.15f * std::fabs(along - 0.5f)));
      c.Over(r.x + x, r.y + y, glow, halo);
      c.Over(r.x + x, r.y + y, fill, cover);
    }
}

void DrawParticle(Canvas& c, AtlasRect r) {
  // The width sets the centre and radius on both axes, so the rectangle is expected to be square.
  float cx = float(r.w) / 2.0f, radius = float(r.w) / 2.0f;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cx) / radius;
      // The test also keeps pow from getting a negative base, which with the exponent 1.8 would
      // give NaN.
      float a = d >= 1.0f ? 0.0f : std::pow(1.0f - d, 1.8f);
      c.Over(r.x + x, r.y + y, Hex(0xFFFFFF), a);
    }
}

// Letters of text at the given point size into a mask, advancing by each
// glyph's advance plus tracking. Returns the mask's ink box through the
// out parameters (x0, y0 inclusive, x1, y1 exclusive).
struct Lettering {
  Plane mask{1, 1};
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Measures the text in a first pass to size the mask, then draws it glyph by glyph in a second.
// SDL_ttf must be initialised, and text must be ASCII, as each byte is taken as a whole character.
bool RenderLettering(const std::string& fontPath, int pointSize, const char* text, int tracking, Lettering* out,
                     std::string* error) {
  TTF_Font* font = TTF_OpenFont(fontPath.c_str(), pointSize);
  if (!font) {
    *error = fontPath + ": " + TTF_GetError();
    return false;
  }
  TTF_SetFontStyle(font, TTF_STYLE_BOLD);  // banner letters want more weight than the text face
  int width = 0;
  for (const char* p = text; *p; ++p) {
    int minx, maxx, miny, maxy, advance;
    TTF_GlyphMetrics32(font, Uint32(static_cast<unsigned char>(*p)), &minx, &maxx, &miny, &maxy, &advance);
    // Must match the pen step of the second pass, or letters run off the mask.
    width += advance + tracking;
  }
  int height = TTF_FontHeight(font);
  // Four spare pixels on each side take strokes that reach past their advance; ink beyond that is
  // skipped below.
  Plane mask(width + 8, height + 8);
  int pen = 4;
  SDL_Color white{255, 255, 255, 255};
  for (const char* p = text; *p; ++p) {
    Uint32 ch = Uint32(static_cast<unsigned char>(*p));
    int minx, maxx, miny, maxy, advance;
    TTF_GlyphMetrics32(font, ch, &minx, &maxx, &miny, &maxy, &advance);
    char one[2] = {*p, 0};
    SDL_Surface* glyph = TTF_RenderUTF8_Blended(font, one, white);
    if (!glyph) {
      *error = std::string("TTF_RenderUTF8_Blended: ") + TTF_GetError();
      TTF_CloseFont(font);
      return false;
    }
    // RGBA32 names the byte order in memory, so byte 3 of a pixel is its alpha on any host.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(glyph);
    if (!rgba) {
      *error = std::string("SDL_ConvertSurfaceFormat: ") + SDL_GetError();
      TTF_CloseFont(font);
      return false;
    }
    for (int y = 0; y < rgba->h; ++y) {
      const Uint8* row = static_cast<const Uint8*>(rgba->pixels) + std::size_t(y) * std::size_t(rgba->pitch);
      for (int x = 0; x < rgba->w; ++x) {
        int mx = pen + x, my = 4 + y;
        if (mx < 0 || my < 0 || mx >= mask.w || my >= mask.h) continue;
        // Neighbouring glyph boxes can overlap. Keeping the larger value stops a glyph's empty
        // corner from erasing the letter before it.
        mask(mx, my) = std::max(mask(mx, my), float(row[std::size_t(x) * 4 + 3]) / 255.0f);
      }
    }
    SDL_FreeSurface(rgba);
    pen += advance + tracking;
  }
  TTF_CloseFont(font);
  // The box starts inside out, so the first ink pixel sets all four sides, and a mask without ink
  // leaves x1 at 0 for the check below.
  out->x0 = mask.w;
  out->y0 = mask.h;
  out->x1 = out->y1 = 0;
  for (int y = 0; y < mask.h; ++y)
    for (int x = 0; x < mask.w; ++x)
      if (mask(x, y) > 0.02f) {
        out->x0 = std::min(out->x0, x);
        out->y0 = std::min(out->y0, y);
        out->x1 = std::max(out->x1, x + 1);
        out->y1 = std::max(out->y1, y + 1);
      }
  out->mask = std::move(mask);
  if (out->x1 <= out->x0) {
    *error = fontPath + ": no ink for \"" + text + "\"";
    return false;
  }
  return true;
}

struct BannerStyle {
  const char* text;
  int inkHeight;     // wanted height of the letters' ink
  int maxInkWidth;   // widest the letters may be
  int tracking;      // extra pixels between letters
  Rgb top, bottom;   // letter fill, top to bottom
  Rgb rim, glow;     // tight and wide glow
  bool flankBars;    // glowing bars left and right of the text
  bool frameBars;    // glowing bars above and below the text
};

bool DrawBanner(Canvas& atlas, AtlasRect r, const BannerStyle& s, const std::string& fontPath, std::string* error) {
  // Find the point size whose ink is as tall as wanted (and not too wide).
  Lettering best;
  bool found = false;
  for (int size = 8; size <= 96; ++size) {
    Lettering l;
    if (!RenderLettering(fontPath, size, s.text, s.tracking, &l, error)) return false;
    // Sizes are tried upward, so the first one that is too big ends the search and best holds the
    // one before it. If even size 8 is too big, nothing is found.
    if (l.y1 - l.y0 > s.inkHeight || l.x1 - l.x0 > s.maxInkWidth) break;
    best = std::move(l);
    found = true;
  }
  if (!found) {
    *error = fontPath + ": letters do not fit the banner";
    return false;
  }
  int inkW = best.x1 - best.x0, inkH = best.y1 - best.y0;
  // Centre the ink in the banner rectangle.
  int offX = (r.w - inkW) / 2 - best.x0, offY = (r.h - inkH) / 2 - best.y0;
  Plane letters(r.w, r.h);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      int mx = x - offX, my = y - offY;
      if (mx >= 0 && my >= 0 && mx < best.mask.w && my < best.mask.h) letters(x, y) = best.mask(mx, my);
    }
  // Bars are added to the same mask as the letters and so share their blur, glow and fill.
  Plane shape = letters;
  if (s.flankBars) {
    int textLeft = (r.w - inkW) / 2, textRight = textLeft + inkW;
    int cy = r.h / 2;
    for (int x = 6; x < r.w - 6; ++x) {
      if (x > textLeft - 12 && x < textRight + 12) continue;
      float fromText = x < textLeft ? float(textLeft - 12 - x) : float(x - textRight - 12);
      // The bars are brightest 12 pixels from the text and fade outward: with textLeft = 40 the
      // span is 22, and the left bar goes from 1 at x = 28 to 0 at x = 6. The span is positive
      // only if textLeft is above 18.
      float span = float(textLeft - 18);
      float fade = Clamp01(1.0f - fromText / span);
      shape(x, cy - 1) = std::max(shape(x, cy - 1), fade);
      shape(x, cy) = std::max(shape(x, cy), fade);
    }
  }
  if (s.frameBars) {
    int textLeft = (r.w - inkW) / 2, textTop = offY + best.y0;
    // Both bars lie 6 rows from the ink, as its last row is textTop + inkH - 1.
    int rows[2] = {textTop - 6, textTop + inkH + 5};
    for (int row : rows) {
      if (row < 3 || row >= r.h - 3) continue;
      for (int x = textLeft - 4; x < textLeft + inkW + 4; ++x) {
        float u = (float(x - textLeft) + 4.0f) / float(inkW + 8);
        float fade = Smoothstep(0.0f, 0.25f, u) * Smoothstep(1.0f, 0.75f, u);
        if (x >= 0 && x < r.w) shape(x, row) = std::max(shape(x, row), fade);
      }
    }
  }
  Plane tight = Blur(shape, 1.6f), wide = Blur(shape, 4.5f);
  Canvas banner(r.w, r.h);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      // Glow fades out before the rectangle's edge so nothing is cut hard.
      float edge = std::min({float(x) + 0.5f, float(r.w - x) - 0.5f, float(y) + 0.5f, float(r.h - y) - 0.5f});
      float keep = Smoothstep(0.0f, 4.0f, edge);
      // Clamping gives the upper frame bar the top colour and the lower one the bottom colour.
      float t = Clamp01((float(y) - float(offY + best.y0)) / float(inkH));
      // Blurring thins the mask, so it is boosted and then clamped to stay a valid opacity. The
      // layers go from wide glow to rim to fill.
      banner.Over(x, y, s.glow, Clamp01(wide(x, y) * 1.6f) * 0.75f * keep);
      banner.Over(x, y, s.rim, Clamp01(tight(x, y) * 1.8f) * 0.9f * keep);
      banner.Over(x, y, Mix(s.top, s.bottom, t), shape(x, y));
    }
  atlas.Compose(banner, r.x, r.y);
  return true;
}

}  // namespace

// Everything is drawn into a local canvas that is moved out at the end, so a failure leaves *atlas
// untouched. SDL_ttf is started if needed and left running.
bool MakeAtlas(const std::string& fontPath, Canvas* atlas, std::string* error) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    *error = std::string("TTF_Init: ") + TTF_GetError();
    return false;
  }
  Canvas c(kAtlasWidth, kAtlasHeight);
  BannerStyle start{"START", 31, 132, 1, Hex(0xFFFFFF), Hex(0x9FF0FF), Hex(0x29C8FF), Hex(0x1A4DFF), false, true};
  BannerStyle score{"SCORE", 22, 150, 6, Hex(0xFFFBE8), Hex(0xFFC23A), Hex(0xFF8A1F), Hex(0xFF3D1F), true, false};
  if (!DrawBanner(c, kStartBanner, start, fontPath, error)) return false;
  if (!DrawBanner(c, kScoreBanner, score, fontPath, error)) return false;
  DrawDisc(c, kPuck, 4.5f, Hex(0xFFFFFF), Hex(0xFFB43C));
  DrawPaddle(c, kPaddle);
  DrawDisc(c, kBulletGreen, 3.0f, Hex(0xEFFFEA), Hex(0x2BFF4F));
  DrawDisc(c, kBulletOrange, 3.0f, Hex(0xFFF6E6), Hex(0xFF8A1A));
  DrawParticle(c, kParticle);
  *atlas = std::move(c);
  return true;
}

}  // namespace assetgen
