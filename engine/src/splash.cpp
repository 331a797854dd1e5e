/*
 * Runs a blocking loop of its own: each pass takes the time since the start, pumps events, draws
 * the letters cell by cell on black and lets the driver pace the frame. The clock alone sets the
 * brightness, so a slow machine draws fewer frames but the splash takes no more steps to finish.
 */
#include "splash.h"

#include <algorithm>

namespace zorva {

namespace {
// 5x7 cells per letter, rows top to bottom.
const char* const kSplashLetters[5][7] = {
    {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"},  // Z
    {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},  // O
    {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"},  // R
    {"#   #", "#   #", "#   #", "#   #", " # # ", " # # ", "  #  "},  // V
    {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},  // A
};
}  // namespace

void PlaySplash(VideoDriver& video, InputSink& sink, int width, int height, const std::function<bool()>& done) {
  constexpr double kLength = 1.4;
  constexpr float kCell = 14.0f;
  double start = video.Now();
  while (!done()) {
    double t = video.Now() - start;
    if (t >= kLength) break;
    video.PumpEvents(sink);
    // The smallest of the three gives a ramp up over 0.35 s, a flat top and a ramp down: at t =
    // 0.175 the middle one is 0.5, so alpha becomes 127.
    double fade = std::min({1.0, t / 0.35, (kLength - t) / 0.35});
    auto alpha = static_cast<unsigned>(std::clamp(fade, 0.0, 1.0) * 255.0);
    if (video.BeginScene()) {
      video.Clear(0xFF000000);
      // Five letters of five cells and four gaps of two come to 350 + 112 = 462 pixels; in a
      // window 800 wide the word starts at x = 169.
      float total = 5 * 5 * kCell + 4 * kCell * 2;
      float left = (static_cast<float>(width) - total) / 2.0f;
      float top = (static_cast<float>(height) - 7 * kCell) / 2.0f;
      for (int l = 0; l < 5; ++l) {
        for (int r = 0; r < 7; ++r) {
          for (int c = 0; c < 5; ++c) {
            if (kSplashLetters[l][r][c] != '#') continue;
            float x = left + static_cast<float>(l) * 7 * kCell + static_cast<float>(c) * kCell;
            float y = top + static_cast<float>(r) * kCell;
            // A warm-to-cool gradient across the word.
            DWORD col = ARGB(alpha, 255 - l * 30, 120 + l * 25, 60 + l * 45);
            hgeQuad q;
            q.v[0].x = x; q.v[0].y = y;
            // Two pixels short of the full cell, which leaves a dark line between neighbours.
            q.v[1].x = x + kCell - 2; q.v[1].y = y;
            q.v[2].x = x + kCell - 2; q.v[2].y = y + kCell - 2;
            q.v[3].x = x; q.v[3].y = y + kCell - 2;
            for (hgeVertex& v : q.v) v.col = col;
            video.RenderQuad(q, {});
          }
        }
      }
      video.EndScene();
    }
    // At most 100 frames a second, at the driver's pace (in a page, the
    // browser's animation frames).
    video.PaceFrame({0, 0, 100});
  }
}

}  // namespace zorva
