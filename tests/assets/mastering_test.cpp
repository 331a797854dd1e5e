// The generated sounds as a mastering engineer checks them, on the decoded
// files the game plays: true peaks under their ceilings, one-shots that
// start and end at silence, the loops at their loudness, a kick that is a
// drum and not a click, no partial folded back, and a wall bounce that is
// not one more beat of the drum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "asset_test_support.h"
#include "support/band_levels.h"
#include "support/loudness.h"

namespace {

using zorva_testing::ToDb;

assettest::Decoded Load(const char* kind, const char* name) {
  const std::vector<assettest::Block> blocks = assettest::ReadBlocks(assettest::ScriptPath());
  const assettest::Block* b = assettest::FindBlock(blocks, kind, name);
  if (b == nullptr || b->keys.count("filename") == 0) return {};
  return assettest::Decode(assettest::GameFile(b->keys.at("filename")));
}

std::vector<float> Channel(const assettest::Decoded& d, int c) {
  std::vector<float> out(d.Frames());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = d.samples[i * std::size_t(d.channels) + std::size_t(c)];
  return out;
}

std::vector<float> MonoSum(const assettest::Decoded& d) {
  std::vector<float> out(d.Frames(), 0.0f);
  for (std::size_t i = 0; i < out.size(); ++i)
    for (int c = 0; c < d.channels; ++c) out[i] += d.samples[i * std::size_t(d.channels) + std::size_t(c)];
  return out;
}

// Every asset's true peak after the codec, and the one-shots' ends. The
// ceilings are what the mix is built on: the effects at -5.5 dBTP (the
// codec may add a little), the wall and paddle hits lower, the gasp, cheer
// and groan higher, the cues set by loudness a few dB higher (they play at
// volume 12), the hum far under the music; the loops at their loudness
// stay under -1 dBTP. A loop joins its own start, so only the
// one-shots need to start and end on silence.
TEST(Mastering, EveryAssetPeaksUnderItsCeilingAndOneShotsStartAndEndAtSilence) {
  struct Case {
    const char* kind;
    const char* name;
    double ceilingDb;
    bool oneShot;
  };
  const Case cases[] = {
      {"Sound", "Menu_Horizontal", -5.0, true}, {"Sound", "Begin", -2.0, true},
      {"Sound", "Score", -2.0, true},           {"Sound", "Disappointed", -4.5, true},
      {"Sound", "Cheer", -4.5, true},           {"Sound", "Gasp", -3.5, true},
      {"Sound", "Impact_Boundary", -5.5, true}, {"Sound", "Impact_Paddle", -5.5, true},
      {"Sound", "Artifact_Ambient", -24.0, false}, {"Stream", "MainMenu_Music", -1.0, false},
      {"Stream", "bgMusic_Pong", -1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const assettest::Decoded d = Load(c.kind, c.name);
    ASSERT_TRUE(d.ok);
    double truePeak = 0, first = 0, last = 0;
    for (int ch = 0; ch < d.channels; ++ch) {
      const std::vector<float> x = Channel(d, ch);
      truePeak = std::max(truePeak, zorva_testing::TruePeak(x));
      first = std::max(first, double(std::fabs(x.front())));
      last = std::max(last, double(std::fabs(x.back())));
    }
    std::printf("%-17s true peak %6.2f dBTP, first %.5f, last %.5f\n", c.name, ToDb(truePeak), first, last);
    EXPECT_LE(ToDb(truePeak), c.ceilingDb);
    EXPECT_GE(ToDb(truePeak), c.ceilingDb - 8.0);  // and not lost far under it
    if (c.oneShot) {
      EXPECT_LT(first, 0.001);  // -60 dBFS: no step when it starts
      EXPECT_LT(last, 0.001);
    }
  }
}

// The title music plays at volume 100 and the match music at 75: both at
// -18.5 LUFS as heard, which with the effects makes a session of about -18.
TEST(Mastering, MusicLoopsPlayAtTheSessionsLoudness) {
  struct Case {
    const char* name;
    double gain;
  };
  for (const Case c : {Case{"MainMenu_Music", 1.0}, Case{"bgMusic_Pong", 0.75}}) {
    SCOPED_TRACE(c.name);
    const assettest::Decoded d = Load("Stream", c.name);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.channels, 2);
    std::vector<float> l = Channel(d, 0), r = Channel(d, 1);
    for (float& v : l) v *= float(c.gain);
    for (float& v : r) v *= float(c.gain);
    const double lufs = zorva_testing::IntegratedLoudness({&l, &r}, d.rate);
    std::printf("%s as played: %.2f LUFS\n", c.name, lufs);
    EXPECT_NEAR(lufs, -18.5, 0.7);
  }
}

// The match music's kick falls on every beat (4 steps of 5088 frames); on
// the first and third of each bar no snare falls with it. Its first three
// milliseconds move by small steps, as a drum's attack does; an instant
// attack stepped by 0.27 to 0.41 on every beat.
TEST(Mastering, MatchMusicKickHasAnAttackNotAClick) {
  const assettest::Decoded d = Load("Stream", "bgMusic_Pong");
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.channels, 2);
  const std::size_t beat = 4 * 5088, attack = std::size_t(0.003 * d.rate);
  float worst = 0;
  for (std::size_t at = 2 * beat; at + attack < d.Frames(); at += 2 * beat)
    for (std::size_t i = at; i < at + attack; ++i)
      for (std::size_t c = 0; c < 2; ++c)
        worst = std::max(worst, std::fabs(d.samples[2 * i + c] - d.samples[2 * (i - 1) + c]));
  std::printf("largest step in a kick's first 3 ms: %.3f\n", worst);
  EXPECT_LT(worst, 0.16f);  // what remains is the hi-hat that falls with it (0.116 measured)
}

