// The generated files themselves: every file the script names exists and
// decodes, and what it holds is what the game expects of it (sizes, alpha
// where sprites need it, levels, lengths, channels, seamless loops).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asset_test_support.h"

namespace {

using assettest::Block;
using assettest::Decoded;

std::vector<Block> Script() { return assettest::ReadBlocks(assettest::ScriptPath()); }

std::string FileOf(const std::vector<Block>& blocks, const char* kind, const char* name) {
  const Block* b = assettest::FindBlock(blocks, kind, name);
  return b && b->keys.count("filename") ? assettest::GameFile(b->keys.at("filename")) : std::string();
}

// A decoded PNG as straight RGBA floats.
struct Picture {
  int w = 0, h = 0;
  std::vector<float> px;
  const float* At(int x, int y) const { return &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4]; }
  float Alpha(int x, int y) const { return At(x, y)[3]; }
};

Picture LoadPicture(const std::string& path) {
  Picture p;
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) return p;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return p;
  p.w = s->w;
  p.h = s->h;
  p.px.resize(std::size_t(p.w) * std::size_t(p.h) * 4);
  for (int y = 0; y < p.h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch);
    for (int x = 0; x < p.w * 4; ++x) p.px[std::size_t(y) * std::size_t(p.w) * 4 + std::size_t(x)] = row[x] / 255.0f;
  }
  SDL_FreeSurface(s);
  return p;
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

Rect SpriteRect(const std::vector<Block>& blocks, const char* name, std::string* textureFile) {
  Rect r;
  const Block* b = assettest::FindBlock(blocks, "Sprite", name);
  if (!b) return r;
  std::sscanf(b->keys.at("rect").c_str(), "%d , %d , %d , %d", &r.x, &r.y, &r.w, &r.h);
  *textureFile = FileOf(blocks, "Texture", b->keys.at("texture").c_str());
  return r;
}

float Peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

// RMS of channel c over frames [from, to).
double Rms(const Decoded& d, std::size_t from, std::size_t to, int c = 0) {
  double acc = 0;
  for (std::size_t i = from; i < to; ++i) {
    double v = d.samples[i * std::size_t(d.channels) + std::size_t(c)];
    acc += v * v;
  }
  return to > from ? std::sqrt(acc / double(to - from)) : 0.0;
}

// Zero crossings per second of channel 0 over [from, to) seconds, counted
// where the sound is above a small floor (and timed over those samples
// only, so silence neither adds nor dilutes): a rough pitch or brightness.
double CrossingRate(const Decoded& d, double from, double to) {
  // Quieter than about -33 dB under the peak counts as silence.
  const float floor = 0.0225f * Peak(d.samples);
  std::size_t a = std::size_t(from * d.rate), b = std::min(d.Frames(), std::size_t(to * d.rate));
  int crossings = 0, active = 0;
  for (std::size_t i = a + 1; i < b; ++i) {
    float x0 = d.samples[(i - 1) * std::size_t(d.channels)], x1 = d.samples[i * std::size_t(d.channels)];
    if (std::fabs(x0) + std::fabs(x1) < floor) continue;
    ++active;
    if ((x0 < 0) != (x1 < 0)) ++crossings;
  }
  return active ? crossings / (double(active) / d.rate) : 0.0;
}

// Median fundamental in Hz over [from, to) seconds, by autocorrelation in
// 2048-sample windows (80 Hz to 2 kHz; the shortest lag within 10 % of the
// best wins, so an octave below is not mistaken for the note).
double Pitch(const Decoded& d, double from, double to) {
  const std::size_t window = 2048, minLag = std::size_t(d.rate / 2000), maxLag = std::size_t(d.rate / 80);
  std::size_t a = std::size_t(from * d.rate), b = std::min(d.Frames(), std::size_t(to * d.rate));
  std::vector<double> found;
  for (std::size_t start = a; start + window + maxLag <= b; start += window / 2) {
    std::vector<double> r(maxLag + 1, 0.0);
    double energy = 0, best = 0;
    for (std::size_t i = 0; i < window; ++i) energy += double(d.samples[(start + i) * std::size_t(d.channels)]) *
                                                     d.samples[(start + i) * std::size_t(d.channels)];
    if (energy < 1e-3) continue;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
      for (std::size_t i = 0; i < window; ++i)
        r[lag] += double(d.samples[(start + i) * std::size_t(d.channels)]) *
                  d.samples[(start + i + lag) * std::size_t(d.channels)];
      best = std::max(best, r[lag]);
    }
    for (std::size_t lag = minLag + 1; lag < maxLag; ++lag)
      if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
        found.push_back(double(d.rate) / double(lag));
        break;
      }
  }
  if (found.empty()) return 0.0;
  std::sort(found.begin(), found.end());
  return found[found.size() / 2];
}

