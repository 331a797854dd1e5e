// Remakes the README pictures from the real game: the title menu, a rally
// with a hit popup and an artifact, the "Play Again" dialog and the
// high-scores list, each a picture of the game's window.
//   zorva-screenshots OUTPUT_DIR
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_steps.h"
#include "e2e_support.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// How long the bot plays for the rally picture before it settles for the
// best one it has; the whole run stops with an error a while after that.
constexpr double kRallySearchSeconds = 150.0;
constexpr double kRunLimitSeconds = 260.0;

// The field as the game lays it out: the puck's centre stays within these
// rails, the left paddle's face is where its centre meets the puck's.
constexpr double kPuckTop = 66.0, kPuckBottom = 534.0;
constexpr double kLeftFaceX = 33.0 + 8.0 + 8.0;
constexpr double kPaddleTop = 50.0 + 48.0, kPaddleBottom = 550.0 - 48.0;
constexpr double kPaddleSpeed = 350.0;

int ChangeFromBackground(Rgb p, Rgb b) { return std::abs(p.r - b.r) + std::abs(p.g - b.g) + std::abs(p.b - b.b); }

bool IsPopupGreen(Rgb p) { return p.g >= 110 && p.g - std::max(p.r, p.b) >= 60; }

// Pixels of the hit popups' green: they are printed beside the paddles.
int PopupPixels(const Image& i) {
  return i.Count({0, 50, 150, 560}, IsPopupGreen) + i.Count({650, 50, 800, 560}, IsPopupGreen);
}

// The left paddle's centre height: the middle of its bright bluish column
// (the popup's green can lie over the same column).
std::optional<double> LeftPaddleY(const Image& i) {
  int n = 0;
  double sum = 0;
  for (int y = 50; y < 550; ++y) {
    Rgb p = i.At(33, y);
    if (p.b >= 180 && std::max(p.r, p.g) >= 150 && !IsPopupGreen(p)) {
      sum += y;
      ++n;
    }
  }
  if (n < 20) return std::nullopt;
  return sum / n;
}

// The puck's centre: a compact spot of bright warm pixels that the
// background does not have. An artifact's cloud has warm specks too, so
// spots are told apart and the one nearest to where the puck should be,
// else the largest, is taken.
std::optional<std::pair<double, double>> FindPuckNear(const Image& i, const std::optional<std::pair<double, double>>& near) {
  const Image& bg = Background();
  constexpr int X0 = 44, X1 = 756, Y0 = 50, Y1 = 550, W = X1 - X0;
  std::vector<char> warm(static_cast<size_t>(W) * (Y1 - Y0), 0);
  for (int y = Y0; y < Y1; ++y) {
    for (int x = X0; x < X1; ++x) {
      Rgb p = i.At(x, y);
      if (p.r >= 200 && p.g >= 110 && p.b <= p.g && ChangeFromBackground(p, bg.At(x, y)) > 90) {
        warm[static_cast<size_t>(y - Y0) * W + (x - X0)] = 1;
      }
    }
  }
  std::optional<std::pair<double, double>> best;
  double bestScore = 0;
  for (size_t startIndex = 0; startIndex < warm.size(); ++startIndex) {
    if (warm[startIndex] != 1) continue;
    std::vector<size_t> stack{startIndex};
    warm[startIndex] = 2;
    int n = 0, x0 = X1, x1 = 0, y0 = Y1, y1 = 0;
    double sx = 0, sy = 0;
    while (!stack.empty()) {
      size_t c = stack.back();
      stack.pop_back();
      int x = static_cast<int>(c % W), y = static_cast<int>(c / W);
      ++n;
      sx += x + X0;
      sy += y + Y0;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
      // Neighbours up to two pixels away, so a spot with a dim gap stays one.
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= W || ny >= Y1 - Y0) continue;
          size_t k = static_cast<size_t>(ny) * W + nx;
          if (warm[k] == 1) {
            warm[k] = 2;
            stack.push_back(k);
          }
        }
      }
    }
    if (n < 12 || x1 - x0 > 24 || y1 - y0 > 24) continue;
    std::pair<double, double> centre{sx / n, sy / n};
    double score = near ? -std::hypot(centre.first - near->first, centre.second - near->second) : n;
    if (!best || score > bestScore) {
      best = centre;
      bestScore = score;
    }
  }
  return best;
}

