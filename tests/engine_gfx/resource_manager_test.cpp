// hgeResourceManager on scripts and files written into a temporary data
// directory, through the headless engine.
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "gfx_test_support.h"
#include "hgefont.h"
#include "hgeparticle.h"
#include "hgeresource.h"
#include "hgesprite.h"

namespace {

using gfxtest::EngineTest;

// Checks the resource manager from script text to finished objects: settings, sharing, loading on
// demand, and freeing. The fixture writes a script with small pictures, sounds and a font into the
// data directory; a test may rewrite the script, but must do so before it constructs the manager
// that reads it. Getters create an object on first request and hand out the same one afterwards,
// while Precache and Purge work on whole groups. Results are seen through recorded quads, log
// lines and sound operations, and a texture width of 0 shows that the texture has been freed.
void WriteWav(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // A fatal assertion leaves only this function; the calling SetUp carries on.
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  // A tenth of a second of a constant level: 2205 samples at 22050 per second.
  std::vector<short> samples(2205, 1000);
  sf_write_short(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
}

// The expected values below are tied to this text, including its length of 48 lines, which fixes
// the line number in a logged parse error. "whole" has no rect and no group on purpose. Paths use
// backslashes although the files are written with forward slashes, so loading also covers the
// conversion.
const char* const kScript = R"(Texture sprites
{
  filename = Info\sprites.bmp
  resgroup = 1
}
Sprite paddle
{
  texture = sprites
  rect = 4, 8, 16, 32
  hotspot = 8, 16
  color = 80FF0000
  blend = additive
  resgroup = 1
}
Sprite whole
{
  texture = sprites
}
Font Planet_Kosmos
{
  filename = Info\fonts\test.ttf
  size = 20
  color = FF00FF00
  tracking = 2
  resgroup = 1
}
Sound Begin
{
  filename = Info\sfx\begin.wav
  resgroup = 1
}
Sound Late
{
  filename = Info\sfx\late.wav
  resgroup = 2
}
Stream Music
{
  filename = Info\music\tune.wav
  resgroup = 2
}
Particle Explode
{
  sprite = paddle
  emission = 50
  lifetime = 0.5
  resgroup = 1
}
)";

// Names a file directly instead of a Texture entry, and SetUp never writes that file.
const char* const kBrokenSprite = R"(Sprite broken
{
  texture = Info\missing.bmp
}
)";

class Resources : public EngineTest {
 protected:
  // The base SetUp has to run first. The picture sizes matter: 64 x 128 is what the sprite without
  // a rect must show, and 8 x 8 identifies the loose file.
  void SetUp() override {
    EngineTest::SetUp();
    gfxtest::WriteBmp(dir / "Info/sprites.bmp", 64, 128);
    gfxtest::WriteBmp(dir / "Info/loose.bmp", 8, 8);
    WriteWav(dir / "Info/sfx/begin.wav");
    WriteWav(dir / "Info/sfx/late.wav");
    WriteWav(dir / "Info/music/tune.wav");
    // copy_file does not create missing directories, so the folder has to exist before the font is
    // copied.
    std::filesystem::create_directories(dir / "Info/fonts");
    std::filesystem::copy_file(gfxtest::FontFile(), dir / "Info/fonts/test.ttf");
    gfxtest::WriteText(dir / "Info/resources.txt", kScript);
  }
  // Counts recorded operations of one kind since the last ClearSounds, so tests that compare exact
  // numbers clear first.
  static int SoundOps(const std::string& op) {
    const auto& s = hgeHeadless::Sounds();
    return int(std::count_if(s.begin(), s.end(), [&](const auto& c) { return c.op == op; }));
  }
  // Picks out log lines that contain one of the loader's warning phrases. The break keeps a line
  // that matches two of them from being listed twice.
  static std::vector<std::string> Complaints() {
    std::vector<std::string> out;
    for (const std::string& line : hgeHeadless::LogLines()) {
      for (const char* word : {"expected", "not found", "cannot", "not loaded", "did not load"}) {
        if (line.find(word) != std::string::npos) {
          out.push_back(line);
          break;
        }
      }
    }
    return out;
  }
};

