// The resource script as the game sees it: loaded by the resource manager
// on the headless engine, every name the game asks for is there with its
// kind, group 1 loads it all without a logged problem, and the sizes, hot
// spots and particle settings suit the way the match uses them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "asset_test_support.h"
#include "hge.h"
#include "hge_headless.h"
#include "hgefont.h"
#include "hgeparticle.h"
#include "hgerect.h"
#include "hgeresource.h"
#include "hgesprite.h"

namespace {

struct Entry {
  const char* kind;
  const char* name;
};

// Every name the game requests, with the kind it requests it as.
const std::vector<Entry> kCatalogue = {
    {"Texture", "bg"},
    {"Sprite", "Start"},
    {"Sprite", "Score"},
    {"Sprite", "Bullet_Green"},
    {"Sprite", "Bullet_Orange"},
    {"Sprite", "puck1"},
    {"Sprite", "paddle"},
    {"Font", "Planet_Kosmos"},
    {"Font", "Eurostile"},
    {"Stream", "MainMenu_Music"},
    {"Stream", "bgMusic_Pong"},
    {"Sound", "Menu_Horizontal"},
    {"Sound", "Begin"},
    {"Sound", "Score"},
    {"Sound", "Disappointed"},
    {"Sound", "Cheer"},
    {"Sound", "Gasp"},
    {"Sound", "Impact_Boundary"},
    {"Sound", "Impact_Paddle"},
    {"Sound", "Artifact_Ambient"},
    {"Particle", "Explode_Red"},
    {"Particle", "Explode_Green"},
    {"Particle", "Explode_Blue"},
    {"Particle", "Explode"},
    {"Particle", "Artifact1"},
};

class ResourceCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    hgeHeadless::Options o;
    o.dataDir = assettest::BuildDir();
    o.writeDir = dir.path();
    hge = hgeHeadless::Create(o);
    ASSERT_NE(hge, nullptr);
    hge->System_SetState(HGE_LOGFILE, "bootlog.log");
    ASSERT_TRUE(hge->System_Initiate());
    logBefore = hgeHeadless::LogLines().size();
    resources = new hgeResourceManager("Info\\resources.txt");
  }
  void TearDown() override {
    delete resources;
    if (hge) {
      hge->System_Shutdown();
      hge->Release();
    }
    hgeHeadless::Disable();
  }
  // Log lines written since the manager was built.
  std::vector<std::string> NewLogLines() const {
    std::vector<std::string> all = hgeHeadless::LogLines();
    return std::vector<std::string>(all.begin() + std::ptrdiff_t(std::min(logBefore, all.size())), all.end());
  }

  assettest::TempDir dir;
  HGE* hge = nullptr;
  hgeResourceManager* resources = nullptr;
  std::size_t logBefore = 0;
};

TEST_F(ResourceCatalogue, EveryNameExistsWithItsKindAndGroupOneLoadsItAllQuietly) {
  for (const Entry& e : kCatalogue) EXPECT_TRUE(resources->Has(e.kind, e.name)) << e.kind << " " << e.name;
  // "Score" is both a sprite and a sound; looking up one kind must not find
  // a name that only exists as another.
  EXPECT_FALSE(resources->Has("Sound", "puck1"));

  EXPECT_TRUE(resources->Precache(1));
  EXPECT_NE(resources->GetTexture("bg"), 0u);
  for (const char* s : {"Start", "Score", "Bullet_Green", "Bullet_Orange", "puck1", "paddle"}) {
    hgeSprite* sprite = resources->GetSprite(s);
    ASSERT_NE(sprite, nullptr) << s;
    EXPECT_NE(sprite->GetTexture(), 0u) << s << ": its texture did not load";
  }
  for (const char* f : {"Planet_Kosmos", "Eurostile"}) {
    hgeFont* font = resources->GetFont(f);
    ASSERT_NE(font, nullptr) << f;
    EXPECT_GT(font->GetHeight(), 0.0f) << f;
  }
  for (const char* s : {"MainMenu_Music", "bgMusic_Pong"}) EXPECT_NE(resources->GetStream(s), 0u) << s;
  for (const Entry& e : kCatalogue) {
    if (std::string(e.kind) == "Sound") {
      EXPECT_NE(resources->GetEffect(e.name), 0u) << e.name;
    }
    if (std::string(e.kind) == "Particle") {
      EXPECT_NE(resources->GetParticleSystem(e.name), nullptr) << e.name;
    }
  }

  std::vector<std::string> log = NewLogLines();
  EXPECT_TRUE(log.empty()) << "first logged line: " << (log.empty() ? "" : log.front());

  // Every block of the script is in group 1, the group the match loads.
  for (const assettest::Block& b : assettest::ReadBlocks(assettest::ScriptPath()))
    EXPECT_EQ(b.keys.count("resgroup") ? b.keys.at("resgroup") : "0", "1")
        << b.kind << " " << b.name << " (line " << b.line << ")";
}