// The largest cloud of changed pixels in the middle of the field, where
// neither the paddles nor the popups are drawn, leaving out the puck.
struct Blob {
  int cells = 0;   // 10 x 10 cells with enough changed pixels
  int pixels = 0;  // changed pixels in those cells
  double cx = 0, cy = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // extent in pixels
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
};
constexpr int kCell = 10, kCloudX0 = 150, kCloudX1 = 650, kCloudY0 = 50, kCloudY1 = 550;
constexpr int kCols = (kCloudX1 - kCloudX0) / kCell, kRows = (kCloudY1 - kCloudY0) / kCell;

std::optional<Blob> LargestCloud(const Image& i, const std::optional<std::pair<double, double>>& puck) {
  const Image& bg = Background();
  std::vector<int> count(kCols * kRows, 0);
  for (int y = kCloudY0; y < kCloudY1; ++y) {
    for (int x = kCloudX0; x < kCloudX1; ++x) {
      if (puck && std::hypot(x - puck->first, y - puck->second) < 16) continue;
      if (ChangeFromBackground(i.At(x, y), bg.At(x, y)) > 60) ++count[(y - kCloudY0) / kCell * kCols + (x - kCloudX0) / kCell];
    }
  }
  // Particles are sparse: a cell counts with a few changed pixels, and
  // cells join their eight neighbours.
  std::vector<int> label(count.size(), -1);
  std::optional<Blob> best;
  for (int start = 0; start < kCols * kRows; ++start) {
    if (count[start] < 4 || label[start] >= 0) continue;
    Blob b;
    b.x0 = b.y0 = 1 << 20;
    std::vector<int> stack{start};
    label[start] = start;
    while (!stack.empty()) {
      int c = stack.back();
      stack.pop_back();
      int cx = c % kCols, cy = c / kCols;
      int px = kCloudX0 + cx * kCell, py = kCloudY0 + cy * kCell;
      ++b.cells;
      b.pixels += count[c];
      b.cx += (px + kCell / 2.0) * count[c];
      b.cy += (py + kCell / 2.0) * count[c];
      b.x0 = std::min(b.x0, px);
      b.y0 = std::min(b.y0, py);
      b.x1 = std::max(b.x1, px + kCell);
      b.y1 = std::max(b.y1, py + kCell);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= kCols || ny >= kRows) continue;
          int n = ny * kCols + nx;
          if (count[n] >= 4 && label[n] < 0) {
            label[n] = start;
            stack.push_back(n);
          }
        }
      }
    }
    b.cx /= b.pixels;
    b.cy /= b.pixels;
    if (!best || b.pixels > best->pixels) best = b;
  }
  return best;
}

// Follows a cloud from picture to picture. An artifact drifts slowly up or
// down and lasts for seconds; an explosion stays put, grows into a wide
// ring and is gone within a second, and so never passes for one.
class CloudTrack {
 public:
  void Reset() { seen_.clear(); }
  void Add(double t, const std::optional<Blob>& blob) {
    bool small = blob && blob->cells >= 4 && blob->Width() <= 100 && blob->Height() <= 100;
    if (!small || (!seen_.empty() && (std::abs(blob->cx - seen_.back().second.cx) > 30 ||
                                      std::abs(blob->cy - seen_.back().second.cy) > 40))) {
      seen_.clear();
    }
    if (small) seen_.emplace_back(t, *blob);
  }
  double Age() const { return seen_.empty() ? 0.0 : seen_.back().first - seen_.front().first; }
  // The cloud has been followed long enough and has drifted vertically.
  bool LooksLikeArtifact() const {
    return Age() >= 1.2 && std::abs(seen_.back().second.cy - seen_.front().second.cy) >= 20.0 &&
           std::abs(seen_.back().second.cx - seen_.front().second.cx) <= 30.0;
  }
  // Seen since time t without a break.
  bool SeenSince(double t) const { return !seen_.empty() && seen_.front().first <= t; }

