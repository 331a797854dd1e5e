// The core's sound handles (sound_handles.h) over the headless twin's
// driver, and over the silent one: handles, channel lifetimes in Update
// time, pausing and suspension, shared effects, stale handles. No device.
// The handle rules are the core's whatever the driver, so they are tested
// here once; the OpenAL capture test measures what the real mixer plays.
#include <fstream>

#include "audio_test_support.h"
#include "headless_audio.h"
#include "sound_handles.h"

namespace zorva::audio {
namespace {

using testing::TempDir;
using testing::Tone;
using testing::WriteTone;

// Each test gets its own directory, a freshly opened headless driver and two generated files.
// Sounds age only through Update, so lifetimes are checked in simulated seconds and no test waits
// in real time.
class HeadlessAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver->Open());
    Tone half;
    half.seconds = 0.5;
    ASSERT_TRUE(WriteTone(halfSecond, half));
    // The stream differs from the effect in length, channel count and format: 2 s of stereo Ogg
    // Vorbis against the half second of mono 16-bit WAV that Tone's defaults give.
    Tone stereo;
    stereo.seconds = 2.0;
    stereo.channels = 2;
    stereo.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    ASSERT_TRUE(WriteTone(music, stereo));
  }

  // Advances Update time in steps of `dt`.
  void Run(double seconds, float dt = 0.01f) {
    // Time moves in whole steps, so the total can pass `seconds` by up to about one dt. The tests
    // therefore check a little before and a little after an expected end, not exactly at it.
    for (double t = 0.0; t < seconds - 1e-9; t += dt) audio->Update(dt);
  }

  // Must stay ahead of the two paths, whose initializers read it; members are initialized in
  // declaration order.
  TempDir dir;
  const std::string halfSecond = dir / "half.wav";
  const std::string music = dir / "music.ogg";
  std::unique_ptr<AudioDriver> driver = MakeHeadlessAudio();
  // Holds a plain pointer to the driver, so it is declared after it and destroyed first. It is
  // built before SetUp opens the driver, and nothing is loaded until then.
  std::unique_ptr<SoundHandles> audio = std::make_unique<SoundHandles>(driver.get());
};

TEST_F(HeadlessAudioTest, OneShotLastsItsLengthDividedByPitch) {
  struct Case {
    float pitch;
    double heard;  // seconds of Update time the sound lasts
  };
  for (const Case c : {Case{1.0f, 0.5}, Case{2.0f, 0.25}, Case{0.5f, 1.0}, Case{0.94f, 0.5 / 0.94}}) {
    SCOPED_TRACE(c.pitch);
    const HEFFECT effect = audio->LoadEffect(halfSecond);
    ASSERT_NE(effect, 0u);
    const HCHANNEL channel = audio->PlayEffect(effect, 100, 0, c.pitch, false);
    ASSERT_NE(channel, 0u);
    // Stops 0.03 s short of the expected end, and the next Run goes 0.03 s past it. At pitch 0.94
    // the end is 0.5 / 0.94, about 0.532 s, so the checks fall near 0.502 and 0.562 s.
    Run(c.heard - 0.03);
    EXPECT_TRUE(audio->IsPlaying(channel));
    Run(0.06);
    EXPECT_FALSE(audio->IsPlaying(channel));
    audio->FreeEffect(effect);
  }
}

TEST_F(HeadlessAudioTest, PitchChangedMidwayScalesTheRest) {
  const HEFFECT effect = audio->LoadEffect(halfSecond);
  const HCHANNEL channel = audio->PlayEffect(effect, 100, 0, 1.0f, false);
  Run(0.25);  // half of it played
  audio->SetPitch(channel, 0.5f);
  // At the old pitch the remaining 0.25 s would be over by now, so still playing here shows that
  // the change reached a sound already under way.
  Run(0.47);  // the other half now takes 0.5 s
  EXPECT_TRUE(audio->IsPlaying(channel));
  Run(0.06);
  EXPECT_FALSE(audio->IsPlaying(channel));
}