TEST(AssetFiles, EveryFileTheScriptNamesExistsAndDecodes) {
  std::vector<Block> blocks = Script();
  ASSERT_FALSE(blocks.empty());
  int files = 0;
  for (const Block& b : blocks) {
    if (!b.keys.count("filename")) continue;
    ++files;
    std::string path = assettest::GameFile(b.keys.at("filename"));
    SCOPED_TRACE(b.kind + " " + b.name + ": " + path);
    ASSERT_TRUE(std::filesystem::exists(path));
    if (b.kind == "Texture") {
      EXPECT_GT(LoadPicture(path).w, 0) << IMG_GetError();
    } else if (b.kind == "Sound" || b.kind == "Stream") {
      Decoded d = assettest::Decode(path);
      EXPECT_TRUE(d.ok);
      EXPECT_EQ(d.rate, 44100);
    }
  }
  EXPECT_GE(files, 15);  // two textures, two fonts, nine effects, two streams
}

// Each font shipped in Info/fonts/ carries its holders and its licence text.
TEST(AssetFiles, FontsTravelWithTheirLicences) {
  struct Case {
    const char* file;
    const char* holder;
    const char* licence;
  };
  const Case cases[] = {
      {"FerriteCore-COPYRIGHT.txt", "Froyo Tam", "SIL OPEN FONT LICENSE Version 1.1"},
      {"Beteckna-COPYRIGHT.txt", "Johan Mattsson", "License: GPL-3"},
      {"GPL-3.txt", "Free Software Foundation", "GNU GENERAL PUBLIC LICENSE\n                       Version 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<std::string> read = zorva_testing::ReadFileIfAny(assettest::InfoDir() + "/fonts/" + c.file);
    ASSERT_TRUE(read) << "missing beside the fonts";
    const std::string& text = *read;
    EXPECT_NE(text.find(c.holder), std::string::npos);
    EXPECT_NE(text.find(c.licence), std::string::npos);
  }
}

TEST(AssetFiles, BackgroundIsAnOpaqueDarkStarField) {
  Picture bg = LoadPicture(FileOf(Script(), "Texture", "bg"));
  ASSERT_GE(bg.w, 800);
  ASSERT_GE(bg.h, 600);
  double light = 0;
  int bright = 0, transparent = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const float* p = bg.At(x, y);
      float l = 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
      light += l;
      if (l > 0.6f) ++bright;
      if (p[3] < 1.0f) ++transparent;
    }
  EXPECT_EQ(transparent, 0);
  EXPECT_LT(light / (800.0 * 600.0), 0.15);  // dark: paddles and puck must stand out
  EXPECT_GT(bright, 100);                    // but with stars
}

TEST(AssetFiles, BannersAreCentredInTheirRegionsWithNothingAround) {
  std::vector<Block> blocks = Script();
  for (const char* name : {"Start", "Score"}) {
    SCOPED_TRACE(name);
    std::string file;
    Rect r = SpriteRect(blocks, name, &file);
    Picture atlas = LoadPicture(file);
    ASSERT_GE(atlas.w, r.x + r.w + 1);
    ASSERT_GE(atlas.h, r.y + r.h + 1);
    // Box of the clearly visible pixels (the letters and their glow).
    int x0 = atlas.w, x1 = -1, y0 = atlas.h, y1 = -1;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        if (atlas.Alpha(x, y) > 0.5f) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, x0);
    // Drawn with the script's hot spot at (400, 300), the letters are
    // centred there to within a pixel.
    float hx = 0, hy = 0;
    std::sscanf(assettest::FindBlock(blocks, "Sprite", name)->keys.at("hotspot").c_str(), "%f , %f", &hx, &hy);
    EXPECT_NEAR(400.0 - hx + (x0 - r.x + x1 - r.x + 1) / 2.0, 400.0, 1.0);
    EXPECT_NEAR(300.0 - hy + (y0 - r.y + y1 - r.y + 1) / 2.0, 300.0, 1.0);
    EXPECT_GT(x1 - x0, r.w / 2);  // the banner fills its region
    // The row below, the row above and the column right of the region are
    // clear, so filtering at the region's edges picks up nothing.
    for (int x = 0; x <= r.w; ++x) {
      EXPECT_EQ(atlas.Alpha(r.x + x, r.y - 1), 0.0f) << "above, x " << x;
      EXPECT_EQ(atlas.Alpha(r.x + x, r.y + r.h), 0.0f) << "below, x " << x;
    }
    for (int y = 0; y < r.h; ++y) EXPECT_EQ(atlas.Alpha(r.x + r.w, r.y + y), 0.0f) << "right, y " << y;
  }
}