 private:
  std::deque<std::pair<double, Blob>> seen_;
};

// Where the puck is going, from the pictures since its last bounce.
class PuckTrack {
 public:
  void Reset() {
    samples_.clear();
    vx_ = vy_ = 0;
    known_ = false;
  }
  void Add(double t, double x, double y) {
    if (!samples_.empty()) {
      const auto& [pt, px, py] = samples_.back();
      if (t - pt > 0.5) samples_.clear();
    }
    if (samples_.size() >= 2) {
      // A turn in either direction starts a new leg; the speeds keep their
      // size across a bounce, only the sign changes.
      const auto& [t1, x1, y1] = samples_[samples_.size() - 1];
      const auto& [t0, x0, y0] = samples_[samples_.size() - 2];
      (void)t0;
      (void)t1;
      bool turnX = (x - x1) * (x1 - x0) < 0 && std::abs(x - x1) > 2;
      bool turnY = (y - y1) * (y1 - y0) < 0 && std::abs(y - y1) > 2;
      if (turnX || turnY) {
        double sx = turnX ? (x > x1 ? 1 : -1) : (vx_ >= 0 ? 1 : -1);
        double sy = turnY ? (y > y1 ? 1 : -1) : (vy_ >= 0 ? 1 : -1);
        vx_ = sx * std::abs(vx_);
        vy_ = sy * std::abs(vy_);
        samples_.clear();
      }
    }
    samples_.emplace_back(t, x, y);
    if (samples_.size() > 8) samples_.pop_front();
    if (samples_.size() >= 2) Fit();
  }
  bool Known() const { return known_; }
  bool Moving() const { return known_ && std::hypot(vx_, vy_) > 20.0; }
  double Vx() const { return vx_; }
  double Vy() const { return vy_; }
  // The height at which the puck will meet the left paddle's face, with
  // its bounces off the rails; nothing while it moves away.
  std::optional<double> MeetLeftAt() const {
    if (!known_ || samples_.empty() || vx_ > -20.0) return std::nullopt;
    const auto& [t, x, y] = samples_.back();
    (void)t;
    double u = y + vy_ * (x - kLeftFaceX) / -vx_ - kPuckTop;
    double span = kPuckBottom - kPuckTop;
    u = std::fmod(u, 2 * span);
    if (u < 0) u += 2 * span;
    if (u > span) u = 2 * span - u;
    return kPuckTop + u;
  }

 private:
  // Least squares over the current leg.
  void Fit() {
    double n = static_cast<double>(samples_.size()), st = 0, sx = 0, sy = 0, stt = 0, stx = 0, sty = 0;
    double t0 = std::get<0>(samples_.front());
    for (const auto& [t, x, y] : samples_) {
      double u = t - t0;
      st += u;
      sx += x;
      sy += y;
      stt += u * u;
      stx += u * x;
      sty += u * y;
    }
    double d = n * stt - st * st;
    if (d <= 1e-9) return;
    vx_ = (n * stx - st * sx) / d;
    vy_ = (n * sty - st * sy) / d;
    known_ = true;
  }

  std::deque<std::tuple<double, double, double>> samples_;
  double vx_ = 0, vy_ = 0;
  bool known_ = false;
};

