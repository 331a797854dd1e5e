#include "e2e_steps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace e2e {

Session::Session(const std::string& name, GameOptions options) {
  error_ = MissingToolsMessage();
  if (!error_.empty()) return;
  std::string artifacts = ArtifactsDir(name);
  error_ = x_.Start(artifacts);
  if (!error_.empty()) return;
  game_ = std::make_unique<Game>(x_, artifacts, std::move(options));
  error_ = game_->Start();
  if (!error_.empty()) return;
  if (game_->WaitForWindow().empty()) {
    error_ = "no window titled ZORVA appeared; see " + artifacts + "/game-output.txt";
  }
}

bool WaitForMenu(Game& game, Image* shot, double timeoutSeconds) {
  double end = NowSeconds() + timeoutSeconds;
  while (NowSeconds() < end) {
    if (!game.Shot("menu", shot)) return false;
    // Fully faded in: the red text is bright.
    if (shot->Count({200, 150, 600, 450}, [](Rgb p) { return p.r >= 200 && p.g < 60 && p.b < 60; }) > 800) {
      return true;
    }
    SleepSeconds(0.1);
  }
  return false;
}

std::vector<TextLine> RedLines(const Image& shot, const Box& box) {
  std::vector<TextLine> lines;
  bool in = false;
  for (int y = box.y0; y <= box.y1; ++y) {
    int left = box.x1, right = -1;
    if (y < box.y1) {
      for (int x = box.x0; x < box.x1; ++x) {
        if (IsRed(shot.At(x, y))) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    if (right >= 0) {
      if (!in) lines.push_back({y, y, left, right});
      in = true;
      TextLine& l = lines.back();
      l.bottom = y;
      l.left = std::min(l.left, left);
      l.right = std::max(l.right, right);
    } else {
      in = false;
    }
  }
  return lines;
}

void ExpectTitleMenu(const Image& shot) {
  ASSERT_EQ(shot.Width(), 800);
  ASSERT_EQ(shot.Height(), 600);
  std::vector<TextLine> lines = RedLines(shot, {0, 0, 800, 600});
  ASSERT_EQ(lines.size(), 3u) << "the menu should show three lines of red text";
  int widest = 0;
  for (const TextLine& l : lines) {
    EXPECT_NEAR((l.left + l.right) / 2.0, 400.0, 6.0) << "a line is not centred";
    EXPECT_GT(l.top, 180);
    EXPECT_LT(l.bottom, 420);
    widest = std::max(widest, l.right - l.left);
  }
  // "High Scores", the middle line, is the widest.
  EXPECT_EQ(lines[1].right - lines[1].left, widest);
  EXPECT_LT(lines[0].bottom, 300);
  EXPECT_GT(lines[2].top, 300);
  // Nothing but the text: black all round it, and no other colour in it.
  Box text{lines[0].left, lines[0].top, lines[0].right + 1, lines[2].bottom + 1};
  for (const TextLine& l : lines) {
    text.x0 = std::min(text.x0, l.left);
    text.x1 = std::max(text.x1, l.right + 1);
  }
  // Faint edges of the glyphs lie just outside the red pixels.
  text = {text.x0 - 4, text.y0 - 4, text.x1 + 4, text.y1 + 4};
  int outside = shot.Count({0, 0, 800, 600}, [](Rgb p) { return !IsBlack(p); }) -
                shot.Count(text, [](Rgb p) { return !IsBlack(p); });
  EXPECT_EQ(outside, 0) << "something besides the three lines is drawn";
  EXPECT_EQ(shot.Count(text, [](Rgb p) { return p.g > 40 || p.b > 40; }), 0) << "the text is not pure red";
  EXPECT_GT(shot.Count(text, IsRed), 800);
}

void ExpectSoundAfter(const Recording& rec, const std::string& file, double t) {
  int rate = 0;
  std::vector<float> sound = LoadMono(BuildDir() + "/Info/" + file, &rate);
  ASSERT_FALSE(sound.empty()) << "cannot read " << file;
  ASSERT_EQ(rate, rec.Rate());
  double before = rec.Match(sound, t - 0.5, t - 0.1);
  double after = rec.Match(sound, t - 0.02, t + 0.4);
  std::printf("%s at %.2f s: match %.3f before, %.3f after\n", file.c_str(), t, before, after);
  // Over the music a clear play matches at 0.4 or more, the music alone at
  // well under 0.1.
  EXPECT_GT(after, 0.3) << file << " is not heard after the key at " << t << " s";
  EXPECT_GT(after, 3 * before) << file << " is heard before the key at " << t << " s";
}

}  // namespace e2e