TEST_F(HeadlessAudioTest, LoopsPlayUntilStopped) {
  const HEFFECT effect = audio->LoadEffect(halfSecond);
  const HSTREAM stream = audio->LoadStream(music);
  ASSERT_NE(stream, 0u);
  const HCHANNEL ambient = audio->PlayEffect(effect, 40, -30, 1.0f, true);
  const HCHANNEL song = audio->PlayStream(stream, true, 75);
  // Long enough for 60 rounds of the effect and 15 of the stream.
  Run(30.0, 0.1f);
  EXPECT_TRUE(audio->IsPlaying(ambient));
  EXPECT_TRUE(audio->IsPlaying(song));
  audio->Stop(ambient);
  audio->Stop(song);
  EXPECT_FALSE(audio->IsPlaying(ambient));
  EXPECT_FALSE(audio->IsPlaying(song));
}

TEST_F(HeadlessAudioTest, StreamWithoutLoopEndsAfterItsLength) {
  const HSTREAM stream = audio->LoadStream(music);
  const HCHANNEL once = audio->PlayStream(stream, false, 100);
  Run(1.95);
  EXPECT_TRUE(audio->IsPlaying(once));
  Run(0.1);
  EXPECT_FALSE(audio->IsPlaying(once));
}

TEST_F(HeadlessAudioTest, PauseHoldsTheSoundAndResumeGoesOn) {
  const HEFFECT effect = audio->LoadEffect(halfSecond);
  const HCHANNEL channel = audio->PlayEffect(effect, 100, 0, 1.0f, false);
  Run(0.3);
  audio->Pause(channel);
  // A channel paused by its owner reports not playing, unlike one suspended by PauseAll, although
  // it can still be resumed.
  EXPECT_FALSE(audio->IsPlaying(channel));
  Run(5.0);
  audio->Resume(channel);
  EXPECT_TRUE(audio->IsPlaying(channel));
  // 0.3 s was used before the pause, leaving 0.2 s. The checks at 0.17 and 0.23 s after resuming
  // would both fail to fit if the 5 s pause had counted.
  Run(0.17);
  EXPECT_TRUE(audio->IsPlaying(channel));
  Run(0.06);
  EXPECT_FALSE(audio->IsPlaying(channel));
}

TEST_F(HeadlessAudioTest, SuspensionResumesExactlyWhatWasPlaying) {
  const HEFFECT effect = audio->LoadEffect(halfSecond);
  const HCHANNEL playing = audio->PlayEffect(effect, 100, 0, 1.0f, false);
  // A loop cannot run out, so when it is silent after ResumeAll the reason is its own pause and
  // not its end.
  const HCHANNEL held = audio->PlayEffect(effect, 100, 0, 1.0f, true);
  audio->Pause(held);
  Run(0.3);
  audio->PauseAll();
  Run(5.0);  // no time passes for suspended sounds
  // Suspension leaves the reported state alone: the game still sees the sound as playing.
  EXPECT_TRUE(audio->IsPlaying(playing));
  audio->ResumeAll();
  EXPECT_TRUE(audio->IsPlaying(playing));
  EXPECT_FALSE(audio->IsPlaying(held));  // paused by its owner, stays paused
  Run(0.25);
  EXPECT_FALSE(audio->IsPlaying(playing));
}

TEST_F(HeadlessAudioTest, ChannelsAreNewEveryTimeAndDeadOnesStayDead) {
  const HEFFECT effect = audio->LoadEffect(halfSecond);
  HCHANNEL last = 0;
  std::vector<HCHANNEL> seen;
  for (int i = 0; i < 20; ++i) {
    // Even rounds loop and every third round is stopped at once. That makes seen[0] a stopped
    // loop, seen[1] a one-shot left to finish and seen[2] a loop left running.
    const HCHANNEL c = audio->PlayEffect(effect, 100, 0, 1.0f, i % 2 == 0);
    EXPECT_GT(c, last);
    last = c;
    seen.push_back(c);
    if (i % 3 == 0) audio->Stop(c);
  }
  // Outlasts the half-second one-shots, so only the loops that were not stopped remain.
  Run(1.0);
  audio->Stop(seen[0]);
  audio->Stop(seen[0]);
  // Calls on a stopped or finished channel change nothing.
  for (const HCHANNEL c : {seen[0], seen[1]}) {
    audio->Resume(c);
    audio->SetPitch(c, 2.0f);
    audio->SetVolume(c, 50);
    audio->SetPanning(c, 100);
    EXPECT_FALSE(audio->IsPlaying(c));
  }
  EXPECT_TRUE(audio->IsPlaying(seen[2]));  // a loop, still going
  EXPECT_FALSE(audio->IsPlaying(0));
  // New sounds take the voices of the ended ones: the old channels stay
  // over and reach nothing of the new sounds.
  std::vector<HCHANNEL> fresh;
  // All of these loop, so none can end by itself and a silent one below would mean that an old
  // handle had reached it.
  for (int i = 0; i < 20; ++i) fresh.push_back(audio->PlayEffect(effect, 100, 0, 1.0f, true));
  for (const HCHANNEL c : seen) {
    audio->Pause(c);
    audio->Stop(c);
  }
  for (const HCHANNEL c : fresh) {
    EXPECT_GT(c, last);
    EXPECT_TRUE(audio->IsPlaying(c));
  }
}