// Steers the left paddle with the arrow keys held down and let go, and
// notices when a blue artifact has exchanged them.
class Paddle {
 public:
  explicit Paddle(Game& game) : game_(game) {}
  void Release() { Hold(0); }
  // A new rally puts the keys back.
  void ServeReset() {
    swapped_ = false;
    lastY_.reset();
  }
  // paddleY is from a picture taken at time t.
  void Steer(double t, double paddleY, double targetY) {
    // Held one way for a while, yet moving the other way in two pictures
    // running: the keys are exchanged. (Right after a change of key the
    // paddle may still be seen going the old way.)
    if (lastY_ && held_ != 0 && lastT_ >= holdStart_ + 0.15) {
      double moved = paddleY - *lastY_;
      bool clamped = paddleY <= kPaddleTop + 2 || paddleY >= kPaddleBottom - 2;
      if (!clamped && moved * held_ < -6.0) {
        if (++contrary_ >= 2) {
          swapped_ = !swapped_;
          contrary_ = 0;
          Hold(0);
        }
      } else {
        contrary_ = 0;
      }
    }
    targetY = std::clamp(targetY, kPaddleTop, kPaddleBottom);
    double diff = targetY - paddleY;
    if (std::abs(diff) >= 40.0) {
      Hold(diff > 0 ? 1 : -1);
      lastY_ = paddleY;
      lastT_ = t;
    } else if (std::abs(diff) >= 8.0) {
      // Close by: one press just long enough for the distance.
      Hold(0);
      game_.Press(Key(diff > 0 ? 1 : -1), std::abs(diff) / kPaddleSpeed);
      lastY_.reset();
    } else {
      Hold(0);
      lastY_.reset();
    }
  }

 private:
  std::string Key(int direction) const { return (direction > 0) != swapped_ ? "Down" : "Up"; }
  void Hold(int direction) {
    if (direction == held_ && heldKey_ == (direction ? Key(direction) : "")) return;
    if (!heldKey_.empty()) game_.KeyUp(heldKey_);
    heldKey_.clear();
    held_ = direction;
    contrary_ = 0;
    if (direction != 0) {
      heldKey_ = Key(direction);
      game_.KeyDown(heldKey_);
      holdStart_ = NowSeconds();
    }
  }

  Game& game_;
  int held_ = 0;  // -1 up, 1 down, 0 none
  std::string heldKey_;
  bool swapped_ = false;
  std::optional<double> lastY_;
  double lastT_ = 0, holdStart_ = 0;
  int contrary_ = 0;
};

// The black panel of the handle entry or the dialog is up.
bool PanelShown(const Image& i) { return i.Count({210, 160, 590, 440}, IsBlack) > 380 * 280 / 2; }
bool DialogShown(const Image& i) { return PanelShown(i) && i.Count({300, 290, 500, 322}, IsWhite) > 200; }

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) std::fprintf(stderr, "cannot write %s: %s\n", to.c_str(), ec.message().c_str());
  return !ec;
}

bool Copy(const Game& game, const std::string& shot, const std::string& out) {
  bool ok = CopyFile(game.Artifacts() + "/" + shot + ".png", out);
  if (ok) std::printf("wrote %s\n", out.c_str());
  return ok;
}

// The window's picture as PPM, which import writes many times faster than
// PNG while the match draws; SDL_image reads it.
bool QuickShot(const XServer& x, const Game& game, const std::string& path, Image* image) {
  if (game.Window().empty()) return false;
  if (x.Client({"import", "-window", game.Window(), "-depth", "8", "ppm:" + path}, 20.0).exitCode != 0) return false;
  return image->Load(path);
}