TEST(AssetFiles, SmallSpritesAreSolidInTheMiddleClearAtTheCornersAndSymmetric) {
  std::vector<Block> blocks = Script();
  for (const char* name : {"puck1", "paddle", "Bullet_Green", "Bullet_Orange", "particle"}) {
    SCOPED_TRACE(name);
    std::string file;
    Rect r = SpriteRect(blocks, name, &file);
    Picture atlas = LoadPicture(file);
    ASSERT_GT(r.w, 0);
    ASSERT_GE(atlas.w, r.x + r.w);
    ASSERT_GE(atlas.h, r.y + r.h);
    EXPECT_GT(atlas.Alpha(r.x + r.w / 2, r.y + r.h / 2), 0.9f);
    for (int cy : {r.y, r.y + r.h - 1})
      for (int cx : {r.x, r.x + r.w - 1}) EXPECT_LT(atlas.Alpha(cx, cy), 0.1f) << cx << "," << cy;
    float worst = 0;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) {
        float a = atlas.Alpha(r.x + x, r.y + y);
        worst = std::max({worst, std::fabs(a - atlas.Alpha(r.x + r.w - 1 - x, r.y + y)),
                          std::fabs(a - atlas.Alpha(r.x + x, r.y + r.h - 1 - y))});
      }
    EXPECT_LT(worst, 0.02f);
  }
  // The particle sprite is white so that the systems' colours tint it.
  std::string file;
  Rect p = SpriteRect(blocks, "particle", &file);
  Picture atlas = LoadPicture(file);
  for (int y = p.y; y < p.y + p.h; ++y)
    for (int x = p.x; x < p.x + p.w; ++x) {
      const float* c = atlas.At(x, y);
      if (c[3] > 0.05f) {
        ASSERT_GT(std::min({c[0], c[1], c[2]}), 0.95f) << x << "," << y;
      }
    }
}

// What each effect is for, and a rough property a listener would notice.
enum class Shape { Any, RisingPitch, FallingPitch, Brightening, Low, Bright };
struct EffectCase {
  const char* name;
  double minSeconds, maxSeconds;
  Shape shape;
  float peak = 0.531f;  // -5.5 dBFS; the cues are set by loudness, the hum sits under the music
};

TEST(AssetFiles, EffectsAreMonoAtFullLevelWithTheirCharacter) {
  const EffectCase cases[] = {
      {"Menu_Horizontal", 0.02, 0.25, Shape::Bright}, {"Begin", 0.4, 2.0, Shape::RisingPitch, 0.70f},
      {"Score", 0.4, 2.5, Shape::Bright, 0.73f},      {"Disappointed", 1.0, 3.5, Shape::FallingPitch},
      {"Cheer", 0.8, 3.0, Shape::Any},                {"Gasp", 0.3, 1.5, Shape::Brightening},
      {"Impact_Boundary", 0.05, 0.6, Shape::Low},     {"Impact_Paddle", 0.05, 0.6, Shape::Bright},
      {"Artifact_Ambient", 0.5, 5.0, Shape::Low, 0.0596f},
  };
  std::vector<Block> blocks = Script();
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = assettest::Decode(FileOf(blocks, "Sound", c.name));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.channels, 1);
    EXPECT_GE(d.Seconds(), c.minSeconds);
    EXPECT_LE(d.Seconds(), c.maxSeconds);
    // Normalised to its level (the codec moves peaks a little).
    EXPECT_GT(Peak(d.samples), 0.84f * c.peak);
    EXPECT_LT(Peak(d.samples), std::min(1.0f, 1.12f * c.peak));
    double len = d.Seconds();
    switch (c.shape) {
      case Shape::RisingPitch:
        EXPECT_GT(Pitch(d, len * 0.4, len * 0.7), 1.3 * Pitch(d, 0.0, len * 0.2));
        break;
      case Shape::FallingPitch:
        EXPECT_LT(Pitch(d, len * 0.6, len * 0.95), 0.95 * Pitch(d, 0.0, len * 0.3));
        break;
      case Shape::Brightening:
        EXPECT_GT(CrossingRate(d, len * 0.55, len * 0.85), 1.2 * CrossingRate(d, 0.0, len * 0.3));
        break;
      case Shape::Low:
        EXPECT_LT(CrossingRate(d, 0.0, len), 600.0);
        break;
      case Shape::Bright:
        EXPECT_GT(CrossingRate(d, 0.0, std::min(len, 0.1)), 1500.0);
        break;
      case Shape::Any:
        break;
    }
  }
}

