// Artifacts: drift, ambient sound that pans and fades with the position,
// collision by the cloud's extent, silence on destruction.
#include <gtest/gtest.h>

#include "field/artifact.h"
#include "match/match_harness.h"

namespace {

using match_test::MatchTest;
using match_test::SoundsOf;

// The pan is x / 8 with the fraction cut off, not rounded: 199.9 / 8 = 24.99 gives 24, while 200
// gives 25. Near the right edge 799 / 8 = 99.9 still gives 99.
TEST(ArtifactRulesTest, PanIsTruncatedXOverEight) {
  struct Case {
    float x;
    int pan;
  } cases[] = {{203.9f, 25}, {200.0f, 25}, {199.9f, 24}, {600.0f, 75}, {7.9f, 0}, {799.0f, 99}};
  for (const Case& c : cases) EXPECT_EQ(Artifact::PanFor(c.x), c.pan) << c.x;
}

// The volume is y / 3, cut to a whole number and then folded as 200 minus itself once it passes
// 100. The cut comes before the fold: 599 / 3 = 199.67 becomes 199 and folds to 1, whereas folding
// first would leave 0.33 and give 0. At 302.9 the cut value is still 100, so the fold begins at
// 303.
TEST(ArtifactRulesTest, VolumeRisesToTheMiddleAndFoldsBack) {
  struct Case {
    float y;
    int volume;
  } cases[] = {{0.0f, 0}, {2.9f, 0}, {3.0f, 1}, {150.0f, 50}, {300.0f, 100}, {302.9f, 100},
               {303.0f, 99}, {450.0f, 50}, {599.0f, 1}, {600.0f, 0}, {10.0f, 3}};
  for (const Case& c : cases) EXPECT_EQ(Artifact::VolumeFor(c.y), c.volume) << c.y;
}

class ArtifactTest : public MatchTest {
 protected:
  // The caller owns the artifact and has to delete it. The sideways speed is fixed at 0, so only
  // vy moves it.
  Artifact* Make(ArtifactKind kind, float x, float y, float vy) {
    return new Artifact(kind, x, y, 0.0f, vy, match->resources->GetParticleSystem("Artifact1"));
  }
};

TEST_F(ArtifactTest, AmbientLoopStartsWithThePositionsPanAndVolume) {
  struct Case {
    float x, y;
    int pan, volume;
  } cases[] = {{203.9f, 599.0f, 25, 1}, {400.0f, 150.0f, 50, 50}, {600.0f, 450.0f, 75, 50}, {300.0f, 600.0f, 37, 0}};
  for (const Case& c : cases) {
    // Cleared before the artifact is made, because its constructor already starts the loop; the
    // counts of one below then cover this artifact alone.
    hgeHeadless::ClearSounds();
    Artifact* artifact = Make(ArtifactKind::Green, c.x, c.y, 40.0f);
    // The artifact plays the effect of its own resource manager.
    const HEFFECT ambient = artifact->resources->GetEffect("Artifact_Ambient");
    ASSERT_NE(ambient, 0u);
    auto plays = SoundsOf("Effect_PlayEx", ambient);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].volume, c.volume);
    EXPECT_EQ(plays[0].pan, c.pan);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.0f);
    EXPECT_TRUE(plays[0].loop);
    // The channel returned by the play call is the one the artifact keeps, and the pan and volume
    // calls below are looked up by it.
    EXPECT_EQ(plays[0].result, artifact->ambientChannel);
    EXPECT_EQ(artifact->pan, c.pan);
    EXPECT_EQ(artifact->volume, c.volume);
    auto pans = SoundsOf("Channel_SetPanning", artifact->ambientChannel);
    auto volumes = SoundsOf("Channel_SetVolume", artifact->ambientChannel);
    ASSERT_EQ(pans.size(), 1u);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(pans[0].pan, c.pan);
    EXPECT_EQ(volumes[0].volume, c.volume);
    delete artifact;
  }
}

TEST_F(ArtifactTest, DriftsAndTheSoundFollows) {
  // Released at the bottom: silent, growing louder as it rises.
  Artifact* artifact = Make(ArtifactKind::Red, 400.0f, 600.0f, -60.0f);
  EXPECT_EQ(artifact->volume, 0);
  artifact->Update(0.5f);
  EXPECT_EQ(artifact->GetPosition(), std::make_pair(400.0f, 570.0f));
  EXPECT_EQ(artifact->volume, 10) << "570 / 3 = 190, folded to 10";
  hgeHeadless::ClearSounds();
  // 570 - 60 * 2.5 = 420, and 420 / 3 = 140 folds to 60. One update sends one volume call, however
  // long its step.
  artifact->Update(2.5f);
  EXPECT_EQ(artifact->GetPosition(), std::make_pair(400.0f, 420.0f));
  auto volumes = SoundsOf("Channel_SetVolume", artifact->ambientChannel);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].volume, 60);
  delete artifact;
}

TEST_F(ArtifactTest, DestructionStopsTheLoopAtOnce) {
  Artifact* artifact = Make(ArtifactKind::Blue, 300.0f, 10.0f, 30.0f);
  // Copied now, since the artifact can no longer be asked once it is deleted.
  const HCHANNEL channel = artifact->ambientChannel;
  ASSERT_NE(channel, 0u);
  hgeHeadless::ClearSounds();
  delete artifact;
  EXPECT_EQ(SoundsOf("Channel_Stop", channel).size(), 1u);
  EXPECT_FALSE(hge->Channel_IsPlaying(channel));
}

TEST_F(ArtifactTest, CollidesWithTheCloudsExtentNotItsCentre) {
  Artifact* artifact = Make(ArtifactKind::Green, 400.0f, 300.0f, 0.0f);
  // 1.2 s of updates let particles spread; with vy 0 the artifact itself stays at (400, 300).
  for (int i = 0; i < 60; ++i) artifact->Update(0.02f);
  hgeRect cloud = artifact->GetBoundingBox();
  ASSERT_FALSE(cloud.IsClean());
  ASSERT_GT(cloud.x2 - cloud.x1, 4.0f) << "the cloud has spread";
  // A puck just inside the cloud's right edge, its own box clear of the centre.
  FieldObject* puck = match->puck;
  const float half = puck->GetWidth() / 2;
  // The puck's left edge lies 1 px inside the cloud's right edge here, and 1 px outside it in the
  // second placement.
  puck->SetPosition(cloud.x2 + half - 1.0f, 300.0f);
  EXPECT_FALSE(puck->GetBoundingBox().TestPoint(400.0f, 300.0f));
  EXPECT_TRUE(artifact->Collide(*puck));
  puck->SetPosition(cloud.x2 + half + 1.0f, 300.0f);
  EXPECT_FALSE(artifact->Collide(*puck));
  delete artifact;
}

}  // namespace
