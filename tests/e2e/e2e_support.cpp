/*
 * Runs the game as a child process on an X server of its own, sends it keys through command-line X
 * tools and reads back what it draws and plays. Process owns a long-running child and Run carries
 * out one short command; XServer and Game are built on both. The order is XServer::Start,
 * Game::Start, then Game::WaitForWindow, whose window id Shot needs. Image and Recording turn the
 * picture and sound files into arrays that tests can measure. In the environment maps an empty
 * value removes a variable.
 */
#include "e2e_support.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

// ------------------------------------------------------------ basics

std::string BuildDir() { return ZORVA_BUILD_DIR; }

std::string WineRun() { return std::string(ZORVA_SOURCE_DIR) + "/scripts/emulators/wine-run"; }

// An unset variable gives an empty string, which as GameOptions::windowsGame selects the Linux
// build.
std::string WindowsGameFromEnvironment() {
  const char* dir = std::getenv("ZORVA_E2E_WINDOWS_GAME");
  return dir ? dir : "";
}

// Whatever an earlier run left under this name is deleted, so tests running at the same time need
// different names. Errors are not reported here; they show when something is written to the
// folder.
std::string ArtifactsDir(const std::string& name) {
  std::string dir = BuildDir() + "/e2e-artifacts/" + name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir;
}

std::string MakeTempDir(const std::string& prefix) {
  std::string base = fs::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in a zero
  // byte.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {};
  return buf.data();
}

bool HaveTool(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string MissingToolsMessage() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "import", "xmodmap"}) {
    // Goes on after a miss, so that one message names all the missing tools.
    if (!HaveTool(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
  }
  if (missing.empty()) return {};
  return "missing on PATH: " + missing +
         " (Debian packages xvfb, xdotool, imagemagick, x11-xserver-utils; scripts/test installs them)";
}

void SleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double NowSeconds() {
  using clock = std::chrono::steady_clock;
  // A steady clock does not jump when the system time is set. Its zero is arbitrary: only
  // differences mean anything.
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

void WriteFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the bytes as given; Recording::Load writes wave data through here.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// ------------------------------------------------------------ processes

namespace {

// The pointers lead into v's own strings, so v must stay alive and unchanged until the exec. The
// null at the end is what execvp stops at.
std::vector<char*> CStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Called in the child between fork and exec, so the test's own environment stays as it is. An
// empty value unsets the variable, so a variable cannot be set to an empty string this way.
void ApplyEnv(const std::map<std::string, std::string>& env) {
  for (const auto& [key, value] : env) {
    if (value.empty()) {
      unsetenv(key.c_str());
    } else {
      setenv(key.c_str(), value.c_str(), 1);
    }
  }
}

// As a shell reports it: exit code 3 gives 3, death by signal 9 gives 137.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

Process::Process(Process&& other) noexcept : pid_(other.pid_), status_(other.status_) {
  // Without a pid, the destructor of the moved-from object leaves the child alone.
  other.pid_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // The child owned so far is ended first, or nobody would be left to stop it. This can block
    // for some seconds.
    Kill();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

Process::~Process() { Kill(); }

// Only a failed fork shows at once, as a Process without a pid. A program that cannot be run still
// counts as started; its child ends with 127, or with 126 when cwd cannot be entered, which
// Running and Wait then find.
Process Process::Start(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env,
                       const std::string& logPath, const std::string& cwd) {
  Process p;
  std::vector<std::string> args = argv;
  pid_t pid = fork();
  if (pid < 0) return p;
  if (pid == 0) {
    // The child leads a process group of its own, so Kill and Game::Stall reach its descendants
    // too. Parent and child both call setpgid, so the group exists whichever of them runs first.
    setpgid(0, 0);
    // Opened before the chdir, so a relative log path counts from the test's folder, not from cwd.
    // The copies made by dup2 lack the close-on-exec flag and stay open in the new program.
    int fd = open(logPath.empty() ? "/dev/null" : logPath.c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
    }
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    ApplyEnv(env);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    auto cargs = CStrings(args);
    execvp(cargs[0], cargs.data());
    // _exit skips the exit handlers and output buffers copied from the test process, which would
    // otherwise run and print a second time.
    _exit(127);
  }
  setpgid(pid, pid);
  p.pid_ = pid;
  return p;
}

// Also collects the exit status. waitpid hands that out once, so it is kept in status_, and later
// calls return early on it.
bool Process::Running() {
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    status_ = DecodeStatus(status);
    return false;
  }
  return r == 0;
}

// Nothing when the time runs out; the process is then left running.
std::optional<int> Process::Wait(double timeoutSeconds) {
  double end = NowSeconds() + timeoutSeconds;
  while (Running()) {
    if (NowSeconds() >= end) return std::nullopt;
    SleepSeconds(0.02);
  }
  return status_;
}

// Asks the whole group to end with SIGTERM and forces it with SIGKILL when the child is still
// there after 3 seconds. Clearing pid_ makes a second call do nothing, while status_ stays.
void Process::Kill() {
  if (pid_ <= 0) return;
  if (Running()) {
    kill(-pid_, SIGTERM);
    if (!Wait(3.0)) {
      kill(-pid_, SIGKILL);
      Wait(3.0);
    }
  }
  pid_ = -1;
}

// Collects standard output and discards standard error. After a timeout the command is killed,
// exitCode is -1 and out holds what had arrived; a command that cannot be run gives 127.
CommandResult Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                  double timeoutSeconds) {
  CommandResult result;
  int pipeFds[2];
  // Close-on-exec keeps the original pipe ends out of the new program; only the copy on its
  // standard output survives.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  std::vector<std::string> args = argv;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return result;
  }
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    ApplyEnv(env);
    auto cargs = CStrings(args);
    execvp(cargs[0], cargs.data());
    _exit(127);
  }
  close(pipeFds[1]);
  // With a blocking read, a command that prints nothing would hold the loop past its timeout.
  fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  double end = NowSeconds() + timeoutSeconds;
  int status = 0;
  bool done = false;
  char buf[4096];
  // Reading goes on while the command runs, because a full pipe would block it and it would never
  // exit. Once it has exited, the loop goes round again to fetch what was written between the last
  // read and the exit.
  while (true) {
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<size_t>(n));
    if (done) break;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      done = true;  // one more read for what is left in the pipe
      continue;
    }
    if (NowSeconds() >= end) {
      kill(pid, SIGKILL);
      // Collects the killed child, so that no zombie stays behind.
      waitpid(pid, &status, 0);
      close(pipeFds[0]);
      result.exitCode = -1;
      return result;
    }
    SleepSeconds(0.005);
  }
  close(pipeFds[0]);
  result.exitCode = DecodeStatus(status);
  return result;
}

