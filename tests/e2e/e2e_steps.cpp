/*
 * Brings a game up to its window, steers it through its screens and judges them by counting pixels
 * in fixed regions. Session starts the X server and then the game; the waiting helpers take
 * pictures until a test on the pixels holds and leave the last one with the caller, who can pass
 * it to the Expect functions. Coordinates are those of an 800 x 600 picture. The match checks
 * compare with one background picture that is loaded once and shared.
 */
#include "e2e_steps.h"

#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace e2e {

// Stops at the first step that fails and leaves its message in error_, which is what Ready() looks
// at. game_ stays null until the X server is up, so check Ready() before calling game(). Since x_
// is declared before game_, the game is destroyed first, while its display still exists.
Session::Session(const std::string& name, GameOptions options, const std::vector<std::string>& xArgs) {
  error_ = MissingToolsMessage();
  if (!error_.empty()) return;
  std::string artifacts = ArtifactsDir(name);
  // The Windows game's displays are apart from the Linux tests' ones, which
  // may run at the same time.
  const bool windows = !options.windowsGame.empty();
  error_ = x_.Start(artifacts, windows ? 70 : 20, windows ? 79 : 29, xArgs);
  if (!error_.empty()) return;
  // options is moved from here, so windows has to be worked out before this line.
  game_ = std::make_unique<Game>(x_, artifacts, std::move(options));
  error_ = game_->Start();
  if (!error_.empty()) return;
  // Besides waiting, this stores the window id, without which Game::Shot fails.
  if (game_->WaitForWindow().empty()) {
    error_ = "no window titled ZORVA appeared; see " + artifacts + "/game-output.txt";
  }
}

// Each round overwrites the picture of that name, so after a timeout both the file and shot hold
// the last one taken. A picture that cannot be taken ends the wait at once. The deadline is
// checked between rounds only, so a slow picture can overrun it. shot must not be null, as pred is
// given what it points to.
bool WaitForShot(Game& game, const std::string& name, Image* shot, const std::function<bool(const Image&)>& pred,
                 double timeoutSeconds, double intervalSeconds) {
  double end = NowSeconds() + timeoutSeconds;
  while (NowSeconds() < end) {
    if (!game.Shot(name, shot)) return false;
    if (pred(*shot)) return true;
    SleepSeconds(intervalSeconds);
  }
  return false;
}

bool WaitForMenu(Game& game, Image* shot, double timeoutSeconds) {
  // Fully faded in: the red text is bright, and nothing of a match is left.
  return WaitForShot(game, "menu", shot, [](const Image& s) {
    // The limit of 200 is stricter than IsRed's 140: text faded in to a red of 150 is red, but not
    // done. The second count wants the top 150 rows wholly black.
    return s.Count({200, 150, 600, 450}, [](Rgb p) { return p.r >= 200 && p.g < 60 && p.b < 60; }) > 800 &&
           s.Count({0, 0, 800, 150}, [](Rgb p) { return !IsBlack(p); }) == 0;
  }, timeoutSeconds);
}

