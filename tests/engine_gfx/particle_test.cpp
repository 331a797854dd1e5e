// hgeParticleSystem and hgeParticleManager: emission, motion, ageing,
// drawing and the bounding box, observed through the quads drawn.
#include <cmath>
#include <memory>

#include "gfx_test_support.h"
#include "hgeparticle.h"
#include "hgesprite.h"

namespace {

using gfxtest::EngineTest;

// Checks particle systems and their manager with particles whose place, size and colour can be
// worked out by hand. SetUp gives each test a fresh untextured 10 x 10 sprite and a set of
// settings that the test edits before it builds or spawns a system, because later edits do not
// reach a system that already exists. The tests then fire a system, step it with Update, and read
// getters or the quads recorded by Render. A step neither ages nor moves the particles it emits
// itself, and the expected counts and positions depend on that.
class Particles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sprite = std::make_unique<hgeSprite>(0, 0, 0, 10, 10);
    // The hot spot is the middle of the sprite, so a particle's position is the centre of its
    // quad; Drawn depends on this.
    sprite->SetHotSpot(5, 5);
    // The system only borrows the sprite, so the fixture owns it and outlives the systems that
    // tests create on their stack.
    info.sprite = sprite.get();
    info.nEmission = 100;
    info.fLifetime = 1.0f;
    // Long enough that no particle dies in the tests that keep this value, so the count alive
    // equals the count emitted.
    info.fParticleLifeMin = info.fParticleLifeMax = 10.0f;
    info.colColorStart = hgeColorRGB(1, 1, 1, 1);
    info.colColorEnd = hgeColorRGB(1, 1, 1, 1);
  }
  // Centres of the drawn particles.
  std::vector<std::pair<float, float>> Drawn(hgeParticleSystem& ps) {
    NewScene();
    ps.Render();
    std::vector<std::pair<float, float>> out;
    // A quad's x and y are its top left corner: a 10 x 10 quad at (95, 95) gives the particle
    // position (100, 100).
    for (const auto& q : Quads()) out.emplace_back(q.x + q.w / 2, q.y + q.h / 2);
    return out;
  }
  std::unique_ptr<hgeSprite> sprite;
  hgeParticleSystemInfo info;
};

// Emission is rate times time, cut off at the lifetime and at the system's capacity. At 100 per
// second and a lifetime of 0.3 s, the first 0.25 s step emits 25 and the second only 5 for the
// remaining 0.05 s. At 4 per second, three steps of 0.125 s add up to 1.5, so one particle is out
// and half of one is still owed.
TEST_F(Particles, EmitsTheRatePerSecondForItsLifetime) {
  struct Case {
    int emission;
    float lifetime, dt;
    int frames, alive;
    // Seconds since firing while a limited system runs; -2 once it has stopped or run out, -1 for
    // an endless one.
    float age;  // after the frames
  } cases[] = {
      {100, 1.0f, 0.25f, 4, 100, -2},
      {100, 1.0f, 0.125f, 8, 100, -2},
      {100, 1.0f, 0.25f, 6, 100, -2},    // nothing more once the lifetime is over
      {100, 0.3f, 0.25f, 2, 30, -2},     // the last frame emits only for the time left
      {4, 10.0f, 0.125f, 3, 1, 0.375f},  // half a particle per frame: the residue carries
      {40, -1.0f, 0.25f, 10, 100, -1},   // endless
      {100000, -1.0f, 0.25f, 3, hgeParticleSystem::kMaxParticles, -1},
      // Rates and steps past what an int holds (2e9 * 1.5 s) fill the system.
      {2000000000, -1.0f, 1.5f, 2, hgeParticleSystem::kMaxParticles, -1},
      {2000000000, 1e6f, 1e5f, 1, hgeParticleSystem::kMaxParticles, 1e5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.emission << "/s for " << c.lifetime << " s, " << c.frames << " x "
                                    << c.dt);
    info.nEmission = c.emission;
    info.fLifetime = c.lifetime;
    hgeParticleSystem ps(&info);
    ps.FireAt(100, 100);
    for (int i = 0; i < c.frames; ++i) ps.Update(c.dt);
    EXPECT_EQ(ps.GetParticlesAlive(), c.alive);
    EXPECT_FLOAT_EQ(ps.GetAge(), c.age);
  }
}

