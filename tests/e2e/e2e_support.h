// Drives the real game binary as a player would: a private X server (Xvfb),
// the game started from a fresh copy of its files, X key events through
// xdotool, window pictures through ImageMagick's import and the mixed sound
// captured by OpenAL Soft's wave-file backend.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/read_file.h"

namespace e2e {

// The build directory holding the game binary `zorva` and its Info/.
std::string BuildDir();
// <build>/e2e-artifacts/<name>/, emptied and created.
std::string ArtifactsDir(const std::string& name);
// A fresh, empty directory under the system's temp directory.
std::string MakeTempDir(const std::string& prefix);
// True when `tool` is found on PATH.
bool HaveTool(const std::string& tool);
// Empty when Xvfb, xdotool, import and xmodmap are all there, else the message to
// fail with.
std::string MissingToolsMessage();
void SleepSeconds(double seconds);
double NowSeconds();
using zorva_testing::ReadFile;
void WriteFile(const std::string& path, const std::string& text);

// A child process in its own process group, its output in a log file.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();

  // Starts argv[0] (looked up on PATH) with env added to (or, for an empty
  // value, removed from) the current environment.
  static Process Start(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env,
                       const std::string& logPath, const std::string& cwd = {});
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit code (128 + signal for a killed process), or nothing when the
  // process is still running after the timeout.
  std::optional<int> Wait(double timeoutSeconds);
  // SIGTERM, then SIGKILL after a grace period, to the whole group.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Result of a short command run to its end.
struct CommandResult {
  int exitCode = -1;  // -1: could not start or timed out
  std::string out;    // standard output
};
CommandResult Run(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env = {},
                  double timeoutSeconds = 20.0);

// A private Xvfb server on the first free display of a range (:20 to :29
// unless told otherwise).
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer();
  // Empty on success, else why the server could not be started. extraArgs
  // go on the server's command line (e.g. "-fp" and a font path).
  std::string Start(const std::string& logDir, int firstDisplay = 20, int lastDisplay = 29,
                    const std::vector<std::string>& extraArgs = {});
  std::string Display() const;
  // Runs an X client command against this server.
  CommandResult Client(const std::vector<std::string>& argv, double timeoutSeconds = 20.0) const;
  // Gives each character of text beyond ASCII a keycode of its own in the
  // server's keymap (xmodmap), once. Without one, xdotool maps a spare
  // keycode for a single press and maps it back at once, and a client that
  // reads the press after that finds no character for it.
  bool MapCharacters(const std::string& utf8);

 private:
  int number_ = -1;
  Process server_;
  std::set<unsigned> mapped_;  // code points given a keycode
};

// An RGBA picture loaded from a PNG.
struct Rgb {
  int r = 0, g = 0, b = 0;
};
struct Box {
  int x0, y0, x1, y1;  // x0 <= x < x1, y0 <= y < y1
};
class Image {
 public:
  // Loads with SDL2_image; false when the file cannot be read.
  bool Load(const std::string& path);
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb At(int x, int y) const;
  // Pixels of box (clipped to the picture) for which pred holds.
  int Count(const Box& box, const std::function<bool(Rgb)>& pred) const;
  // Pixels of box within tolerance (per channel) of colour.
  int CountNear(const Box& box, Rgb colour, int tolerance) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB
};
bool IsRed(Rgb p);    // the menu's and dialogs' red text
bool IsBlack(Rgb p);  // the cleared screen and the wall bands

// A recording of the game's mixed output.
class Recording {
 public:
  // Loads with libsndfile after fixing the RIFF sizes in a copy (a program
  // that is still running, or was killed, has not written them yet).
  bool Load(const std::string& wavPath);
  int Rate() const { return rate_; }
  double Seconds() const;
  // Root mean square over all channels between two times in seconds.
  double Rms(double from, double to) const;
  // How well a mono sound matches the recording's channel sum at its best
  // start between two times: the peak normalised cross-correlation, near 1
  // where the sound plays clearly, small over unrelated sound.
  double Match(const std::vector<float>& sound, double from, double to) const;

