// The match's mix as the game plays it, from the generated files at the
// game's volumes (linear gain volume / 100): music at 75, the serve and
// point cues at 12, an artifact's hum at up to 100. Levels are compared per
// third-octave band at every place in the music where a sound may start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "asset_test_support.h"
#include "support/band_levels.h"
#include "support/loudness.h"

namespace {

using zorva_testing::BandPowers;
using zorva_testing::MostAboveDb;
using zorva_testing::WholeAboveDb;

constexpr double kMusicGain = 0.75, kCueGain = 0.12, kHumGain = 1.0;
// What OpenAL Soft puts of a centred mono effect at volume 100 on each side
// of its stereo mix (measured on its wave output).
constexpr double kCentredGain = 0.596;

struct Music {
  std::vector<float> left, right;
};

std::string SoundFile(const char* kind, const char* name) {
  const std::vector<assettest::Block> blocks = assettest::ReadBlocks(assettest::ScriptPath());
  const assettest::Block* b = assettest::FindBlock(blocks, kind, name);
  return b && b->keys.count("filename") ? assettest::GameFile(b->keys.at("filename")) : std::string();
}

Music LoadMatchMusic() {
  Music m;
  const assettest::Decoded d = assettest::Decode(SoundFile("Stream", "bgMusic_Pong"));
  if (!d.ok || d.channels != 2) return m;
  for (std::size_t i = 0; i < d.Frames(); ++i) {
    m.left.push_back(d.samples[2 * i]);
    m.right.push_back(d.samples[2 * i + 1]);
  }
  return m;
}

std::vector<float> LoadEffect(const char* name) {
  const assettest::Decoded d = assettest::Decode(SoundFile("Sound", name));
  return d.ok && d.channels == 1 ? d.samples : std::vector<float>();
}

// Per band, the louder side of the music over [from, from + frames).
std::vector<double> MusicBands(const Music& m, std::size_t from, std::size_t frames) {
  return zorva_testing::LouderSide(BandPowers(m.left, from, from + frames, kMusicGain),
                                   BandPowers(m.right, from, from + frames, kMusicGain));
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::size_t(q * double(v.size() - 1))];
}

// How far the effect (at gain) stands over the match music in its best
// third-octave band, started at every quarter second of the music.
std::vector<double> BestBandMargins(const Music& music, const std::vector<float>& effect, double gain) {
  const std::size_t loud = zorva_testing::LoudFrames(effect);
  const std::vector<double> bands = BandPowers(effect, 0, loud, gain);
  std::vector<double> best;
  for (std::size_t at = 0; at + loud <= music.left.size(); at += zorva_testing::kBandRate / 4)
    best.push_back(MostAboveDb(bands, MusicBands(music, at, loud)));
  return best;
}

float Peak(const std::vector<float>& v) {
  float p = 0;
  for (float x : v) p = std::max(p, std::fabs(x));
  return p;
}

// A cue is heard when, in some band, it stands above the music there. A tone
// is detected in a band of music at about 4 dB below it; OpenAL Soft's
// stereo mix puts a centred mono effect 4.5 dB lower on each side than these
// file levels, where stereo music passes unchanged. So +4 dB here is still
// above that threshold at the music's densest moment, and +6 dB, at 90 % of
// the places a cue may start, is about 6 dB above it: clearly heard. The
// mastering this replaced sat at -6 and -2 dB (median 0 and +5).
TEST(MatchMix, ServeAndPointCuesStandAboveTheMusicInSomeBand) {
  const Music music = LoadMatchMusic();
  ASSERT_GT(music.left.size(), std::size_t(45 * zorva_testing::kBandRate));
  for (const char* name : {"Begin", "Score"}) {
    SCOPED_TRACE(name);
    const std::vector<float> cue = LoadEffect(name);
    ASSERT_FALSE(cue.empty());
    const std::size_t loud = zorva_testing::LoudFrames(cue);
    const std::vector<double> best = BestBandMargins(music, cue, kCueGain);
    float mixPeak = 0;
    for (std::size_t at = 0; at + loud <= music.left.size(); at += zorva_testing::kBandRate / 4) {
      for (std::size_t i = 0; i < cue.size() && at + i < music.left.size(); ++i)
        for (const std::vector<float>* side : {&music.left, &music.right})
          mixPeak = std::max(mixPeak, std::fabs(float(kMusicGain) * (*side)[at + i] + float(kCueGain) * cue[i]));
    }
    std::printf("%s over the music, best band: worst %.1f dB, 10th percentile %.1f dB, median %.1f dB; mix peak %.3f\n",
                name, Quantile(best, 0.0), Quantile(best, 0.1), Quantile(best, 0.5), mixPeak);
    EXPECT_GE(Quantile(best, 0.0), 4.0);
    EXPECT_GE(Quantile(best, 0.1), 6.0);
    EXPECT_LT(mixPeak, 1.0f);  // no clipping
  }
}