// ------------------------------------------------------------ X server

XServer::~XServer() { server_.Kill(); }

// Tries the numbers in turn and returns an empty string once a server of ours answers. A number
// with a lock file is passed over without starting anything.
std::string XServer::Start(const std::string& logDir, int firstDisplay, int lastDisplay,
                           const std::vector<std::string>& extraArgs) {
  for (int n = firstDisplay; n <= lastDisplay; ++n) {
    std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (access(lock.c_str(), F_OK) == 0) continue;
    std::string log = logDir + "/xvfb.log";
    std::string display(":");
    display += std::to_string(n);
    // -noreset keeps the server from resetting when its last client leaves. Each xdotool or
    // xmodmap call is a client that comes and goes, and a reset would lose the keys bound by
    // MapCharacters.
    std::vector<std::string> argv = {"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    server_ = Process::Start(argv, {}, log);
    if (!server_.Started()) return "Xvfb could not be started";
    // Set before the wait, since Client builds DISPLAY from it.
    number_ = n;
    double end = NowSeconds() + 10.0;
    while (NowSeconds() < end && server_.Running()) {
      // The display is ours only when the lock names our server: another
      // test may have started one on the same number a moment before.
      std::string owner = ReadFile(lock);
      int pid = 0;
      // Until the lock holds a number, pid stays 0, neither test applies and the loop waits on.
      if (std::sscanf(owner.c_str(), "%d", &pid) == 1 && pid != server_.Pid()) break;
      // The lock can be there before the server takes connections, so a real client has to succeed
      // as well.
      if (pid == server_.Pid() && Client({"xdotool", "getdisplaygeometry"}, 5.0).exitCode == 0) return {};
      SleepSeconds(0.05);
    }
    // Lost the race for this display to another server, or it died: next.
    server_.Kill();
    number_ = -1;
  }
  return "no free X display among :" + std::to_string(firstDisplay) + " to :" + std::to_string(lastDisplay);
}

std::string XServer::Display() const {
  std::string name(":");
  name += std::to_string(number_);
  return name;
}

CommandResult XServer::Client(const std::vector<std::string>& argv, double timeoutSeconds) const {
  // The empty XAUTHORITY unsets the variable, so that the caller's own X credentials file is not
  // named to the tools.
  return Run(argv, {{"DISPLAY", Display()}, {"XAUTHORITY", ""}}, timeoutSeconds);
}

// Binds the characters beyond ASCII to unused keycodes, so that typing finds a key for each. It is
// all or nothing: with too few free keycodes nothing is bound. mapped_ keeps a character from
// using up a second keycode in a later call.
bool XServer::MapCharacters(const std::string& utf8) {
  std::vector<unsigned> wanted;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9.
    unsigned cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x80 && !mapped_.count(cp) && std::find(wanted.begin(), wanted.end(), cp) == wanted.end())
      wanted.push_back(cp);
  }
  if (wanted.empty()) return true;
  // Keycodes with no keysym: the lines "keycode N =" of the keymap.
  CommandResult map = Client({"xmodmap", "-pke"});
  if (map.exitCode != 0) return false;
  std::vector<int> spare;
  std::istringstream lines(map.out);
  std::string line;
  while (std::getline(lines, line)) {
    int code = 0, end = 0;
    // sscanf returns 1 even when the "=" is missing, so end, set by %n after it, tells whether the
    // whole pattern matched. "keycode 97 =" is spare; "keycode 38 = a A" is not, as more than
    // blanks follow.
    if (std::sscanf(line.c_str(), "keycode %d =%n", &code, &end) == 1 && end > 0 &&
        line.find_first_not_of(' ', static_cast<size_t>(end)) == std::string::npos)
      spare.push_back(code);
  }
  if (spare.size() < wanted.size()) return false;
  std::vector<std::string> argv = {"xmodmap"};
  for (size_t i = 0; i < wanted.size(); ++i) {
    char expr[64];
    // U+00E9 on the spare keycode 97 becomes "keycode 97 = U00E9".
    std::snprintf(expr, sizeof expr, "keycode %d = U%04X", spare[i], wanted[i]);
    argv.insert(argv.end(), {"-e", expr});
  }
  if (Client(argv).exitCode != 0) return false;
  // Noted only after xmodmap succeeded, so a failed call can be tried again.
  mapped_.insert(wanted.begin(), wanted.end());
  return true;
}