// The first step emits 40 * 0.25 = 10 particles at age 0 and uses up the lifetime. The second
// brings them to 0.25 s, the third to 0.5 s, and reaching the full life already counts as dead.
TEST_F(Particles, ParticlesDieAtTheEndOfTheirLife) {
  info.nEmission = 40;
  info.fLifetime = 0.25f;
  info.fParticleLifeMin = info.fParticleLifeMax = 0.5f;
  hgeParticleSystem ps(&info);
  ps.Fire();
  std::vector<int> alive;
  for (int i = 0; i < 4; ++i) {
    ps.Update(0.25f);
    alive.push_back(ps.GetParticlesAlive());
  }
  EXPECT_EQ(alive, (std::vector<int>{10, 10, 0, 0}));
}

// Direction 0 points up and grows clockwise, in radians, with y running down the screen. Velocity
// changes before position in a step. Radial and tangential pulls need an offset from the emission
// point, so they do nothing in the first half second. In the second, the radial case goes from
// speed 100 to 150 and moves 75 px: 100 + 50 + 75 = 225. The tangential case gains 50 downwards
// and moves 25 px, to y 125.
TEST_F(Particles, MotionFollowsSpeedDirectionAndAccelerations) {
  const float kPi = float(M_PI);
  struct Case {
    const char* what;
    float direction, speed, gravity, radial, tangential;
    float x, y;  // after emission at (100, 100) and two half-second steps
  } cases[] = {
      {"up", 0, 100, 0, 0, 0, 100, 0},
      {"right", kPi / 2, 100, 0, 0, 0, 200, 100},
      {"down", kPi, 50, 0, 0, 0, 100, 150},
      {"gravity", 0, 0, 40, 0, 0, 100, 130},  // v 20 then 40, in steps of 0.5 s
      {"radial", kPi / 2, 100, 0, 100, 0, 225, 100},
      {"tangential", kPi / 2, 100, 0, 0, 100, 200, 125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    info.nEmission = 1;
    info.fLifetime = 1.0f;
    info.fDirection = c.direction;
    info.fSpeedMin = info.fSpeedMax = c.speed;
    info.fGravityMin = info.fGravityMax = c.gravity;
    info.fRadialAccelMin = info.fRadialAccelMax = c.radial;
    info.fTangentialAccelMin = info.fTangentialAccelMax = c.tangential;
    hgeParticleSystem ps(&info);
    ps.FireAt(100, 100);
    ps.Update(1.0f);  // emits the one particle where the system stands
    // Stops emission but keeps the particle, so the two steps that follow move exactly one.
    ps.Stop();
    ps.Update(0.5f);
    ps.Update(0.5f);
    const auto at = Drawn(ps);
    ASSERT_EQ(at.size(), 1u);
    // The tolerance absorbs rounding, as a float pi does not give an exact zero for sine or
    // cosine.
    EXPECT_NEAR(at[0].first, c.x, 1e-3);
    EXPECT_NEAR(at[0].second, c.y, 1e-3);
  }
}

TEST_F(Particles, RelativeDirectionFollowsTheSystemsMotion) {
  for (bool relative : {false, true}) {
    SCOPED_TRACE(relative);
    info.nEmission = 1;
    info.fSpeedMin = info.fSpeedMax = 100;
    info.bRelative = relative;
    hgeParticleSystem ps(&info);
    ps.FireAt(0, 100);
    // Must come before Update: the step takes the direction of travel from the way between the old
    // and the new position.
    ps.MoveTo(10, 100);  // moving right while emitting
    ps.Update(1.0f);     // spawned somewhere on the way from x 0 to 10
    ps.Stop();
    ps.Update(0.5f);
    const auto at = Drawn(ps);
    ASSERT_EQ(at.size(), 1u);
    // Relative turns "up" into the direction of travel, so half a second at speed 100 adds 50 to a
    // start between 0 and 10. Otherwise the particle rises from y 100 to 50 and keeps its x.
    if (relative) {
      EXPECT_GE(at[0].first, 50 - 1e-3);
      EXPECT_LE(at[0].first, 60 + 1e-3);
      EXPECT_NEAR(at[0].second, 100, 1e-3);
    } else {
      EXPECT_GE(at[0].first, 0 - 1e-3);
      EXPECT_LE(at[0].first, 10 + 1e-3);
      EXPECT_NEAR(at[0].second, 50, 1e-3);
    }
  }
}

TEST_F(Particles, SizeAndColourGoFromStartToEndOverTheLife) {
  info.nEmission = 1;
  info.fParticleLifeMin = info.fParticleLifeMax = 2.0f;
  info.fSizeStart = 1.0f;
  info.fSizeEnd = 3.0f;
  info.colColorStart = hgeColorRGB(1, 0, 0, 1);
  info.colColorEnd = hgeColorRGB(0, 0, 1, 0);
  info.blend = BLEND_COLORMUL | BLEND_ALPHAADD;
  // Deliberately different from the particle's colour and blending, so that the checks after
  // Render would notice if the sprite were left changed.
  sprite->SetColor(0xFF123456);
  sprite->SetBlendMode(BLEND_DEFAULT);
  hgeParticleSystem ps(&info);
  ps.FireAt(100, 100);
  ps.Update(1.0f);
  ps.Stop();
  ps.Update(1.0f);  // half its life
  NewScene();
  ps.Render();
  ASSERT_EQ(Quads().size(), 1u);
  const auto q = Quads()[0];
  EXPECT_NEAR(q.w, 20, 1e-3);  // 10 px sprite at size 2
  // The hot spot scales with the size: 100 - 5 * 2 = 90.
  EXPECT_NEAR(q.x, 90, 1e-3);  // about the hot spot
  EXPECT_EQ(q.color, hgeColorRGB(0.5f, 0, 0.5f, 0.5f).GetHWColor());
  EXPECT_EQ(q.blend, BLEND_COLORMUL | BLEND_ALPHAADD);
  // The borrowed sprite keeps its own colour and blending.
  EXPECT_EQ(sprite->GetColor(), 0xFF123456u);
  EXPECT_EQ(sprite->GetBlendMode(), BLEND_DEFAULT);
}

TEST_F(Particles, TrackedBoundingBoxHoldsTheLiveParticlesSpriteBoxes) {
  info.nEmission = 1;
  info.fLifetime = 1.0f;
  info.fParticleLifeMin = info.fParticleLifeMax = 1.5f;
  info.fSpeedMin = info.fSpeedMax = 100;
  info.fDirection = float(M_PI) / 2;  // to the right
  info.fSizeStart = info.fSizeEnd = 2.0f;
  hgeParticleSystem ps(&info);
  ps.TrackBoundingBox(true);
  ps.FireAt(100, 100);
  hgeRect box;
  ps.GetBoundingBox(&box);
  // Firing emits nothing by itself, so there is no particle to enclose yet and the box is empty.
  EXPECT_TRUE(box.IsClean());
  ps.Update(1.0f);  // one particle at (100, 100), 20 x 20 about its centre
  ps.GetBoundingBox(&box);
  EXPECT_FLOAT_EQ(box.x1, 90);
  EXPECT_FLOAT_EQ(box.y1, 90);
  EXPECT_FLOAT_EQ(box.x2, 110);
  EXPECT_FLOAT_EQ(box.y2, 110);
  // The system's lifetime of 1 s is used up, so this step moves the one particle and adds no
  // other: centre 125, box 115 to 135.
  ps.Update(0.25f);  // moved 25 px right
  ps.GetBoundingBox(&box);
  EXPECT_FLOAT_EQ(box.x1, 115);
  EXPECT_FLOAT_EQ(box.x2, 135);
  ps.Update(1.25f);  // its life of 1.5 s is over
  EXPECT_EQ(ps.GetParticlesAlive(), 0);
  ps.GetBoundingBox(&box);
  EXPECT_TRUE(box.IsClean());
}

TEST_F(Particles, MovingCopyingAndStopping) {
  info.nEmission = 10;
  info.fLifetime = -1.0f;
  hgeParticleSystem ps(&info);
  ps.FireAt(100, 100);
  ps.Update(1.0f);
  ASSERT_EQ(ps.GetParticlesAlive(), 10);

  hgeParticleSystem copy(ps);  // settings and state
  EXPECT_EQ(copy.GetParticlesAlive(), 10);
  EXPECT_EQ(copy.info.nEmission, 10);
  copy.Update(1.0f);
  // Ten more in the copy and none in the original: the two share no particle state after copying.
  EXPECT_EQ(copy.GetParticlesAlive(), 20);
  EXPECT_EQ(ps.GetParticlesAlive(), 10);

  ps.MoveTo(150, 80, true);  // particles come along
  float x, y;
  ps.GetPosition(&x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(150.0f, 80.0f));
  for (const auto& [px, py] : Drawn(ps)) {
    EXPECT_NEAR(px, 150, 1e-3);
    EXPECT_NEAR(py, 80, 1e-3);
  }
  // Without the third argument only the emission point moves.
  ps.MoveTo(0, 0);  // particles stay
  for (const auto& [px, py] : Drawn(ps)) EXPECT_NEAR(px, 150, 1e-3);

  ps.Stop();
  // Stopping by hand gives the same age as running out of lifetime, even for an endless system.
  EXPECT_EQ(ps.GetAge(), -2.0f);
  EXPECT_EQ(ps.GetParticlesAlive(), 10);
  ps.Stop(true);
  EXPECT_EQ(ps.GetParticlesAlive(), 0);
}

using ParticleManager = Particles;

TEST_F(ParticleManager, SpawnsCopiesUpToTheCap) {
  hgeParticleManager pm;
  std::vector<hgeParticleSystem*> spawned;
  for (int i = 0; i < hgeParticleManager::kMaxSystems; ++i) spawned.push_back(pm.SpawnPS(&info, float(i), 7));
  for (auto* ps : spawned) ASSERT_NE(ps, nullptr);
  // At the cap the manager returns null instead of replacing a running system, so callers have to
  // check the result.
  EXPECT_EQ(pm.SpawnPS(&info, 0, 0), nullptr);
  EXPECT_EQ(pm.GetCount(), 100);

  float x, y;
  spawned[42]->GetPosition(&x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(42.0f, 7.0f));
  EXPECT_EQ(spawned[42]->GetAge(), 0.0f);  // firing
  info.nEmission = 1;                      // the spawned systems hold copies
  EXPECT_EQ(spawned[42]->info.nEmission, 100);

  pm.KillPS(spawned[3]);
  EXPECT_FALSE(pm.IsPSAlive(spawned[3]));
  EXPECT_TRUE(pm.IsPSAlive(spawned[4]));
  // Killing one system frees its place under the cap.
  EXPECT_NE(pm.SpawnPS(&info, 0, 0), nullptr);
  pm.KillAll();
  EXPECT_EQ(pm.GetCount(), 0);
  EXPECT_NE(pm.SpawnPS(&info, 0, 0), nullptr);
}

TEST_F(ParticleManager, UpdateDropsSystemsOnceStoppedAndEmpty) {
  info.nEmission = 40;
  info.fLifetime = 0.25f;
  info.fParticleLifeMin = info.fParticleLifeMax = 0.5f;
  hgeParticleManager pm;
  hgeParticleSystem* first = pm.SpawnPS(&info, 0, 0);
  // The first system already holds its own copy of the settings, so this makes only the second one
  // endless.
  info.fLifetime = -1.0f;
  hgeParticleSystem* endless = pm.SpawnPS(&info, 0, 0);
  std::vector<int> counts;
  for (int i = 0; i < 4; ++i) {
    pm.Update(0.25f);
    counts.push_back(pm.GetCount());
  }
  // The first stops emitting after one frame and its particles die two frames later.
  EXPECT_EQ(counts, (std::vector<int>{2, 2, 1, 1}));
  EXPECT_FALSE(pm.IsPSAlive(first));
  EXPECT_TRUE(pm.IsPSAlive(endless));
  NewScene();
  pm.Render();
  // Only the endless system is left to draw. It emits 10 per step and each particle lasts two
  // steps, so 20 are alive.
  EXPECT_EQ(Quads().size(), size_t(endless->GetParticlesAlive()));
}

}  // namespace
