// Steps and checks shared by the end-to-end tests, with gtest assertions.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {

// An X server and one game run for a test, started and waited for up to
// the game's window. xArgs go on the X server's command line.
class Session {
 public:
  explicit Session(const std::string& name, GameOptions options = {}, const std::vector<std::string>& xArgs = {});
  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  Game& game() { return *game_; }
  XServer& x() { return x_; }

 private:
  std::string error_;
  XServer x_;
  std::unique_ptr<Game> game_;
};

// Takes pictures named `name` until pred holds for one (true) or the time
// is up (false).
bool WaitForShot(Game& game, const std::string& name, Image* shot, const std::function<bool(const Image&)>& pred,
                 double timeoutSeconds, double intervalSeconds = 0.1);
// Takes pictures until the title menu's three red lines have faded in.
bool WaitForMenu(Game& game, Image* shot, double timeoutSeconds = 8.0);
// Red lines of text on a black window: the rows of red pixels in the middle.
struct TextLine {
  int top, bottom, left, right;
};
std::vector<TextLine> RedLines(const Image& shot, const Box& box);
// The title menu: three red lines centred on x 400 around the middle of a
// black 800 x 600 picture, nothing else.
void ExpectTitleMenu(const Image& shot);
// The sound file Info/<file> of the build plays within a moment after t
// (seconds into the recording) and not in the half second before it.
void ExpectSoundAfter(const Recording& rec, const std::string& file, double t);

// The match's background picture, Info/bg.png of the build.
const Image& Background();
// Pixels of box that show the background picture unchanged.
int BackgroundPixels(const Image& shot, const Box& box);
// The match screen: the background 1:1 between black wall bands at y 0..50
// and 550..600, a paddle at x 33 and one at x 767.
void ExpectMatchScreen(const Image& shot);
// The puck's centre: the bright warm pixels over the field that the
// background does not have; nothing when there is no single such spot.
std::optional<std::pair<double, double>> FindPuck(const Image& shot);
// Goal marks shown on the top band for the left (from x 50 rightwards) or
// the right side (from x 750 leftwards).
int GoalMarks(const Image& shot, bool rightSide);
// Pixels of a box near opaque yellow (the high-score titles) or white.
bool IsYellow(Rgb p);
bool IsWhite(Rgb p);
// From the title menu: waits for its buttons, chooses "Play" and waits for
// the match screen.
bool StartMatch(Game& game, Image* shot);
// From the title menu just shown, with "Play" focused: "High Scores" chosen
// once the buttons take keys, until its list shows.
bool OpenHighScores(Game& game, Image* shot);
// Waits for the rally: the puck has left the serve spot. Its position then.
std::optional<std::pair<double, double>> WaitForRally(Game& game, Image* shot, double timeoutSeconds = 6.0);
// The match's handle entry ("High Score" in yellow over the field) and the
// "Play Again" dialog that follows it.
bool ShowsHandleEntry(const Image& shot);
bool ShowsDialog(const Image& shot);
// The value of key in [section] of a plain INI text; nothing when absent.
std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key);
// Ink width of text as SDL_ttf draws it, in the game's menu font unless
// another font file is named.
int InkWidth(const std::string& text, const std::string& fontFile = {}, int size = 56);

}  // namespace e2e