TEST_F(HeadlessAudioTest, OnlyReadableSoundFilesGiveHandles) {
  const std::string text = dir / "notes.txt";
  std::ofstream(text) << "not a sound\n";
  // A missing file, a file that is not audio, and a directory.
  for (const std::string& path : {dir / "missing.wav", text, dir.path().string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(audio->LoadEffect(path), 0u);
    EXPECT_EQ(audio->LoadStream(path), 0u);
  }
  EXPECT_EQ(audio->PlayEffect(0, 100, 0, 1.0f, false), 0u);
  EXPECT_EQ(audio->PlayEffect(12345, 100, 0, 1.0f, false), 0u);
  EXPECT_EQ(audio->PlayStream(0, true, 100), 0u);
}

TEST_F(HeadlessAudioTest, EffectsOfOnePathAreSharedUntilTheLastFree) {
  const HEFFECT a = audio->LoadEffect(halfSecond);
  const HEFFECT b = audio->LoadEffect(halfSecond);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(audio->EffectDevice(a), audio->EffectDevice(b));  // loaded once
  const HCHANNEL loop = audio->PlayEffect(a, 100, 0, 1.0f, true);
  audio->FreeEffect(a);
  audio->FreeEffect(a);  // a second free of the same handle is ignored
  // The loop was started through `a` but lives on because `b` still holds the shared effect. Had
  // the second free of `a` been counted, it would have used up the share of `b` and ended the loop
  // here.
  EXPECT_TRUE(audio->IsPlaying(loop));
  EXPECT_EQ(audio->PlayEffect(a, 100, 0, 1.0f, false), 0u);
  EXPECT_NE(audio->PlayEffect(b, 100, 0, 1.0f, false), 0u);
  audio->FreeEffect(b);
  // The last free ends the sounds still playing the effect, including those started through the
  // other handle.
  EXPECT_FALSE(audio->IsPlaying(loop));
  EXPECT_EQ(audio->PlayEffect(b, 100, 0, 1.0f, false), 0u);
}

TEST_F(HeadlessAudioTest, AStreamPlaysTwiceAndFreeingItStopsBoth) {
  const HSTREAM stream = audio->LoadStream(music);
  const HCHANNEL first = audio->PlayStream(stream, true, 100);
  const HCHANNEL second = audio->PlayStream(stream, true, 100);
  EXPECT_NE(first, second);
  EXPECT_TRUE(audio->IsPlaying(first));
  EXPECT_TRUE(audio->IsPlaying(second));
  // Streams are freed without stopping their channels first; the free itself ends every channel
  // playing them.
  audio->FreeStream(stream);
  EXPECT_FALSE(audio->IsPlaying(first));
  EXPECT_FALSE(audio->IsPlaying(second));
  EXPECT_EQ(audio->PlayStream(stream, true, 100), 0u);
}

TEST(SilentAudioTest, EveryCallGivesNothing) {
  TempDir dir;
  const std::string path = dir / "tone.wav";
  // The file is a valid tone, so the zero handles below come from the silent driver and not from a
  // bad path.
  ASSERT_TRUE(WriteTone(path, Tone{}));
  const auto driver = MakeSilentAudio();
  // A failed Open is the expected result here, and the core must still accept every call
  // afterwards.
  EXPECT_FALSE(driver->Open());
  SoundHandles core(driver.get());
  SoundHandles* audio = &core;
  EXPECT_EQ(audio->LoadEffect(path), 0u);
  EXPECT_EQ(audio->LoadStream(path), 0u);
  // Both loads returned 0, so 1 is a handle that was never given out.
  EXPECT_EQ(audio->PlayEffect(1, 100, 0, 1.0f, true), 0u);
  EXPECT_EQ(audio->PlayStream(1, true, 100), 0u);
  EXPECT_FALSE(audio->IsPlaying(1));
}

}  // namespace
}  // namespace zorva::audio