bool SavePng(const std::string& from, const std::string& to) {
  SDL_Surface* picture = IMG_Load(from.c_str());
  bool ok = picture && IMG_SavePNG(picture, to.c_str()) == 0;
  if (picture) SDL_FreeSurface(picture);
  if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", to.c_str(), IMG_GetError());
  return ok;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "zorva-screenshots: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: zorva-screenshots OUTPUT_DIR");
  const std::string out = argv[1];
  fs::create_directories(out);
  if (std::string m = MissingToolsMessage(); !m.empty()) return Fail(m);
  if (Background().Width() < 800) return Fail("cannot read the build's Info/bg.png");

  GameOptions options;
  options.ini =
      "[High_Scores_Names]\n1=Tavorin\n2=Quill\n3=Nessa\n\n"
      "[High_Scores_Points]\n1=64250\n2=38700\n3=21900\n";
  std::string artifacts = ArtifactsDir("screenshots");
  XServer x;
  // Displays apart from the end-to-end tests', so both can run at once.
  if (std::string e = x.Start(artifacts, 50, 59); !e.empty()) return Fail(e);
  Game game(x, artifacts, options);
  if (std::string e = game.Start(); !e.empty()) return Fail(e);
  if (game.WaitForWindow().empty()) return Fail("no game window");

  Image shot;
  if (!WaitForMenu(game, &shot)) return Fail("no title menu");
  SleepSeconds(0.3);
  game.Shot("title-menu", &shot);
  if (!Copy(game, "title-menu", out + "/title-menu.png")) return 1;

  // Rallies. The bot keeps the puck in play so that the rally speeds up
  // and artifacts come; the picture is taken while a popup shows and an
  // artifact drifts across. A picture waits for a look at the cloud a
  // moment later, so that a burst is not taken for an artifact. A match
  // that ends first is played again with "Yes".
  if (!game.Press("Return")) return Fail("no key events");
  SleepSeconds(1.5);
  const std::string rallyOut = out + "/rally.png";
  const std::string shotPath = artifacts + "/rally.ppm";
  const std::string pendingPath = artifacts + "/rally-pending.ppm";
  const std::string fallbackPath = artifacts + "/rally-fallback.ppm";
  int bestArtifact = -1, bestFallback = -1;
  // The picture waiting for its second look at the cloud.
  bool pending = false;
  double pendingTime = 0;
  int pendingValue = 0;
  bool haveDialog = false, searching = true;
  Paddle paddle(game);
  PuckTrack puckTrack;
  CloudTrack cloudTrack;
  std::pair<double, double> lastPuck{400.0, 300.0};
  bool haveLastPuck = false;
  int frames = 0, rallyFrames = 0;
  // Each rally's length and whether an artifact was seen, for the log.
  double rallyStart = -1, rallyLast = 0;
  bool rallyArtifact = false;
  auto endRally = [&] {
    if (rallyStart >= 0 && searching) {
      std::printf("rally of %.1f s%s\n", rallyLast - rallyStart, rallyArtifact ? ", artifact seen" : "");
    }
    rallyStart = -1;
    rallyArtifact = false;
  };
  double start = NowSeconds();
  while (true) {
    double t0 = NowSeconds();
    if (!QuickShot(x, game, shotPath, &shot)) return Fail("no picture of the game");
    double t = (t0 + NowSeconds()) / 2;
    ++frames;
    if (PanelShown(shot)) {
      endRally();
      paddle.Release();
      paddle.ServeReset();
      puckTrack.Reset();
      cloudTrack.Reset();
      pending = false;
      if (ShowsHandleEntry(shot)) {
        for (int i = 0; i < 7; ++i) game.Press("BackSpace", 0.04);
        game.Type("Ryn");
        game.Press("Return");
      }
      if (!WaitForShot(game, "dialog", &shot, DialogShown, 5.0)) return Fail("no dialog");
      SleepSeconds(1.3);  // fully faded in
      game.Shot("dialog", &shot);
      haveDialog = Copy(game, "dialog", out + "/play-again.png");
      if (!searching) break;
      game.Press("Return");  // "Yes": another match
      SleepSeconds(1.5);
      continue;
    }
    if (NowSeconds() - start > kRunLimitSeconds) return Fail("the match did not end");

    auto puck = FindPuckNear(shot, haveLastPuck ? std::optional(lastPuck) : std::nullopt);

    bool moved = puck && haveLastPuck && std::hypot(puck->first - lastPuck.first, puck->second - lastPuck.second) > 1.0;
    haveLastPuck = puck.has_value();
    if (puck) lastPuck = *puck;
    if (puck) puckTrack.Add(t, puck->first, puck->second);
    // The serve and a scored point show the puck still: a new rally then.
    if (!puck || !moved) {
      paddle.ServeReset();
      cloudTrack.Reset();
      pending = false;
      if (!puck) puckTrack.Reset();
    }
    bool inPlay = puck && moved && BackgroundPixels(shot, {0, 50, 800, 550}) > 300000;
    if (!inPlay && (!puck || !moved)) endRally();
    if (inPlay && searching) {
      if (rallyStart < 0) rallyStart = t;
      rallyLast = t;
      ++rallyFrames;
      auto cloud = LargestCloud(shot, puck);
      cloudTrack.Add(t, cloud);
      int popups = PopupPixels(shot);
      if (cloudTrack.LooksLikeArtifact()) rallyArtifact = true;
      int value = std::min(popups, 300) + (cloud ? std::min(cloud->pixels, 1500) / 5 : 0);
      // The cloud looked at again: still a drifting artifact, so the
      // waiting picture shows one.
      if (pending && t - pendingTime >= 0.4) {
        if (cloudTrack.LooksLikeArtifact() && cloudTrack.SeenSince(pendingTime)) {
          bestArtifact = pendingValue;
          SavePng(pendingPath, rallyOut);
          std::printf("rally picture: popup and artifact (value %d)\n", bestArtifact);
        }
        pending = false;
      }
      // The whole cloud inside the field, clear of the wall bands.
      bool cloudInside = cloud && cloud->y0 >= 70 && cloud->y1 <= 530;
      if (popups >= 40 && cloudInside && cloudTrack.LooksLikeArtifact() && value > bestArtifact &&
          (!pending || value > pendingValue)) {
        CopyFile(shotPath, pendingPath);
        pending = true;
        pendingTime = t;
        pendingValue = value;
      }
      if (bestArtifact < 0 && popups >= 40 && std::min(popups, 300) > bestFallback) {
        bestFallback = std::min(popups, 300);
        CopyFile(shotPath, fallbackPath);
      }
      // A bright popup and a good part of the cloud: no need to look further.
      if (bestArtifact >= 160 + 60) searching = false;
      if (NowSeconds() - start > kRallySearchSeconds) {
        searching = false;
        if (bestArtifact < 0) {
          std::fprintf(stderr,
                       "zorva-screenshots: no rally with a popup and an artifact in %.0f s; "
                       "keeping the best picture with a popup only\n",
                       kRallySearchSeconds);
        }
      }
    }

    // Defend: meet the puck where it will reach the paddle, wait in the
    // middle while it moves away. Once the picture is there, let the
    // computer finish the match.
    auto paddleY = LeftPaddleY(shot);
    if (searching && inPlay && paddleY && puckTrack.Known()) {
      paddle.Steer(t, *paddleY, puckTrack.MeetLeftAt().value_or(300.0));
    } else {
      paddle.Release();
    }
  }
  std::printf("%d pictures, %d in rallies, %.0f s\n", frames, rallyFrames, NowSeconds() - start);
  bool rallyDone = bestArtifact >= 0;
  if (!rallyDone) {
    if (bestFallback < 0 || !SavePng(fallbackPath, rallyOut)) return Fail("no rally picture");
    std::printf("wrote %s (without an artifact)\n", rallyOut.c_str());
  } else {
    std::printf("wrote %s\n", rallyOut.c_str());
  }
  if (!haveDialog) return Fail("no dialog picture");

  // "No", then "High Scores".
  game.Press("Right");
  SleepSeconds(0.2);
  game.Press("Return");
  if (!WaitForMenu(game, &shot, 6.0)) return Fail("no menu after the match");
  if (!OpenHighScores(game, &shot)) return Fail("no high-scores screen");
  SleepSeconds(0.3);
  game.Shot("high-scores", &shot);
  if (!Copy(game, "high-scores", out + "/high-scores.png")) return 1;
  game.Press("Escape", 0.1);
  game.WaitExit(5.0);
  if (!rallyDone) return Fail("the rally picture shows no artifact; run again");
  return 0;
}