// The serve cue's last note, C6 (1046.5 Hz), held from 0.225 s: its
// partials above the band (26th to 40th, 27 to 42 kHz) would fold back to
// 44100 - k * 1046.5 Hz, between harmonics. Each such place stays at least
// 52 dB under the note (folded, they stood 38 to 48 dB under it).
TEST(Mastering, ServeCueHasNoPartialFoldedBack) {
  const assettest::Decoded d = Load("Sound", "Begin");
  ASSERT_TRUE(d.ok);
  const std::size_t n = 4096, from = std::size_t(0.48 * d.rate);  // the earlier notes have died away
  ASSERT_GE(d.Frames(), from + n);
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i)
    a[i] = d.samples[from + i] * (0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * double(i) / double(n)));
  zorva_testing::Fft(a);
  const double binHz = double(d.rate) / double(n);
  auto levelNear = [&](double hz) {
    const long centre = std::lround(hz / binHz);
    double top = 0;
    for (long k = centre - 2; k <= centre + 2; ++k)
      if (k > 0 && k < long(n / 2)) top = std::max(top, std::abs(a[std::size_t(k)]));
    return top;
  };
  const double note = levelNear(1046.5);
  ASSERT_GT(note, 0.0);
  double worst = -200;
  for (int k = 26; k <= 40; ++k) {
    const double folded = double(d.rate) - k * 1046.5;
    worst = std::max(worst, ToDb(levelNear(folded) / note));
  }
  std::printf("folded places against the note: at most %.1f dB\n", worst);
  EXPECT_LT(worst, -52.0);  // -57 measured: the codec's noise beside the partials at 2 to 4 kHz (-71 before it)
}

// How alike a sound and a stretch of music sound: the largest normalised
// cross-correlation over the lags that put the sound inside the stretch.
double Likeness(const std::vector<float>& sound, const std::vector<float>& music, std::size_t from, std::size_t to) {
  double s2 = 0;
  for (float v : sound) s2 += double(v) * v;
  double best = 0;
  for (std::size_t at = from; at + sound.size() <= to && at + sound.size() <= music.size(); at += 4) {
    double dot = 0, m2 = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
      dot += double(sound[i]) * music[at + i];
      m2 += double(music[at + i]) * music[at + i];
    }
    if (m2 > 0 && s2 > 0) best = std::max(best, std::fabs(dot) / std::sqrt(s2 * m2));
  }
  return best;
}

// The wall bounce against the match music's drum: around each of the first
// sixteen beats (the groove, where the kick plays with the least on top),
// it correlates far less than a bounce made of the drum's own band did
// (0.6 to 0.79).
TEST(Mastering, WallBounceIsToldApartFromTheDrum) {
  const assettest::Decoded music = Load("Stream", "bgMusic_Pong");
  const assettest::Decoded bounce = Load("Sound", "Impact_Boundary");
  ASSERT_TRUE(music.ok && bounce.ok);
  const std::vector<float> mix = MonoSum(music), thud = bounce.samples;
  // The bounce's first 150 ms, where nearly all of it is.
  const std::vector<float> body(thud.begin(), thud.begin() + std::ptrdiff_t(std::min<std::size_t>(thud.size(), 6615)));
  const std::size_t beat = 4 * 5088, slack = std::size_t(0.01 * music.rate);
  double worst = 0;
  for (int b = 1; b <= 16; ++b) {
    const std::size_t at = std::size_t(b) * beat;
    worst = std::max(worst, Likeness(body, mix, at - slack, at + slack + body.size()));
  }
  std::printf("wall bounce against the drum's beats: correlation at most %.2f\n", worst);
  EXPECT_LT(worst, 0.4);
}

}  // namespace
