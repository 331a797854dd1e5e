// A damaged resource script or asset file: the game says what is wrong,
// goes on where it can, never crashes and leaves the stored table alone.
#include <random>

#include "faults_support.h"

namespace faults {
namespace {

class DamagedData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    CopyGameData(data());
    ASSERT_TRUE(WriteTable(ini(), kStoredTable));
  }
  std::string data() const { return dir / "data"; }
  std::string write() const { return dir / "write"; }
  std::string ini() const { return dir / "write/Info/Data.txt"; }
  std::string script() const { return dir / "data/Info/resources.txt"; }

  ScratchDir dir;
};

std::string Noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
  return bytes;
}

// Cut just inside the header of the named block.
std::string CutInside(const std::string& text, const std::string& header) {
  const std::size_t at = text.find(header);
  EXPECT_NE(at, std::string::npos) << header;
  return text.substr(0, at == std::string::npos ? 0 : at + header.size() / 2);
}

TEST_F(DamagedData, ScriptWithoutTheTitleFontIsReportedAndTheProgramEnds) {
  const std::string original = ReadFile(script());
  struct Case {
    const char* name;
    bool present;
    std::string content;
    const char* logged;  // part of the log line that names the fault, or null
  } cases[] = {
      {"missing", false, "", "file not found"},
      {"empty", true, "", nullptr},
      {"truncated", true, CutInside(original, "Font Planet_Kosmos"), "resources.txt:"},
      {"binary", true, Noise(4096, 7), "resources.txt:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(script(), ec);
    if (c.present) WriteFile(script(), c.content);
    const GameRun run = RunGame(data(), write(), 400, PlayAMatch());
    EXPECT_TRUE(run.Told("Planet_Kosmos font not located")) << run.boxes.size() << " message boxes";
    if (c.logged != nullptr) {
      EXPECT_TRUE(run.Logged(c.logged)) << run.LogText();
    }
    EXPECT_TRUE(run.ended) << "the menu without its font ends the program";
    EXPECT_FALSE(run.matchSeen);
    EXPECT_EQ(ReadTable(ini()), kStoredTable);
  }
}

TEST_F(DamagedData, ScriptCutAfterTheFontsKeepsTheMenuButRefusesTheMatch) {
  WriteFile(script(), CutInside(ReadFile(script()), "Particle Explode_Blue"));
  // Play, refused; then the high scores, which need nothing but the font.
  std::vector<Key> keys = {{150, HGEK_ENTER}, {152, HGEK_ENTER, false}, {450, HGEK_DOWN}, {452, HGEK_DOWN, false},
                           {460, HGEK_ENTER}, {462, HGEK_ENTER, false}};
  const GameRun run = RunGame(data(), write(), 700, keys);
  EXPECT_TRUE(run.Told("Missing resource: ")) << run.LogText();
  EXPECT_TRUE(run.Logged("resources.txt:")) << run.LogText();
  EXPECT_FALSE(run.matchSeen);
  EXPECT_FALSE(run.ended);
  ASSERT_TRUE(run.scoresSeen);
  EXPECT_EQ(run.scoresShown, kStoredTable);
  EXPECT_EQ(ReadTable(ini()), kStoredTable);
}

// The game's script as a Windows editor saves it (a byte-order mark, CRLF
// line ends), or with lone CR line ends: the game plays as with its own.
TEST_F(DamagedData, ScriptSavedWithOtherLineEndsPlaysTheSame) {
  const std::string original = ReadFile(script());
  auto lineEnds = [&original](const std::string& end) {
    std::string out;
    for (char c : original) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  for (const std::string& text : {"\xEF\xBB\xBF" + lineEnds("\r\n"), lineEnds("\r")}) {
    SCOPED_TRACE(text.substr(0, 3) == "\xEF\xBB\xBF" ? "BOM and CRLF" : "CR");
    WriteFile(script(), text);
    const GameRun run = RunGame(data(), write(), 1600, PlayAMatch());
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.front().text;
    EXPECT_FALSE(run.Logged("resources.txt:")) << run.LogText();
    EXPECT_TRUE(run.matchPlayed);
    EXPECT_EQ(ReadTable(ini()), kStoredTable);
  }
}

// Each asset file missing or damaged in the way files get damaged: the
// match still runs, the log names the file, the table stays.
TEST_F(DamagedData, DamagedAssetFilesAreLoggedAndTheGameGoesOn) {
  enum Damage { Missing, NotThatFormat, CutInHalf, Zeros };
  struct Case {
    const char* file;
    Damage damage;
  } cases[] = {
      {"bg.png", NotThatFormat},          {"sprites.png", Missing},          {"sprites.png", CutInHalf},
      {"fonts/eurostile.ttf", Zeros},     {"fonts/eurostile.ttf", Missing},  {"sfx/begin.ogg", CutInHalf},
      {"sfx/impact_paddle.ogg", Missing}, {"sfx/artifact_ambient.ogg", Zeros}, {"music/pong.ogg", CutInHalf},
      {"music/mainmenu.ogg", NotThatFormat},
  };
  const char* names[] = {"missing", "not that format", "cut in half", "zeros"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + names[c.damage]);
    ScratchDir own;
    CopyGameData(own.path());
    const std::string path = own / ("Info/" + std::string(c.file));
    const std::string original = ReadFile(path);
    ASSERT_FALSE(original.empty());
    switch (c.damage) {
      case Missing: fs::remove(path); break;
      case NotThatFormat: WriteFile(path, "This is a text file with a wrong name.\n"); break;
      case CutInHalf: WriteFile(path, original.substr(0, original.size() / 2)); break;
      case Zeros: WriteFile(path, std::string(original.size(), '\0')); break;
    }
    const GameRun run = RunGame(own.path(), write(), 1600, PlayAMatch());
    // A font that cannot be read counts as missing: the player is told and
    // stays on the title menu. Every other damaged file leaves a playable match.
    const bool font = std::string(c.file).find("fonts/") == 0;
    EXPECT_EQ(run.matchPlayed, !font) << run.LogText();
    if (font) {
      EXPECT_TRUE(run.Told("Eurostile")) << run.LogText();
    }
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(ReadTable(ini()), kStoredTable);
    // A cut sound can still pass the header probe of the headless mixer;
    // every other damage must be named in the log.
    const bool soundCut = c.damage == CutInHalf && std::string(c.file).find(".ogg") != std::string::npos;
    if (!soundCut) {
      EXPECT_TRUE(run.Logged(fs::path(c.file).filename().string())) << run.LogText();
    }
  }
}

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// The title font's file unreadable: the player must be told, as when the
// script lacks the font, rather than face a black screen with music.
TEST_F(DamagedData, UnreadableTitleFontIsReported) {
  const std::string path = data() + "/Info/fonts/kosmos.otf";
  WriteFile(path, std::string(ReadFile(path).size(), '\0'));
  const GameRun run = RunGame(data(), write(), 400, PlayAMatch());
  EXPECT_TRUE(run.Logged("kosmos.otf")) << run.LogText();
  EXPECT_TRUE(run.Told("Planet_Kosmos")) << run.LogText();
  EXPECT_EQ(ReadTable(ini()), kStoredTable);
}

}  // namespace
}  // namespace faults