// ------------------------------------------------------------ pictures

bool Image::Load(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return false;
  // One byte order whatever the file's format was. Until this has worked the old picture is
  // untouched, so a failed load keeps it.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return false;
  width_ = rgba->w;
  height_ = rgba->h;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  SDL_LockSurface(rgba);
  for (int y = 0; y < height_; ++y) {
    // Rows can be padded, so they are pitch bytes apart, not 4 * width.
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < width_; ++x) {
      const std::uint8_t* p = row + 4 * x;
      // Packed as 0xRRGGBB for At to take apart; the alpha is dropped.
      pixels_[static_cast<size_t>(y * width_ + x)] =
          (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return true;
}

// No bounds check: x and y must lie inside the picture. 0xFF8000 comes back as 255, 128, 0.
Rgb Image::At(int x, int y) const {
  std::uint32_t v = pixels_[static_cast<size_t>(y * width_ + x)];
  return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
}

// The box excludes x1 and y1 and is clipped to the picture, so it may reach past the edges; an
// empty one gives 0.
int Image::Count(const Box& box, const std::function<bool(Rgb)>& pred) const {
  int n = 0;
  for (int y = std::max(0, box.y0); y < std::min(height_, box.y1); ++y) {
    for (int x = std::max(0, box.x0); x < std::min(width_, box.x1); ++x) {
      if (pred(At(x, y))) ++n;
    }
  }
  return n;
}

int Image::CountNear(const Box& box, Rgb c, int tol) const {
  return Count(box, [&](Rgb p) {
    return std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol;
  });
}

// Low enough for smooth glyph edges: pure red at 55% over black is still 140.
bool IsRed(Rgb p) { return p.r >= 140 && p.g <= 70 && p.b <= 70; }
bool IsBlack(Rgb p) { return p.r <= 12 && p.g <= 12 && p.b <= 12; }

// ------------------------------------------------------------ sound

namespace {

// The step through uint8_t stops a byte above 0x7F from being sign-extended into the higher ones.
// 44 AC 00 00 gives 44100. The caller makes sure that four bytes are there.
std::uint32_t Le32(const std::string& s, size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}
std::uint16_t Le16(const std::string& s, size_t at) {
  return static_cast<std::uint16_t>(std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8);
}
void PutLe32(std::string& s, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct WavLayout {
  size_t dataOffset = 0;  // first sample byte
  int rate = 0, channels = 0, bytesPerSample = 0;
};

// Walks the RIFF chunks of the first bytes of a wave file.
std::optional<WavLayout> ParseHeader(const std::string& head) {
  // "RIFF", a size and "WAVE" make up the first 12 bytes; the chunks follow.
  if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0) return std::nullopt;
  WavLayout w;
  size_t at = 12;
  while (at + 8 <= head.size()) {
    std::string id = head.substr(at, 4);
    std::uint32_t size = Le32(head, at + 4);
    if (id == "fmt " && at + 8 + 16 <= head.size()) {
      // Counted from the chunk's start, whose id and size take 8 bytes: channels at 10, rate at
      // 12, bits per sample at 22.
      w.channels = Le16(head, at + 10);
      w.rate = static_cast<int>(Le32(head, at + 12));
      w.bytesPerSample = Le16(head, at + 22) / 8;
    } else if (id == "data") {
      w.dataOffset = at + 8;
      // The format has to come before the data, or the samples could not be measured.
      if (w.rate > 0 && w.channels > 0 && w.bytesPerSample > 0) return w;
      return std::nullopt;
    }
    // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace

// Works from the file's length rather than the size in its header, so it can be asked while the
// recording is still growing. At 44100 Hz, two channels and 2 bytes a sample, 176,400 bytes are
// one second. Gives -1 while the header cannot be read.
double RecordedSeconds(const std::string& wavPath) {
  std::ifstream in(wavPath, std::ios::binary);
  if (!in) return -1.0;
  std::string head(512, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  auto layout = ParseHeader(head);
  if (!layout) return -1.0;
  std::error_code ec;
  auto size = fs::file_size(wavPath, ec);
  if (ec || size < layout->dataOffset) return -1.0;
  double frames = double(size - layout->dataOffset) / double(layout->channels * layout->bytesPerSample);
  return frames / layout->rate;
}

bool Recording::Load(const std::string& wavPath) {
  std::string bytes = ReadFile(wavPath);
  auto layout = ParseHeader(bytes.substr(0, 512));
  if (!layout) return false;
  // Both sizes are set from the real length, so a recording whose writer never filled them in
  // still loads whole. The RIFF size leaves out its own first 8 bytes; the data size sits in the 4
  // bytes before the samples.
  PutLe32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
  PutLe32(bytes, layout->dataOffset - 4, static_cast<std::uint32_t>(bytes.size() - layout->dataOffset));
  // libsndfile reads a patched copy, which leaves the recording itself as it was written.
  std::string fixed = wavPath + ".fixed.wav";
  WriteFile(fixed, bytes);
  SF_INFO info{};
  SNDFILE* f = sf_open(fixed.c_str(), SFM_READ, &info);
  if (!f) return false;
  rate_ = info.samplerate;
  channels_ = info.channels;
  samples_.assign(static_cast<size_t>(info.frames * info.channels), 0.0f);
  sf_count_t got = sf_readf_float(f, samples_.data(), info.frames);
  // Fewer frames may come than announced; the rest would count as silence.
  samples_.resize(static_cast<size_t>(got * info.channels));
  sf_close(f);
  std::error_code ec;
  fs::remove(fixed, ec);
  return rate_ > 0 && channels_ > 0;
}

double Recording::Seconds() const {
  return channels_ > 0 ? double(samples_.size()) / channels_ / rate_ : 0.0;
}

// Loudness over all channels between two times in seconds. Times outside the recording are
// clamped, and an empty span gives 0.
double Recording::Rms(double from, double to) const {
  if (channels_ <= 0) return 0.0;
  auto frames = static_cast<long>(samples_.size() / static_cast<size_t>(channels_));
  long a = std::clamp(static_cast<long>(from * rate_), 0L, frames);
  long b = std::clamp(static_cast<long>(to * rate_), 0L, frames);
  if (b <= a) return 0.0;
  double sum = 0.0;
  for (long i = a * channels_; i < b * channels_; ++i) {
    double v = samples_[static_cast<size_t>(i)];
    sum += v * v;
  }
  return std::sqrt(sum / double((b - a) * channels_));
}

// Slides the sound over the recording and gives the best normalised correlation among the starts
// between from and to; the sound itself may run on past to. 1 means the same shape at any volume,
// and 0 is the least returned. sound must have the recording's rate. The work grows with the span
// times the sound's length, so keep spans short.
double Recording::Match(const std::vector<float>& sound, double from, double to) const {
  if (channels_ <= 0 || sound.empty()) return 0.0;
  const long frames = static_cast<long>(samples_.size() / static_cast<size_t>(channels_));
  const long n = static_cast<long>(sound.size());
  std::vector<double> mono(static_cast<size_t>(frames));
  for (long i = 0; i < frames; ++i) {
    double sum = 0.0;
    for (int c = 0; c < channels_; ++c) sum += samples_[static_cast<size_t>(i * channels_ + c)];
    // Adding the channels without dividing is enough, as a constant factor cancels out below.
    mono[static_cast<size_t>(i)] = sum;
  }
  double soundEnergy = 0.0;
  for (float v : sound) soundEnergy += double(v) * v;
  long a = std::clamp(static_cast<long>(from * rate_), 0L, frames);
  long b = std::clamp(static_cast<long>(to * rate_), 0L, frames - n);
  if (b < a || soundEnergy <= 0.0) return 0.0;
  // Running energy of the recording under the sound's span.
  double energy = 0.0;
  for (long i = a; i < a + n; ++i) energy += mono[static_cast<size_t>(i)] * mono[static_cast<size_t>(i)];
  double best = 0.0;
  for (long lag = a; lag <= b; ++lag) {
    if (lag > a) {
      double out = mono[static_cast<size_t>(lag - 1)], in = mono[static_cast<size_t>(lag + n - 1)];
      // Keeps the energy up to date without adding it all up again: with n = 3, going from lag 4
      // to 5 drops sample 4 and takes in sample 7.
      energy += in * in - out * out;
    }
    // Silence matches nothing, and dividing by its energy would give no usable number.
    if (energy <= 1e-12) continue;
    double dot = 0.0;
    const double* x = &mono[static_cast<size_t>(lag)];
    for (long i = 0; i < n; ++i) dot += x[i] * sound[static_cast<size_t>(i)];
    // Dividing by both energies removes the volume; other sounds playing along raise energy and so
    // lower the result.
    best = std::max(best, dot / std::sqrt(energy * soundEnergy));
  }
  return best;
}

// Averages the channels. An unreadable file gives an empty vector and leaves *rate unset.
std::vector<float> LoadMono(const std::string& path, int* rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> all(static_cast<size_t>(info.frames * info.channels));
  sf_count_t got = sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  std::vector<float> mono(static_cast<size_t>(got));
  for (sf_count_t i = 0; i < got; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < info.channels; ++c) sum += all[static_cast<size_t>(i * info.channels + c)];
    mono[static_cast<size_t>(i)] = sum / static_cast<float>(info.channels);
  }
  if (rate) *rate = info.samplerate;
  return mono;
}

// ------------------------------------------------------------ the game

Game::Game(XServer& x, std::string artifacts, GameOptions options)
    : x_(x), artifacts_(std::move(artifacts)), options_(std::move(options)) {}

Game::~Game() {
  // Stopped first, so that the files copied below no longer change.
  process_.Kill();
  // Wine's server for the prefix outlives the program; the next game may
  // run on another X display.
  if (!options_.windowsGame.empty()) Run({WineRun(), "wineserver", "-k"}, {}, 20.0);
  if (dir_.empty()) return;
  std::error_code ec;
  // The folder is deleted at the end, so these two are saved among the artifacts, where a failed
  // test can be looked into.
  for (const char* name : {"Info/Data.txt", "bootlog.log"}) {
    fs::path src = fs::path(FilesDir()) / name;
    if (fs::exists(src, ec)) fs::copy_file(src, fs::path(artifacts_) / fs::path(name).filename(),
                                           fs::copy_options::overwrite_existing, ec);
  }
  fs::remove_all(dir_, ec);
}

// The Windows build's folder as it was unpacked, or the Linux build's game,
// but for files the game writes; then the test's table and removals.
std::string Game::CopyGame() {
  std::error_code ec;
  if (!options_.windowsGame.empty()) {
    const fs::path from = options_.windowsGame;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      fs::path rel = fs::relative(it->path(), from);
      if (it->is_directory()) fs::create_directories(fs::path(dir_) / rel, ec);
      else if (rel != "Info/Data.txt" && rel != "bootlog.log") fs::copy_file(it->path(), fs::path(dir_) / rel, ec);
    }
    if (ec) return "cannot copy " + from.string() + ": " + ec.message();
  } else {
    std::string error = CopyLinuxGame();
    if (!error.empty()) return error;
  }
  // After the copying, so that the test's table replaces the one that came with the game.
  if (options_.ini) WriteFile(IniPath(), *options_.ini);
  for (const std::string& file : options_.removeFiles) {
    // remove also gives false when there is no such file, so a misspelt name is an error and not a
    // test of nothing.
    if (!fs::remove(fs::path(dir_) / file, ec)) return "cannot remove " + file + " from the copy";
  }
  return {};
}

std::string Game::CopyLinuxGame() {
  std::error_code ec;
  // A copy, not a link: the engine finds its data beside /proc/self/exe.
  fs::copy_file(BuildDir() + "/zorva", dir_ + "/zorva", ec);
  if (ec) return "cannot copy the game binary from " + BuildDir() + ": " + ec.message();
  // Makes sure that the copy can be run, whatever permissions the built file had.
  fs::permissions(dir_ + "/zorva", fs::perms::owner_all, fs::perm_options::add, ec);
  // Info/ holds real files, so a table written there never reaches the
  // build's own copy; files the game writes are left out.
  const fs::path info = BuildDir() + "/Info";
  for (auto it = fs::recursive_directory_iterator(info, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Relative to Info/ itself, hence the bare "Data.txt" below where the Windows branch has
    // "Info/Data.txt".
    fs::path rel = fs::relative(it->path(), info);
    fs::path dst = fs::path(dir_) / "Info" / rel;
    if (it->is_directory()) {
      fs::create_directories(dst, ec);
    } else if (rel != "Data.txt" && rel != "bootlog.log") {
      fs::create_directories(dst.parent_path(), ec);
      fs::copy_file(it->path(), dst, ec);
    }
  }
  if (ec) return "cannot copy " + info.string() + ": " + ec.message();
  return {};
}

// Prepares a private folder and starts the game in it. With options_.binary set nothing is copied,
// so ini and removeFiles have no effect, but the folder is still the working directory.
std::string Game::Start() {
  dir_ = MakeTempDir("zorva-e2e");
  if (dir_.empty()) return "no temp directory";
  const bool windows = !options_.windowsGame.empty();
  std::string binary = options_.binary;
  if (binary.empty()) {
    binary = dir_ + (windows ? "/zorva.exe" : "/zorva");
    std::string error = CopyGame();
    if (!error.empty()) return error;
  }
  // Wine reaches the machine's files through drive Z:.
  const std::string drive = windows ? "Z:" : "";

  // The empty values unset driver choices inherited from the caller, and HOME lies in the private
  // folder, so what the game saves there goes away with it.
  std::map<std::string, std::string> env = {
      {"DISPLAY", x_.Display()},
      {"XAUTHORITY", ""},
      {"HOME", dir_ + "/home"},
      {"XDG_DATA_HOME", dir_ + "/home/.local/share"},
      {"SDL_VIDEODRIVER", ""},
      {"SDL_AUDIODRIVER", ""},
      {"ALSOFT_DRIVERS", ""},
  };
  if (options_.captureAudio) {
    std::string conf = dir_ + "/alsoft.conf";
    // Mixed at the rate of the game's sound files, so that they can be found
    // in it sample for sample (OpenAL Soft 1.24 would mix at 48 kHz).
    WriteFile(conf, "[general]\ndrivers=wave\nfrequency=44100\n[wave]\nfile=" + drive + WavPath() + "\n");
    env["ALSOFT_CONF"] = drive + conf;
  } else {
    // OpenAL's null output needs no sound device.
    env["ALSOFT_DRIVERS"] = "null";
  }
  // Last, so that a test can override what is set above or unset it with an empty value.
  for (const auto& [key, value] : options_.env) env[key] = value;
  // The command is built from the outside in: the wrapper, then wine-run for a Windows game, then
  // the game itself.
  std::vector<std::string> argv = options_.wrapper;
  if (windows) {
    // A Wine server left from an earlier program (on another display, or
    // none) would give this one its desktop: end it first.
    Run({WineRun(), "wineserver", "-k"}, {}, 20.0);
    // -k tells the server to end and -w waits until it has.
    Run({WineRun(), "wineserver", "-w"}, {}, 20.0);
    argv.push_back(WineRun());
  }
  argv.push_back(binary);
  // A binary that cannot be run passes here; its process ends at once, and WaitForWindow then
  // returns empty.
  process_ = Process::Start(argv, env, artifacts_ + "/game-output.txt", dir_);
  return process_.Started() ? std::string() : "the game could not be started";
}

// The wait for the log and the search for the window share one deadline. Gives an empty string
// when the time is up or the game has ended.
std::string Game::WaitForWindow(double timeoutSeconds) {
  double end = NowSeconds() + timeoutSeconds;
  // Wine (8.0) can hang for good in its GL set-up when X clients look at
  // its window meanwhile: a Windows game is left alone until the engine
  // logs its first frame (or a message box, shown before any frame).
  auto settled = [this] {
    const std::string log = ReadFile(FilesDir() + "/bootlog.log");
    return log.find("First frame presented") != std::string::npos || log.find("Message box: ") != std::string::npos;
  };
  while (!options_.windowsGame.empty() && NowSeconds() < end && process_.Running() && !settled()) SleepSeconds(0.1);
  while (NowSeconds() < end && process_.Running()) {
    // The name is a regular expression, so the anchors rule out longer titles that contain it.
    CommandResult r = x_.Client({"xdotool", "search", "--onlyvisible", "--name", "^ZORVA$"}, 5.0);
    std::stringstream ids(r.out);
    std::string id;
    if (r.exitCode == 0 && (ids >> id)) {
      // Kept for Shot, which takes its pictures of this window.
      window_ = id;
      return window_;
    }
    SleepSeconds(0.05);
  }
  return {};
}

bool Game::Press(const std::string& key, double holdSeconds) {
  std::ostringstream hold;
  hold << holdSeconds;
  // One xdotool call does all three steps, so starting a second process does not lengthen the
  // hold.
  return x_.Client({"xdotool", "keydown", key, "sleep", hold.str(), "keyup", key}).exitCode == 0;
}

// The key stays down in the X server until KeyUp, so each of these needs its partner.
bool Game::KeyDown(const std::string& key) { return x_.Client({"xdotool", "keydown", key}).exitCode == 0; }
bool Game::KeyUp(const std::string& key) { return x_.Client({"xdotool", "keyup", key}).exitCode == 0; }

bool Game::Tap(const std::string& key) { return x_.Client({"xdotool", "key", key}).exitCode == 0; }

bool Game::Stall(bool stopped) {
  // The negative pid addresses the group made by Process::Start, so a wrapper and the game stop
  // together. A stopped game does not act on SIGTERM: unless it is resumed, Kill waits out its 3
  // seconds and uses SIGKILL.
  return process_.Started() && kill(-process_.Pid(), stopped ? SIGSTOP : SIGCONT) == 0;
}

bool Game::Type(const std::string& text) {
  // Wine (8.0) takes no character from a keycode bound this way, only from
  // xdotool's own spare one: the Windows game is typed to as before.
  if (options_.windowsGame.empty() && !x_.MapCharacters(text)) return false;
  return x_.Client({"xdotool", "type", "--delay", "60", text}).exitCode == 0;
}

// Needs the window found by WaitForWindow. A later picture of the same name replaces the file.
// With a null image the file alone is written.
bool Game::Shot(const std::string& name, Image* image) {
  std::string path = artifacts_ + "/" + name + ".png";
  if (window_.empty()) return false;
  if (x_.Client({"import", "-window", window_, "png:" + path}, 20.0).exitCode != 0) return false;
  return image ? image->Load(path) : true;
}

std::optional<int> Game::WaitExit(double timeoutSeconds) { return process_.Wait(timeoutSeconds); }

}  // namespace e2e