// The effects the match plays at full volume (the groan at 50) against the
// match music, as the serve and point cues above, at the worst place and at
// the tenth percentile. Before the mix was mastered the wall stood 3.6 and
// 5.0 dB over the music, the paddle 15.9 and 22.8, the gasp 12.8 and 15.5,
// the cheer 7.6 and 9.8, the groan 7.5 and 9.7. The gasp, cheer and groan
// stand as far over it now. The wall's knock, moved above the drum's band,
// stands far higher at most places (10th percentile 11.3 dB, median 26)
// and lower at two places of the music (0.8 and 2.2 dB); the paddle is
// 0.5 dB short at its worst place: the hits' sum below leaves no more room.
TEST(MatchMix, EffectsStandAboveTheMusicInSomeBand) {
  const Music music = LoadMatchMusic();
  ASSERT_GT(music.left.size(), std::size_t(45 * zorva_testing::kBandRate));
  struct Case {
    const char* name;
    double gain, worstDb, tenthDb;
  };
  const Case cases[] = {
      {"Impact_Boundary", 1.0, 0.5, 10.0}, {"Impact_Paddle", 1.0, 15.2, 22.0}, {"Gasp", 1.0, 12.8, 15.5},
      {"Cheer", 1.0, 7.6, 9.8},           {"Disappointed", 0.5, 7.5, 9.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> effect = LoadEffect(c.name);
    ASSERT_FALSE(effect.empty());
    const std::vector<double> best = BestBandMargins(music, effect, c.gain);
    std::printf("%s over the music, best band: worst %.1f dB, 10th percentile %.1f dB, median %.1f dB\n", c.name,
                Quantile(best, 0.0), Quantile(best, 0.1), Quantile(best, 0.5));
    EXPECT_GE(Quantile(best, 0.0), c.worstDb);
    EXPECT_GE(Quantile(best, 0.1), c.tenthDb);
  }
}

// At a corner the wall and the paddle are hit in one frame, and OpenAL
// starts both in the same mixing period: the two files add up to about 1.8
// times one's peak. Started together at every
// half millisecond of the match music, the mix's true peak stays under
// -1 dBTP on both sides.
TEST(MatchMix, WallAndPaddleHitTogetherOnTheMusicStayUnderMinusOneDbtp) {
  const Music music = LoadMatchMusic();
  const std::vector<float> wall = LoadEffect("Impact_Boundary"), paddle = LoadEffect("Impact_Paddle");
  ASSERT_GT(music.left.size(), std::size_t(45 * zorva_testing::kBandRate));
  ASSERT_FALSE(wall.empty() || paddle.empty());
  std::vector<float> both(std::max(wall.size(), paddle.size()), 0.0f);
  for (std::size_t i = 0; i < wall.size(); ++i) both[i] += float(kCentredGain) * wall[i];
  for (std::size_t i = 0; i < paddle.size(); ++i) both[i] += float(kCentredGain) * paddle[i];
  const std::size_t span = std::min<std::size_t>(both.size(), zorva_testing::kBandRate / 20);  // their peaks lie in it
  const float ceiling = float(std::pow(10.0, -1.0 / 20.0));
  // The sample peak of every place; the true peak (between the samples) of
  // those within 0.5 dB of the ceiling.
  double worstSample = 0, worstTrue = 0;
  std::vector<float> left(span), right(span);
  for (std::size_t at = 0; at + span <= music.left.size(); at += zorva_testing::kBandRate / 2000) {
    float top = 0;
    for (std::size_t i = 0; i < span; ++i) {
      left[i] = float(kMusicGain) * music.left[at + i] + both[i];
      right[i] = float(kMusicGain) * music.right[at + i] + both[i];
      top = std::max({top, std::fabs(left[i]), std::fabs(right[i])});
    }
    worstSample = std::max(worstSample, double(top));
    if (top > ceiling * 0.944f)
      worstTrue = std::max({worstTrue, zorva_testing::TruePeak(left), zorva_testing::TruePeak(right)});
  }
  std::printf("wall and paddle together on the music: sample peak %.2f dBFS, true peak %.2f dBTP\n",
              zorva_testing::ToDb(worstSample), zorva_testing::ToDb(std::max(worstTrue, worstSample)));
  EXPECT_LE(zorva_testing::ToDb(std::max(worstTrue, worstSample)), -1.0);
}

// Artifacts come at most one per speed-up, 3 s apart, and their hums loop
// every 2 s, so two of them play 1 s (and a frame) apart in the loop. One
// hum at full volume stays at least 9 dB under the music as a whole and
// 3 dB under it in every band, wherever the music is; two at full volume
// together are still not above it in any band. (Artifacts 3 s apart are
// rarely both near full volume: that peaks where one crosses the middle.)
// The hum this replaced stood 7 dB above the music, 15 dB in its loudest
// band.
TEST(MatchMix, ArtifactHumsStayUnderTheMusic) {
  const Music music = LoadMatchMusic();
  const std::vector<float> hum = LoadEffect("Artifact_Ambient");
  ASSERT_GT(music.left.size(), std::size_t(45 * zorva_testing::kBandRate));
  ASSERT_FALSE(hum.empty());
  struct Case {
    int hums;
    double maxWholeDb, maxBandDb;
  };
  for (const Case c : {Case{1, -9.0, -3.0}, Case{2, -5.0, 0.0}}) {
    SCOPED_TRACE(c.hums);
    std::vector<float> together(hum.size(), 0.0f);
    const std::size_t apart = std::size_t((3.0 + 1.0 / 60.0) * zorva_testing::kBandRate);
    for (int k = 0; k < c.hums; ++k)
      for (std::size_t i = 0; i < hum.size(); ++i) together[i] += hum[(i + std::size_t(k) * apart) % hum.size()];
    const std::vector<double> humBands = BandPowers(together, 0, together.size(), kHumGain);
    std::vector<double> whole, band;
    for (std::size_t at = 0; at + hum.size() <= music.left.size(); at += zorva_testing::kBandRate) {
      const std::vector<double> m = MusicBands(music, at, hum.size());
      whole.push_back(WholeAboveDb(humBands, m));
      band.push_back(MostAboveDb(humBands, m));
    }
    std::printf("%d hum(s) at full volume over the music: whole %.1f dB (median %.1f), worst band %.1f dB\n",
                c.hums, Quantile(whole, 1.0), Quantile(whole, 0.5), Quantile(band, 1.0));
    EXPECT_LE(Quantile(whole, 1.0), c.maxWholeDb);
    EXPECT_LE(Quantile(band, 1.0), c.maxBandDb);
  }

  // Music, a cue and a hum at their peaks together still do not clip.
  const float bound = float(kMusicGain) * std::max(Peak(music.left), Peak(music.right)) +
                      float(kCueGain) * std::max(Peak(LoadEffect("Begin")), Peak(LoadEffect("Score"))) +
                      float(kHumGain) * Peak(hum);
  std::printf("music, cue and hum peaks together: %.3f\n", bound);
  EXPECT_LT(bound, 1.0f);
}

}  // namespace