TEST_F(ResourceCatalogue, BackgroundCoversTheScreenOneToOne) {
  HTEXTURE bg = resources->GetTexture("bg");
  ASSERT_NE(bg, 0u);
  EXPECT_GE(hge->Texture_GetWidth(bg), 800);
  EXPECT_GE(hge->Texture_GetHeight(bg), 600);
}

TEST_F(ResourceCatalogue, BannersSitInTheRegionsTheMatchRevealsAndCentreOnTheScreen) {
  struct Banner {
    const char* name;
    float y, w, h;
  };
  for (const Banner& b : {Banner{"Start", 158, 148, 47}, Banner{"Score", 119, 276, 34}}) {
    SCOPED_TRACE(b.name);
    hgeSprite* sprite = resources->GetSprite(b.name);
    ASSERT_NE(sprite, nullptr);
    float x, y, w, h, hx, hy;
    sprite->GetTextureRect(&x, &y, &w, &h);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, b.y);
    EXPECT_EQ(w, b.w);
    EXPECT_EQ(h, b.h);
    EXPECT_GE(hge->Texture_GetWidth(sprite->GetTexture()), int(b.w));
    EXPECT_GE(hge->Texture_GetHeight(sprite->GetTexture()), int(b.y + b.h));
    // The hot spot is on a whole pixel, so that the filtered banner's texels
    // fall on screen pixels, and in the middle of the region.
    sprite->GetHotSpot(&hx, &hy);
    EXPECT_EQ(hx, std::floor(hx));
    EXPECT_EQ(hy, std::floor(hy));
    EXPECT_NEAR(hx, b.w / 2, 0.5f);
    EXPECT_NEAR(hy, b.h / 2, 0.5f);
    // Fully revealed and drawn at (400, 300): on whole pixels, centred there
    // to within half a pixel.
    sprite->SetTextureRect(0, b.y, b.w, b.h, true);
    hgeRect box;
    sprite->GetBoundingBox(400, 300, &box);
    EXPECT_EQ(box.x1, std::floor(box.x1));
    EXPECT_EQ(box.y1, std::floor(box.y1));
    EXPECT_NEAR((box.x1 + box.x2) / 2, 400.0f, 0.5f);
    EXPECT_NEAR((box.y1 + box.y2) / 2, 300.0f, 0.5f);
  }
}

TEST_F(ResourceCatalogue, FieldSpritesAreCentredAndSizedForAFairGame) {
  hgeSprite* puck = resources->GetSprite("puck1");
  hgeSprite* paddle = resources->GetSprite("paddle");
  ASSERT_NE(puck, nullptr);
  ASSERT_NE(paddle, nullptr);
  float hx, hy;
  for (hgeSprite* s : {puck, paddle}) {
    s->GetHotSpot(&hx, &hy);
    EXPECT_FLOAT_EQ(hx, s->GetWidth() / 2);
    EXPECT_FLOAT_EQ(hy, s->GetHeight() / 2);
  }
  // The puck has to fit between the rails with room to spare, and its
  // centre limits (66, 534) must not let it overlap the walls.
  EXPECT_LE(puck->GetHeight(), 32.0f);
  // A paddle short enough to leave gaps, tall enough to be hittable.
  EXPECT_GE(paddle->GetHeight(), 48.0f);
  EXPECT_LE(paddle->GetHeight(), 160.0f);
  // The home positions (33, 767) keep the paddles on the screen, and the
  // goal lines (45 + w/2 - puck, 755 - w/2 + puck) lie behind the place
  // where the puck first touches a paddle's face, so a paddle in the way
  // always gets to strike the puck before a goal counts.
  float pw = puck->GetWidth(), half = paddle->GetWidth() / 2;
  EXPECT_LE(half, 33.0f);
  EXPECT_LT(45 + half - pw, 33 + half + pw / 2);
  EXPECT_GT(755 - half + pw, 767 - half - pw / 2);
  EXPECT_GT(45 + half - pw, 0.0f);
  EXPECT_LT(755 - half + pw, 800.0f);

  // Goal marks 12 pixels apart must not run into each other, and they must
  // stay inside the 50-pixel top band when drawn at y 32.
  for (const char* name : {"Bullet_Green", "Bullet_Orange"}) {
    hgeSprite* mark = resources->GetSprite(name);
    ASSERT_NE(mark, nullptr) << name;
    mark->GetHotSpot(&hx, &hy);
    EXPECT_LE(mark->GetWidth(), 12.0f) << name;
    EXPECT_FLOAT_EQ(hx, mark->GetWidth() / 2) << name;
    hgeRect box;
    mark->GetBoundingBox(50, 32, &box);
    EXPECT_GE(box.y1, 0.0f) << name;
    EXPECT_LE(box.y2, 50.0f) << name;
  }
}