TEST_F(Resources, AScriptNamingEveryKindLoadsWithoutAWarning) {
  hgeResourceManager rm("Info\\resources.txt");
  // Group 0 stands for all groups, including entries that name none.
  EXPECT_TRUE(rm.Precache(0));
  EXPECT_NE(rm.GetTexture("sprites"), 0u);
  EXPECT_NE(rm.GetSprite("paddle"), nullptr);
  ASSERT_NE(rm.GetFont("Planet_Kosmos"), nullptr);
  EXPECT_TRUE(rm.GetFont("Planet_Kosmos")->IsValid());
  EXPECT_NE(rm.GetEffect("Begin"), 0u);
  EXPECT_NE(rm.GetStream("Music"), 0u);
  ASSERT_NE(rm.GetParticleSystem("Explode"), nullptr);
  // The particle system draws with the manager's own "paddle" object, not with a second sprite
  // made from the same entry.
  EXPECT_EQ(rm.GetParticleSystem("Explode")->info.sprite, rm.GetSprite("paddle"));
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
}

TEST_F(Resources, ObjectsCarryTheScriptsSettingsAndAreMadeOnce) {
  hgeResourceManager rm("Info\\resources.txt");
  hgeSprite* paddle = rm.GetSprite("paddle");
  ASSERT_NE(paddle, nullptr);
  EXPECT_EQ(rm.GetSprite("paddle"), paddle);
  EXPECT_EQ(paddle->GetTexture(), rm.GetTexture("sprites"));
  paddle->Render(100, 100);
  hgeSprite* whole = rm.GetSprite("whole");  // no rect: the whole texture
  whole->Render(0, 0);
  const auto q = Quads();
  ASSERT_EQ(q.size(), 2u);
  // The hot spot (8, 16) is subtracted from the position (100, 100), giving (92, 84); the size
  // comes from the last two numbers of the rect.
  EXPECT_EQ((std::vector<float>{q[0].x, q[0].y, q[0].w, q[0].h}), (std::vector<float>{92, 84, 16, 32}));
  EXPECT_NEAR(q[0].tx, 4, 1e-4);
  EXPECT_NEAR(q[0].ty, 8, 1e-4);
  EXPECT_EQ(q[0].color, 0x80FF0000u);
  // This pair of flags is what "additive" in the script turns into.
  EXPECT_EQ(q[0].blend, BLEND_COLORMUL | BLEND_ALPHAADD);
  EXPECT_EQ((std::vector<float>{q[1].w, q[1].h}), (std::vector<float>{64, 128}));

  hgeFont* font = rm.GetFont("Planet_Kosmos");
  EXPECT_EQ(rm.GetFont("Planet_Kosmos"), font);
  EXPECT_EQ(font->GetColor(), 0xFF00FF00u);
  EXPECT_FLOAT_EQ(font->GetTracking(), 2);
  hgeParticleSystem* ps = rm.GetParticleSystem("Explode");
  EXPECT_EQ(rm.GetParticleSystem("Explode"), ps);
  EXPECT_EQ(ps->info.nEmission, 50);

  EXPECT_EQ(rm.GetSprite("nothing"), nullptr);
  EXPECT_EQ(rm.GetFont("paddle"), nullptr);  // names are per kind
  EXPECT_EQ(rm.GetParticleSystem("nothing"), nullptr);
  EXPECT_TRUE(rm.Has("Sprite", "paddle"));
  EXPECT_TRUE(rm.Has("Sound", "Late"));
  EXPECT_FALSE(rm.Has("Sound", "paddle"));
  // An unknown kind is answered with false, like an unknown name.
  EXPECT_FALSE(rm.Has("Bogus", "paddle"));
}