TEST(AssetFiles, AmbientHumLoopsWithoutASeamOrAFade) {
  Decoded d = assettest::Decode(FileOf(Script(), "Sound", "Artifact_Ambient"));
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.channels, 1);
  const std::vector<float>& s = d.samples;
  float biggestStep = 0;
  for (std::size_t i = 1; i < s.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(s[i] - s[i - 1]));
  // Across the loop point the wave moves no more than it does anywhere else.
  EXPECT_LE(std::fabs(s.front() - s.back()), biggestStep);
  // Nothing fades in or out at either end.
  double whole = Rms(d, 0, d.Frames());
  std::size_t edge = std::size_t(0.02 * d.rate);
  EXPECT_GT(Rms(d, 0, edge), 0.6 * whole);
  EXPECT_GT(Rms(d, d.Frames() - edge, d.Frames()), 0.6 * whole);
}

TEST(AssetFiles, MusicLoopsAreLongStereoLoudAndDifferent) {
  std::vector<Block> blocks = Script();
  Decoded menu = assettest::Decode(FileOf(blocks, "Stream", "MainMenu_Music"));
  Decoded match = assettest::Decode(FileOf(blocks, "Stream", "bgMusic_Pong"));
  for (const Decoded* d : {&menu, &match}) {
    ASSERT_TRUE(d->ok);
    EXPECT_EQ(d->channels, 2);
    EXPECT_GE(d->Seconds(), 45.0);
    // Their level is their loudness (mastering_test.cpp); here only that
    // they are far from silent.
    EXPECT_GT(Peak(d->samples), 0.3f);
    double left = Rms(*d, 0, d->Frames(), 0), right = Rms(*d, 0, d->Frames(), 1);
    EXPECT_GT(left, 0.05);
    EXPECT_GT(right, 0.05);
    // Real stereo: the channels differ.
    double side = 0;
    for (std::size_t i = 0; i < d->Frames(); ++i) {
      double v = d->samples[2 * i] - d->samples[2 * i + 1];
      side += v * v;
    }
    EXPECT_GT(std::sqrt(side / double(d->Frames())), 0.05 * left);
    // No silent gap or fade at the loop point: the last and first 200 ms
    // play at a level like the rest.
    std::size_t edge = std::size_t(0.2 * d->rate);
    EXPECT_GT(Rms(*d, d->Frames() - edge, d->Frames()), 0.3 * left);
    EXPECT_GT(Rms(*d, 0, edge), 0.3 * left);
    // Across the loop point the wave jumps no more than at any drum hit
    // inside the loop.
    for (int c = 0; c < 2; ++c) {
      float biggest = 0;
      for (std::size_t i = 1; i < d->Frames(); ++i)
        biggest = std::max(biggest, std::fabs(d->samples[2 * i + std::size_t(c)] - d->samples[2 * i - 2 + std::size_t(c)]));
      EXPECT_LE(std::fabs(d->samples[std::size_t(c)] - d->samples[2 * (d->Frames() - 1) + std::size_t(c)]), biggest)
          << "channel " << c;
    }
  }
  // Two tunes, not one: their first ten seconds do not match.
  std::size_t n = std::size_t(10 * 44100);
  ASSERT_GE(menu.Frames(), n);
  ASSERT_GE(match.Frames(), n);
  double dot = 0, a2 = 0, b2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double a = menu.samples[2 * i], b = match.samples[2 * i];
    dot += a * b, a2 += a * a, b2 += b * b;
  }
  EXPECT_LT(std::fabs(dot) / std::sqrt(a2 * b2), 0.5);
}

}  // namespace