// Runs a copy of a system at (400, 300) for the given time in 10 ms steps.
hgeParticleSystem RunSystem(const hgeParticleSystemInfo& info, float seconds) {
  hgeParticleSystem ps(&info);
  ps.MoveTo(400, 300, false);
  ps.TrackBoundingBox(true);
  ps.Fire();
  for (int i = 0; i < int(seconds * 100 + 0.5f); ++i) ps.Update(0.01f);
  return ps;
}

TEST_F(ResourceCatalogue, ExplosionsBurstInEveryDirectionAndEndWithinASecond) {
  for (const char* name : {"Explode", "Explode_Red", "Explode_Green", "Explode_Blue"}) {
    SCOPED_TRACE(name);
    hgeParticleSystem* ps = resources->GetParticleSystem(name);
    ASSERT_NE(ps, nullptr);
    hgeParticleSystemInfo info = ps->info;
    ASSERT_NE(info.sprite, nullptr);
    if (std::string(name) != "Explode") {  // as the match sets them
      info.fSizeStart = 1.0f;
      info.fSizeEnd = 0.2f;
    }
    EXPECT_GT(info.fLifetime, 0.0f);
    EXPECT_LE(info.fLifetime, 0.15f);
    EXPECT_LE(info.fParticleLifeMax, 0.9f);

    // A burst is random and now and then comes out lopsided, so each one is
    // drawn from a fixed seed: three bursts per system, the same every run.
    for (int seed : {1, 2, 3}) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      hge->Random_Seed(seed);
      hgeParticleSystem early = RunSystem(info, 0.2f);
      EXPECT_GT(early.GetParticlesAlive(), 10);
      hgeRect box;
      early.GetBoundingBox(&box);
      float w = box.x2 - box.x1, h = box.y2 - box.y1;
      EXPECT_GT(w, 30.0f);
      EXPECT_NEAR(w, h, 0.35f * w);  // all directions, not a jet
      EXPECT_NEAR((box.x1 + box.x2) / 2, 400.0f, 0.2f * w);
      EXPECT_NEAR((box.y1 + box.y2) / 2, 300.0f, 0.2f * h);

      hge->Random_Seed(seed);
      EXPECT_EQ(RunSystem(info, 1.05f).GetParticlesAlive(), 0);
    }
  }
}

TEST_F(ResourceCatalogue, ArtifactCloudNeverEndsAndIsAboutFiftyPixelsAcross) {
  hgeParticleSystem* ps = resources->GetParticleSystem("Artifact1");
  ASSERT_NE(ps, nullptr);
  ASSERT_NE(ps->info.sprite, nullptr);
  EXPECT_EQ(ps->info.fLifetime, -1.0f);
  hge->Random_Seed(1);
  hgeParticleSystem cloud = RunSystem(ps->info, 5.0f);
  EXPECT_GT(cloud.GetParticlesAlive(), 20);
  hgeRect box;
  cloud.GetBoundingBox(&box);
  EXPECT_GE(box.x2 - box.x1, 35.0f);
  EXPECT_LE(box.x2 - box.x1, 75.0f);
  EXPECT_GE(box.y2 - box.y1, 35.0f);
  EXPECT_LE(box.y2 - box.y1, 75.0f);
  EXPECT_TRUE(box.TestPoint(400, 300));
}

TEST_F(ResourceCatalogue, FontsFitTheMenuDialogAndHandleEntry) {
  hgeFont* kosmos = resources->GetFont("Planet_Kosmos");
  hgeFont* popup = resources->GetFont("Eurostile");
  ASSERT_NE(kosmos, nullptr);
  ASSERT_NE(popup, nullptr);
  kosmos->SetScale(1.0f);
  // The menu's three lines stand at 300 - h, 300 and 300 + h.
  EXPECT_LT(300 + 2 * kosmos->GetHeight(), 550.0f);
  // The dialog: a ten-character handle ending at x 378 stays on the screen,
  // and a six-digit score from 420 ends inside the 400-pixel panel.
  EXPECT_LE(kosmos->GetStringWidth("MMMMMMMMMM"), 378.0f);
  EXPECT_LE(420 + kosmos->GetStringWidth("888888"), 600.0f);
  // Handle entry at scale 1.35, centred on 400, and the longest fixed text.
  kosmos->SetScale(1.35f);
  EXPECT_LE(kosmos->GetStringWidth("MMMMMMMMMM"), 800.0f);
  kosmos->SetScale(1.0f);
  EXPECT_LE(kosmos->GetStringWidth("Enter Your Handle"), 800.0f);
  // High-scores title at scale 1.5.
  kosmos->SetScale(1.5f);
  EXPECT_LE(kosmos->GetStringWidth("High Scores"), 800.0f);
  kosmos->SetScale(1.0f);
  // Hit popups stay small next to a 16-pixel puck.
  EXPECT_LE(popup->GetHeight(), 32.0f);
  EXPECT_GE(popup->GetHeight(), 12.0f);
  for (hgeFont* f : {kosmos, popup}) EXPECT_EQ(f->GetColor(), 0xFFFFFFFFu);
}

}  // namespace