TEST_F(Resources, ASpriteWhoseTextureFailsIsAFlatColourSprite) {
  gfxtest::WriteText(dir / "Info/resources.txt", std::string(kScript) + kBrokenSprite);
  hgeResourceManager rm("Info\\resources.txt");
  hgeSprite* broken = rm.GetSprite("broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->GetTexture(), 0u);
  EXPECT_EQ(LogCount("file not found: " + (dir / "Info/missing.bmp")), 1);
  // The message repeats the path as the script spells it, while the line about the missing file
  // gives the resolved path.
  EXPECT_EQ(LogCount("Sprite broken: texture 'Info\\missing.bmp' did not load; drawn as a flat colour"), 1);
  // The usable flat sprite still counts as a failure here, so the result of Precache reveals a
  // missing file that GetSprite alone does not.
  EXPECT_FALSE(rm.Precache(0));  // one of them failed
}

TEST_F(Resources, WithoutAScriptEntryAFileOfThatNameIsLoaded) {
  hgeResourceManager rm("Info\\resources.txt");
  const HTEXTURE loose = rm.GetTexture("Info\\loose.bmp");
  EXPECT_NE(loose, 0u);
  EXPECT_EQ(hge->Texture_GetWidth(loose), 8);
  // Either kind of slash works in a name that is used as a path.
  EXPECT_NE(rm.GetEffect("Info/sfx/late.wav"), 0u);
  EXPECT_NE(rm.GetStream("Info\\music\\tune.wav"), 0u);
  // Nothing by that name: 0, logged once however often it is asked for.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rm.GetTexture("nope.png"), 0u);
    EXPECT_EQ(rm.GetEffect("nope.wav"), 0u);
    EXPECT_EQ(rm.GetStream("nope.ogg"), 0u);
  }
  hgeResourceManager other("Info\\resources.txt");
  // A second manager asks for the same missing file, yet the count below stays at 1: the record of
  // reported files is shared between managers.
  EXPECT_EQ(other.GetTexture("nope.png"), 0u);
  for (const char* f : {"nope.png", "nope.wav", "nope.ogg"}) EXPECT_EQ(LogCount("file not found: " + (dir / f)), 1);
}

TEST_F(Resources, ManagersOnOneScriptShareTheParseAndTheTextures) {
  gfxtest::WriteText(dir / "Info/resources.txt", std::string(kScript) + "Texture bad\n{\n  size = 1\n}\n");
  // Held by pointer so that the test can destroy the two managers one at a time and look at the
  // texture in between.
  auto a = std::make_unique<hgeResourceManager>("Info\\resources.txt");
  auto b = std::make_unique<hgeResourceManager>("Info\\resources.txt");
  // The base script has 48 lines, so the bad entry starts on 49 and its "size" key is on 51;
  // adding a line to the script shifts this number. A count of 1 for two managers shows that the
  // file was parsed once.
  EXPECT_EQ(LogCount("resources.txt:51: Texture \"bad\" skipped: expected a key of Texture (filename, resgroup), found 'size'"), 1);

  const HTEXTURE tex = a->GetTexture("sprites");
  EXPECT_EQ(b->GetTexture("sprites"), tex);
  // Fonts: an object each, one atlas.
  ASSERT_NE(a->GetFont("Planet_Kosmos"), b->GetFont("Planet_Kosmos"));
  NewScene();
  a->GetFont("Planet_Kosmos")->Render(0, 0, HGETEXT_LEFT, "A");
  b->GetFont("Planet_Kosmos")->Render(0, 0, HGETEXT_LEFT, "A");
  ASSERT_EQ(Quads().size(), 2u);
  // The two font objects draw from the same texture, so the atlas is not built once per manager.
  EXPECT_EQ(Quads()[0].tex, Quads()[1].tex);

  a.reset();
  EXPECT_EQ(hge->Texture_GetWidth(tex), 64);  // b still uses it
  b.reset();
  EXPECT_EQ(hge->Texture_GetWidth(tex), 0);  // freed with the last user

  // A changed file is read again.
  gfxtest::WriteText(dir / "Info/resources.txt", "Texture fresh\n{\n  filename = Info\\loose.bmp\n}\n");
  hgeResourceManager c("Info\\resources.txt");
  EXPECT_TRUE(c.Has("Texture", "fresh"));
  EXPECT_FALSE(c.Has("Texture", "sprites"));
}

TEST_F(Resources, SoundsAreLoadedPerManagerAndFreedWithIt) {
  // Forgets earlier operations, so the counts below belong to these two managers alone.
  hgeHeadless::ClearSounds();
  {
    hgeResourceManager a("Info\\resources.txt");
    hgeResourceManager b("Info\\resources.txt");
    EXPECT_EQ(SoundOps("Effect_Load"), 0);  // nothing before it is asked for
    EXPECT_NE(a.GetEffect("Begin"), 0u);
    EXPECT_EQ(a.GetEffect("Begin"), a.GetEffect("Begin"));
    EXPECT_NE(b.GetEffect("Begin"), 0u);
    EXPECT_NE(a.GetStream("Music"), 0u);
    // One load for each manager: repeated requests to the first return its existing handle, but
    // the second does not borrow it.
    EXPECT_EQ(SoundOps("Effect_Load"), 2);
    EXPECT_EQ(SoundOps("Stream_Load"), 1);
    EXPECT_EQ(SoundOps("Effect_Free"), 0);
  }
  // Counted after the inner block, because the managers free their sounds when they are destroyed.
  EXPECT_EQ(SoundOps("Effect_Free"), 2);
  EXPECT_EQ(SoundOps("Stream_Free"), 1);
}

