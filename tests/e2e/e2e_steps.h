// Steps and checks shared by the end-to-end tests, with gtest assertions.
#pragma once

#include <memory>
#include <string>

#include "e2e_support.h"

namespace e2e {

// An X server and one game run for a test, started and waited for up to
// the game's window.
class Session {
 public:
  explicit Session(const std::string& name, GameOptions options = {});
  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  Game& game() { return *game_; }
  XServer& x() { return x_; }

 private:
  std::string error_;
  XServer x_;
  std::unique_ptr<Game> game_;
};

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

}  // namespace e2e