 private:
  int rate_ = 0, channels_ = 0;
  std::vector<float> samples_;
};
// A sound file's samples mixed down to one channel; empty when unreadable.
std::vector<float> LoadMono(const std::string& path, int* rate = nullptr);
// How many seconds the wave backend has written to wavPath so far, from the
// file's size and header; negative when the header is not there yet.
double RecordedSeconds(const std::string& wavPath);

// $ZORVA_E2E_WINDOWS_GAME, or empty.
std::string WindowsGameFromEnvironment();
// scripts/emulators/wine-run: runs a Windows program under Wine, in the prefix
// $ZORVA_WINEPREFIX names or else the Windows build's own.
std::string WineRun();

struct GameOptions {
  // INI file content to start with; nothing means no Data.txt (a fresh
  // table).
  std::optional<std::string> ini;
  bool captureAudio = true;
  // Runs this binary where it stands (an installed game) instead of a
  // fresh copy of the build's. For a Windows game, a Windows path.
  std::string binary;
  // Where that installed game keeps its log and table when not in Dir()
  // (an installed Windows game writes them beside itself).
  std::string filesDir;
  // Put before the binary on the command line (a wrapper that sets the
  // stage, e.g. a private read-only mount).
  std::vector<std::string> wrapper;
  // More environment for the game; an empty value removes a variable.
  std::map<std::string, std::string> env;
  // An unpacked Windows build (the zip's ZORVA folder): a fresh copy of it
  // runs under Wine (scripts/emulators/wine-run) in place of the Linux game.
  // Defaults to $ZORVA_E2E_WINDOWS_GAME, so the same tests can drive either build.
  std::string windowsGame = WindowsGameFromEnvironment();
  // Files of the copy (relative to its directory, e.g. "Info/fonts/kosmos.otf")
  // deleted before the start: the game with part of its data missing.
  std::vector<std::string> removeFiles;
};

// One run of the game from a fresh copy of the binary and its Info/.
class Game {
 public:
  Game(XServer& x, std::string artifacts, GameOptions options = {});
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  // Kills the game if it still runs; keeps its INI, log and output among
  // the artifacts.
  ~Game();

  // Empty on success, else what went wrong.
  std::string Start();
  // Waits for the window titled ZORVA; empty id when none showed up.
  std::string WaitForWindow(double timeoutSeconds = 15.0);
  const std::string& Window() const { return window_; }

  // X key events (XTEST) to the focused window. Names are X keysym names
  // ("Up", "Return", "space", "F1", "Escape").
  bool Press(const std::string& key, double holdSeconds = 0.06);
  bool KeyDown(const std::string& key);
  bool KeyUp(const std::string& key);
  // Press and release at once, as on-screen keyboards and remote desktops
  // send a key: both usually arrive between two frames.
  bool Tap(const std::string& key);
  // Stops (true) or continues (false) the game's processes, as a stalled
  // frame would: what the X server sends meanwhile waits for it.
  bool Stall(bool stopped);
  // Types text (UTF-8); for the Linux game, its characters beyond ASCII get
  // keycodes of their own first (XServer::MapCharacters).
  bool Type(const std::string& text);
  // The window's picture, saved as <artifacts>/<name>.png and loaded.
  bool Shot(const std::string& name, Image* image);

  std::optional<int> WaitExit(double timeoutSeconds);
  bool Running() { return process_.Running(); }

  // The run's own directory: the copy of the game, or (for an installed
  // game) just its home directory and audio settings.
  const std::string& Dir() const { return dir_; }
  // Where the game's log and Info/Data.txt are: Dir() unless told otherwise.
  std::string FilesDir() const { return options_.filesDir.empty() ? dir_ : options_.filesDir; }
  std::string IniPath() const { return FilesDir() + "/Info/Data.txt"; }
  std::string WavPath() const { return artifacts_ + "/audio.wav"; }
  const std::string& Artifacts() const { return artifacts_; }
  double AudioSeconds() const { return RecordedSeconds(WavPath()); }

 private:
  std::string CopyGame();
  std::string CopyLinuxGame();

  XServer& x_;
  std::string artifacts_;
  GameOptions options_;
  std::string dir_;
  std::string window_;
  Process process_;
};

}  // namespace e2e