TEST_F(Resources, PrecacheLoadsOneGroup) {
  hgeResourceManager rm("Info\\resources.txt");
  hgeHeadless::ClearSounds();
  EXPECT_TRUE(rm.Precache(2));
  EXPECT_EQ(SoundOps("Effect_Load"), 1);  // Late, not Begin
  // The first recorded operation is the effect, so within a group effects are loaded before
  // streams.
  EXPECT_EQ(hgeHeadless::Sounds().front().name.find("late.wav") != std::string::npos, true);
  EXPECT_EQ(SoundOps("Stream_Load"), 1);
  EXPECT_TRUE(rm.Precache(1));
  // The record was not cleared in between, so this is Late from group 2 plus Begin from group 1.
  EXPECT_EQ(SoundOps("Effect_Load"), 2);
}

// Purge frees a group's resources, but a texture or sprite only once nothing
// that remains draws with it: here a sprite and a particle system of group 2
// use a texture and a sprite of group 1.
TEST_F(Resources, PurgeFreesAGroupButNothingThatRemainsUses) {
  // Also shows that an entry may stand on a single line, with only spaces between its keys.
  gfxtest::WriteText(dir / "Info/resources.txt", R"(Texture sprites { filename = Info\sprites.bmp resgroup = 1 }
Texture loose { filename = Info\loose.bmp resgroup = 1 }
Sprite paddle { texture = sprites rect = 0, 0, 8, 8 resgroup = 1 }
Sprite whole { texture = sprites resgroup = 2 }
Particle Trail { sprite = paddle emission = 100 resgroup = 2 }
Sound Begin { filename = Info\sfx\begin.wav resgroup = 1 }
)");
  hgeResourceManager rm("Info\\resources.txt");
  EXPECT_TRUE(rm.Precache(0));
  const HTEXTURE tex = rm.GetTexture("sprites");
  const HTEXTURE loose = rm.GetTexture("loose");
  hgeSprite* whole = rm.GetSprite("whole");
  hgeParticleSystem* trail = rm.GetParticleSystem("Trail");
  // Drops the load recorded by Precache, leaving only what Purge does.
  hgeHeadless::ClearSounds();
  rm.Purge(1);
  EXPECT_EQ(SoundOps("Effect_Free"), 1);
  EXPECT_EQ(hge->Texture_GetWidth(loose), 0);  // nothing uses it
  EXPECT_EQ(hge->Texture_GetWidth(tex), 64);   // "whole" still does
  NewScene();
  whole->Render(0, 0);
  trail->FireAt(100, 100);
  trail->Update(0.1f);
  trail->Render();  // with the paddle sprite, purged from the manager but alive
  const auto q = Quads();
  // One quad for "whole" and ten for the trail, which emits 100 per second for 0.1 s.
  ASSERT_EQ(q.size(), 11u);
  for (const auto& d : q) EXPECT_EQ(d.tex, tex);
  // Quad 0 is "whole", so quad 1 is the first particle; its width of 8 comes from the paddle's
  // rect.
  EXPECT_EQ(q[1].w, 8);

  // Removes "whole" and the trail, and with the trail the last use of the paddle sprite, so
  // nothing holds the texture any longer.
  rm.Purge(2);
  EXPECT_EQ(hge->Texture_GetWidth(tex), 0);  // freed with its last user
  EXPECT_NE(rm.GetTexture("sprites"), 0u);   // loaded again on demand
}

TEST_F(Resources, AMissingScriptGivesOnlyFiles) {
  hgeResourceManager rm("Info\\absent.txt");
  EXPECT_EQ(LogCount("file not found: " + (dir / "Info/absent.txt")), 1);
  EXPECT_EQ(rm.GetSprite("paddle"), nullptr);
  EXPECT_EQ(rm.GetFont("Planet_Kosmos"), nullptr);
  EXPECT_FALSE(rm.Has("Sprite", "paddle"));
  EXPECT_NE(rm.GetTexture("Info\\loose.bmp"), 0u);
  // The manager stays usable after a missing script. The earlier failed request for "paddle" is
  // not remembered, so the new script's entry is found.
  rm.ChangeScript("Info\\resources.txt");
  EXPECT_NE(rm.GetSprite("paddle"), nullptr);
}

}  // namespace