// A run of neighbouring rows with a red pixel makes one line, and a row without any ends it: red
// in rows 200 to 230 and 260 to 290 gives two lines. Texts side by side on the same rows merge.
// The results name the last red row and column, while a Box ends one past its last. The pixels are
// read without a bounds check, so box must lie inside the picture.
std::vector<TextLine> RedLines(const Image& shot, const Box& box) {
  std::vector<TextLine> lines;
  bool in = false;
  for (int y = box.y0; y <= box.y1; ++y) {
    // Start values that the first red pixel replaces; right still at -1 marks a row without red.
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

// An ASSERT returns from this function only, not from the calling test. The size comes first
// because RedLines reads the whole 800 x 600 box, and the count of lines before lines[0] to
// lines[2] are used.
void ExpectTitleMenu(const Image& shot) {
  ASSERT_EQ(shot.Width(), 800);
  ASSERT_EQ(shot.Height(), 600);
  std::vector<TextLine> lines = RedLines(shot, {0, 0, 800, 600});
  ASSERT_EQ(lines.size(), 3u) << "the menu should show three lines of red text";
  int widest = 0;
  for (const TextLine& l : lines) {
    // Midpoint of the ink: 300 to 500 gives 400, and up to 6 pixels off is accepted.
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
  // The first line is not the widest, so the box grows to take in all of them; the + 1 turns a
  // last column into a Box end.
  for (const TextLine& l : lines) {
    text.x0 = std::min(text.x0, l.left);
    text.x1 = std::max(text.x1, l.right + 1);
  }
  // Faint edges of the glyphs lie just outside the red pixels.
  text = {text.x0 - 4, text.y0 - 4, text.x1 + 4, text.y1 + 4};
  // All pixels that are not black, less those in the text box, leaves the ones around it.
  int outside = shot.Count({0, 0, 800, 600}, [](Rgb p) { return !IsBlack(p); }) -
                shot.Count(text, [](Rgb p) { return !IsBlack(p); });
  EXPECT_EQ(outside, 0) << "something besides the three lines is drawn";
  // Red blended over black keeps green and blue low, so the smooth glyph edges pass as well.
  EXPECT_EQ(shot.Count(text, [](Rgb p) { return p.g > 40 || p.b > 40; }), 0) << "the text is not pure red";
  EXPECT_GT(shot.Count(text, IsRed), 800);
}

// Looks for the sound's start in two spans, from 0.5 to 0.1 s before t and from 0.02 s before to
// 0.4 s after it. The gap between them keeps a start just ahead of t out of the baseline. Both
// rates must agree, because Match compares sample by sample and does not resample.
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
  // With 0.42 after the key, the span before it must stay below 0.14; this catches a sound that
  // was already playing.
  EXPECT_GT(after, 3 * before) << file << " is heard before the key at " << t << " s";
}

const Image& Background() {
  static Image bg;
  // The initialiser of a static runs once, so a failed load is not tried again; callers look at
  // the picture's size instead.
  static bool loaded = bg.Load(BuildDir() + "/Info/bg.png");
  (void)loaded;
  return bg;
}

// A pixel counts when each channel is within 10 of the background's. The box is clipped to 800 x
// 600, so shot must be at least that large. Without a usable background the result is 0, which
// reads as "not shown".
int BackgroundPixels(const Image& shot, const Box& box) {
  const Image& bg = Background();
  if (bg.Width() < 800 || bg.Height() < 600) return 0;
  int n = 0;
  for (int y = std::max(0, box.y0); y < std::min(600, box.y1); ++y) {
    for (int x = std::max(0, box.x0); x < std::min(800, box.x1); ++x) {
      Rgb a = shot.At(x, y), b = bg.At(x, y);
      if (std::abs(a.r - b.r) <= 10 && std::abs(a.g - b.g) <= 10 && std::abs(a.b - b.b) <= 10) ++n;
    }
  }
  return n;
}

void ExpectMatchScreen(const Image& shot) {
  ASSERT_EQ(shot.Width(), 800);
  ASSERT_EQ(shot.Height(), 600);
  ASSERT_GE(Background().Width(), 800) << "cannot read Info/bg.png";
  auto notBlack = [](Rgb p) { return !IsBlack(p); };
  // The bands: black but for the goal marks on the top one.
  int marks = shot.Count({40, 24, 90, 40}, notBlack) + shot.Count({710, 24, 760, 40}, notBlack);
  EXPECT_EQ(shot.Count({0, 0, 800, 50}, notBlack) - marks, 0) << "the top band is not black";
  EXPECT_EQ(shot.Count({0, 550, 800, 600}, notBlack), 0) << "the bottom band is not black";
  // The field shows the background picture, but for the few moving things.
  int field = 800 * 500;
  // 360,000 of 400,000 pixels must be passed, leaving fewer than 40,000 for paddles, puck and the
  // like.
  EXPECT_GT(BackgroundPixels(shot, {0, 50, 800, 550}), field * 9 / 10) << "the background is not drawn 1:1";
  // A bright paddle on each side, covering the background there.
  auto bright = [](Rgb p) { return std::max({p.r, p.g, p.b}) >= 180; };
  // 17 columns with the paddle's x in the middle: 25 to 41 around 33, and below 759 to 775 around
  // 767.
  EXPECT_GT(shot.Count({25, 50, 42, 550}, bright), 400) << "no left paddle at x 33";
  EXPECT_GT(shot.Count({759, 50, 776, 550}, bright), 400) << "no right paddle at x 767";
}

// Averages the positions of the matching pixels. The columns 44 to 755 leave out the strips where
// ExpectMatchScreen looks for the paddles, so a bright paddle there cannot pull the centre aside.
std::optional<std::pair<double, double>> FindPuck(const Image& shot) {
  const Image& bg = Background();
  if (bg.Width() < 800) return std::nullopt;
  double sx = 0, sy = 0;
  int n = 0, x0 = 800, x1 = 0, y0 = 600, y1 = 0;
  for (int y = 50; y < 550; ++y) {
    for (int x = 44; x < 756; ++x) {
      Rgb p = shot.At(x, y), b = bg.At(x, y);
      bool warm = p.r >= 200 && p.g >= 110 && p.b <= p.g;
      // Summed over the channels: 31 more in each makes 93 and counts as changed.
      bool changed = std::abs(p.r - b.r) + std::abs(p.g - b.g) + std::abs(p.b - b.b) > 90;
      if (!warm || !changed) continue;
      sx += x;
      sy += y;
      ++n;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  // Too few pixels are noise, and a spread of more than 24 means more than one spot, whose average
  // would lie between them where nothing is.
  if (n < 12 || x1 - x0 > 24 || y1 - y0 > 24) return std::nullopt;
  return std::make_pair(sx / n, sy / n);
}

// Tests eight fixed places 12 pixels apart, x 50, 62 up to 134 or 750, 738 down to 666. A mark
// needs 10 bright pixels of the 25 in its 5 x 5 box. Places are counted one by one, so a gap does
// not end the count.
int GoalMarks(const Image& shot, bool rightSide) {
  int n = 0;
  for (int i = 0; i < 8; ++i) {
    int x = rightSide ? 750 - 12 * i : 50 + 12 * i;
    if (x < 0 || x >= 800) break;
    if (shot.Count({x - 2, 30, x + 3, 35}, [](Rgb p) { return std::max({p.r, p.g, p.b}) >= 120; }) >= 10) ++n;
  }
  return n;
}

bool IsYellow(Rgb p) { return p.r >= 200 && p.g >= 200 && p.b <= 80; }
bool IsWhite(Rgb p) { return p.r >= 200 && p.g >= 200 && p.b >= 200; }

// Measures from the first to the last column with a pixel at least half opaque, so faint glyph
// edges are left out. Gives -1 when the font or the drawing fails and 0 when no pixel is that
// opaque. SDL_ttf is started on first use and left running for later calls.
int InkWidth(const std::string& text, const std::string& fontFile, int size) {
  if (!TTF_WasInit() && TTF_Init() != 0) return -1;
  TTF_Font* font = TTF_OpenFont((fontFile.empty() ? BuildDir() + "/Info/fonts/kosmos.otf" : fontFile).c_str(), size);
  if (!font) return -1;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  TTF_CloseFont(font);
  if (!s) return -1;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return -1;
  int left = rgba->w, right = -1;
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      // RGBA32 means the byte order R, G, B, A on any machine, so byte 3 is the alpha.
      if (row[4 * x + 3] >= 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  SDL_FreeSurface(rgba);
  // Both columns are included: 3 to 10 is a width of 8.
  return right >= left ? right - left + 1 : 0;
}

bool StartMatch(Game& game, Image* shot) {
  if (!WaitForMenu(game, shot)) return false;
  SleepSeconds(1.2);  // the buttons take no keys while they fade in
  if (!game.Press("Return")) return false;  // "Play" has the focus
  return WaitForShot(game, "match", shot, [](const Image& i) {
    // Three quarters of the field's 400,000 pixels, less than the nine tenths ExpectMatchScreen
    // asks for.
    return BackgroundPixels(i, {0, 50, 800, 550}) > 300000;
  }, 6.0);
}

bool OpenHighScores(Game& game, Image* shot) {
  SleepSeconds(1.2);  // the buttons take no keys while they fade in
  if (!game.Press("Down")) return false;
  // Gives the game time to move the focus before Return acts on it.
  SleepSeconds(0.2);
  if (!game.Press("Return")) return false;
  return WaitForShot(game, "high-scores", shot, [](const Image& i) {
    return i.Count({200, 200, 600, 260}, IsYellow) > 300;
  }, 4.0);
}

std::optional<std::pair<double, double>> WaitForRally(Game& game, Image* shot, double timeoutSeconds) {
  std::optional<std::pair<double, double>> puck;
  WaitForShot(game, "rally", shot, [&](const Image& i) {
    // Set anew for each picture, also when the puck is still on the serve spot.
    puck = FindPuck(i);
    return puck && std::hypot(puck->first - 400.0, puck->second - 300.0) > 4.0;
  }, timeoutSeconds, 0.02);
  // After a timeout puck may hold a position at the serve spot, so the distance is tested again
  // before it is returned.
  return puck && std::hypot(puck->first - 400.0, puck->second - 300.0) > 4.0 ? puck : std::nullopt;
}

bool ShowsHandleEntry(const Image& s) { return s.Count({200, 160, 600, 210}, IsYellow) > 300; }
bool ShowsDialog(const Image& s) {
  // The yellow title must be gone too, or white text seen while the handle entry is still up would
  // pass for the dialog.
  return s.Count({300, 290, 500, 322}, IsWhite) > 200 && s.Count({200, 160, 600, 210}, IsYellow) == 0;
}

// The value of key in [section] of a plain INI text; nothing when absent.
std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key) {
  // Names are compared exactly and nothing is trimmed, so "key = 1" is not found by "key". The
  // first match wins.
  std::istringstream in(text);
  std::string line, current;
  while (std::getline(in, line)) {
    // Files with Windows line ends keep a '\r' after getline, which would spoil the section test
    // and end up in the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
    } else if (current == section && line.compare(0, key.size() + 1, key + "=") == 0) {
      // The comparison took in the '=', so "Name" does not match "Name2=x"; a value may contain
      // one itself, "a=b=c" giving "b=c".
      return line.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

}  // namespace e2e
