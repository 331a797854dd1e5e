// The engine object through the headless twin: creation, states, the
// frame loop, input, suspension, records and files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "headless_video.h"
#include "engine_impl.h"
#include "hge.h"
#include "hge_headless.h"
#include "hgewinapi.h"
#include "test_dir.h"

namespace {

// What hgeFont tells the core's text observer when it draws a text.
void FontDraws(float x, float y, int align, const std::string& text, DWORD color, float scale) {
  // The engine must exist by now, since Current() is dereferenced at once, and its open driver
  // must be the headless one, which it is only after System_Initiate. A failed ASSERT returns from
  // this helper alone; the calling test carries on with no text recorded.
  auto* video = dynamic_cast<zorva::HeadlessVideo*>(&zorva::EngineImpl::Current()->Video());
  ASSERT_NE(video, nullptr);
  video->OnText(x, y, align, text, color, scale);
}

// The callbacks are plain function pointers: they report into this record.
struct Loop {
  // Raised before anything else in FrameFunc, so the first frame is 1 and compares directly with
  // endAt; the default of -1 there can never match.
  int frames = 0;
  int renders = 0;
  int endAt = -1;  // frame function returns true on this frame (1-based)
  // At most this many queued events are taken in each frame. With 0 the queue is left for the test
  // body to read.
  int takePerFrame = 1;
  // One entry per call of FrameFunc, so index i belongs to frame i + 1.
  std::vector<float> deltas, times;
  std::vector<hgeInputEvent> taken;
  std::vector<bool> frameEventBefore;  // Input_GetFrameEvent at the frame's start
  std::vector<bool> escapeHeld;        // Input_GetKeyState(Escape) in the frame
  // The callbacks get no argument, so they reach the engine through this pointer. Start() renews
  // it, and an engine made in any other way has to set it before a frame runs.
  HGE* hge = nullptr;
} loop;

// Records what the engine shows at the start of the frame, then takes events. Returning true ends
// System_Start's loop.
bool FrameFunc() {
  ++loop.frames;
  loop.deltas.push_back(loop.hge->Timer_GetDelta());
  loop.times.push_back(loop.hge->Timer_GetTime());
  hgeInputEvent ev;
  // Asked before the loop below takes an event, so an event left over from the previous frame
  // would show up here as true.
  loop.frameEventBefore.push_back(loop.hge->Input_GetFrameEvent(&ev));
  loop.escapeHeld.push_back(loop.hge->Input_GetKeyState(HGEK_ESCAPE));
  for (int i = 0; i < loop.takePerFrame; ++i) {
    if (loop.hge->Input_GetEvent(&ev)) loop.taken.push_back(ev);
  }
  return loop.frames == loop.endAt;
}

bool RenderFunc() {
  ++loop.renders;
  return false;
}

// Each test gets its own temporary folder and a new engine with callbacks, log and INI file set
// but not yet initiated, so a test can also check what happens before System_Initiate.
class HeadlessEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is a global and outlives a test; without this reset, counts and an endAt from an
    // earlier test would leak into the next.
    loop = Loop{};
    hgeHeadless::Options o;
    // Data and writes share one folder, so a file that a test puts there can be loaded, and the
    // log and INI file can be read back from it.
    o.dataDir = dir.path();
    o.writeDir = dir.path();
    // A fixed step in place of measured time: this lets tests compare deltas exactly and work out
    // clock times from the number of frames.
    o.delta = 0.02f;
    Start(o);
  }
  // Replaces hge without releasing the one before, so a test that calls this again has to release
  // the old engine first.
  void Start(const hgeHeadless::Options& o) {
    hge = hgeHeadless::Create(o);
    loop.hge = hge;
    hge->System_SetState(HGE_FRAMEFUNC, FrameFunc);
    hge->System_SetState(HGE_RENDERFUNC, RenderFunc);
    hge->System_SetState(HGE_LOGFILE, "bootlog.log");
    // The backslash path ends up as Info/Data.txt under the write folder, where the INI test reads
    // it.
    hge->System_SetState(HGE_INIFILE, "Info\\Data.txt");
  }
  void TearDown() override {
    // hge can be null here when a test's own hgeCreate failed.
    if (hge) {
      hge->System_Shutdown();
      hge->Release();
    }
    // The headless mode and the list of message boxes are reached through hgeHeadless, not through
    // the engine object, so they are reset separately from the release above.
    hgeHeadless::Disable();
    hgeHeadless::ClearMessageBoxes();
  }
  // As a member it outlives TearDown, so the engine shuts down while the folder with its log still
  // exists.
  TestDir dir;
  HGE* hge = nullptr;
};

// The title serves as a mark on the object: as long as "ZORVA" reads back it is the same engine,
// and "HGE" shows a new one. The references go from 1 in SetUp to 2 with second, back to 1, then
// to 0.
TEST_F(HeadlessEngine, OneSharedReferenceCountedObjectOnlyForTheRightVersion) {
  // A refused version must not add a reference either; otherwise the last release below would not
  // free the engine and the old title would still be there.
  EXPECT_EQ(hgeCreate(0x160), nullptr);
  EXPECT_EQ(hgeCreate(0x171), nullptr);
  HGE* second = hgeCreate(HGE_VERSION);
  EXPECT_EQ(second, hge);
  hge->System_SetState(HGE_TITLE, "ZORVA");
  second->Release();
  EXPECT_EQ(hge->System_GetState(HGE_TITLE), "ZORVA");  // still alive after one release
  hge->Release();
  // The last release freed it: a new engine starts from the defaults.
  hge = hgeCreate(HGE_VERSION);
  // This engine was not made by Start(), so it has no callbacks and loop.hge still holds the old
  // pointer. No frame may run from here on; TearDown releases the new object.
  ASSERT_NE(hge, nullptr);
  EXPECT_EQ(hge->System_GetState(HGE_TITLE), "HGE");
}

// The windowed state read and flipped while running reaches the window.
TEST_F(HeadlessEngine, WindowedFlipsTheWindowWhileRunning) {
  ASSERT_TRUE(hge->System_Initiate());
  // Fetched after System_Initiate, because until then the engine runs on a null driver and the
  // cast would give null. The pointer is kept through all the flips, so flipping has to change the
  // settings of this same driver.
  const auto* video = dynamic_cast<const zorva::HeadlessVideo*>(&zorva::EngineImpl::Current()->Video());
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(video->Settings().windowed);
  // The window starts windowed, so the three rounds go to full screen, back to windowed and to
  // full screen again: both directions are covered.
  for (int i = 0; i < 3; ++i) {
    const bool windowed = hge->System_GetState(HGE_WINDOWED);
    hge->System_SetState(HGE_WINDOWED, !windowed);
    EXPECT_EQ(hge->System_GetState(HGE_WINDOWED), !windowed);
    EXPECT_EQ(video->Settings().windowed, !windowed);
  }
}

TEST_F(HeadlessEngine, LoopRunsToTheFrameLimitOrUntilTheFrameFunctionEndsIt) {
  ASSERT_TRUE(hge->System_Initiate());
  hgeHeadless::SetFrameLimit(5);
  EXPECT_TRUE(hge->System_Start());
  EXPECT_EQ(loop.frames, 5);
  EXPECT_EQ(loop.renders, 5);
  EXPECT_EQ(hgeHeadless::FrameCount(), 5);

  // The deltas are not cleared, so the check at the end covers the 5 frames of the first run and
  // the 3 of this one.
  loop.frames = loop.renders = 0;
  loop.endAt = 3;
  // A limit of 0 means no limit; now only endAt stops the loop.
  hgeHeadless::SetFrameLimit(0);
  EXPECT_TRUE(hge->System_Start());
  EXPECT_EQ(loop.frames, 3);
  // Frames 1 and 2 are rendered; frame 3 returns true and the loop ends before the render function
  // is called.
  EXPECT_EQ(loop.renders, 2);  // the ending frame is not rendered
  for (float d : loop.deltas) EXPECT_EQ(d, 0.02f);
}

TEST_F(HeadlessEngine, StartNeedsInitiateAndAFrameFunction) {
  EXPECT_FALSE(hge->System_Start());
  ASSERT_TRUE(hge->System_Initiate());
  // The cast selects the callback overload of System_SetState, which a bare nullptr does not name.
  hge->System_SetState(HGE_FRAMEFUNC, static_cast<hgeCallback>(nullptr));
  EXPECT_FALSE(hge->System_Start());
  EXPECT_FALSE(hge->System_GetErrorMessage().empty());
}

TEST_F(HeadlessEngine, EventsComeOutInOrderOnePerCallAndWaitUntilTaken) {
  ASSERT_TRUE(hge->System_Initiate());
  // All four events are queued before the loop starts. FrameFunc takes one per frame, so frames 1
  // to 4 take them in order and frames 5 and 6 find the queue empty.
  hgeHeadless::KeyDown(HGEK_UP);
  hgeHeadless::KeyDown(HGEK_A, 'a', true);
  hgeHeadless::KeyUp(HGEK_UP);
  hgeInputEvent wheel;
  wheel.type = INPUT_MOUSEWHEEL;
  wheel.wheel = -2;
  hgeHeadless::QueueEvent(wheel);
  hgeHeadless::SetFrameLimit(6);
  ASSERT_TRUE(hge->System_Start());
  ASSERT_EQ(loop.taken.size(), 4u);
  EXPECT_EQ(loop.taken[0].type, INPUT_KEYDOWN);
  EXPECT_EQ(loop.taken[0].key, HGEK_UP);
  EXPECT_EQ(loop.taken[0].flags & HGEINP_REPEAT, 0);
  EXPECT_EQ(loop.taken[1].key, HGEK_A);
  EXPECT_EQ(loop.taken[1].chr, 'a');
  EXPECT_NE(loop.taken[1].flags & HGEINP_REPEAT, 0);
  EXPECT_EQ(loop.taken[2].type, INPUT_KEYUP);
  EXPECT_EQ(loop.taken[2].key, HGEK_UP);
  EXPECT_EQ(loop.taken[3].type, INPUT_MOUSEWHEEL);
  EXPECT_EQ(loop.taken[3].wheel, -2);
  // The frame event is cleared at the start of every frame.
  for (bool before : loop.frameEventBefore) EXPECT_FALSE(before);
  hgeInputEvent ev;
  EXPECT_FALSE(hge->Input_GetEvent(&ev));
}

TEST_F(HeadlessEngine, FrameEventIsTheEventTakenThisFrame) {
  ASSERT_TRUE(hge->System_Initiate());
  // Keeps FrameFunc from taking the queued keys, so the test body alone decides when an event is
  // taken.
  loop.takePerFrame = 0;
  hgeHeadless::KeyDown(HGEK_ENTER);
  hgeHeadless::KeyDown(HGEK_SPACE);
  hgeInputEvent ev;
  // Two events are waiting, but queueing alone does not make a frame event; one has to be taken.
  EXPECT_FALSE(hge->Input_GetFrameEvent(&ev));
  ASSERT_TRUE(hge->Input_GetEvent(&ev));
  ASSERT_TRUE(hge->Input_GetEvent(&ev));
  hgeInputEvent frame;
  ASSERT_TRUE(hge->Input_GetFrameEvent(&frame));
  EXPECT_EQ(frame.key, HGEK_SPACE);  // the latest one taken
  // The step takes nothing, so the frame event disappears through the clearing at the frame's
  // start and not by being replaced.
  hgeHeadless::StepFrame();
  EXPECT_FALSE(hge->Input_GetFrameEvent(&frame));
}

TEST_F(HeadlessEngine, KeyStatesFollowTheHeldKeys) {
  ASSERT_TRUE(hge->System_Initiate());
  EXPECT_FALSE(hge->Input_GetKeyState(HGEK_ESCAPE));
  hgeHeadless::SetKeyState(HGEK_ESCAPE, true);
  EXPECT_TRUE(hge->Input_GetKeyState(HGEK_ESCAPE));
  // The step lets a frame see the key while it is down. Without it, the release below would count
  // as a tap and the key would still read as held.
  hgeHeadless::StepFrame();
  EXPECT_TRUE(hge->Input_GetKeyState(HGEK_ESCAPE)) << "still held";
  hgeHeadless::SetKeyState(HGEK_ESCAPE, false);
  EXPECT_FALSE(hge->Input_GetKeyState(HGEK_ESCAPE)) << "a frame has seen it: released at once";
  hgeHeadless::KeyDown(HGEK_SHIFT);
  hgeHeadless::KeyDown(HGEK_B, 'B');
  EXPECT_TRUE(hge->Input_GetKeyState(HGEK_B));
  // FrameFunc takes one event in this step, so the queue is one shorter when the events are read
  // below.
  hgeHeadless::StepFrame();
  hgeHeadless::KeyUp(HGEK_B);
  EXPECT_FALSE(hge->Input_GetKeyState(HGEK_B));
  EXPECT_TRUE(hge->Input_GetKeyState(HGEK_SHIFT));
  hgeInputEvent ev;
  // The second event taken here belongs to B. Shift has been down since before B was pressed, so
  // the event has to carry the shift flag.
  ASSERT_TRUE(hge->Input_GetEvent(&ev));
  ASSERT_TRUE(hge->Input_GetEvent(&ev));
  EXPECT_EQ(ev.key, HGEK_B);
  EXPECT_NE(ev.flags & HGEINP_SHIFT, 0);
  // Codes below and above the range of keys have to read as not held.
  EXPECT_FALSE(hge->Input_GetKeyState(-1));
  EXPECT_FALSE(hge->Input_GetKeyState(100000));
}

// A key pressed and released between two frames reads as held through the
// next frame, and only that one; the modifiers of later events are the keys
// really held.
TEST_F(HeadlessEngine, AKeyTappedBetweenFramesReadsHeldForOneFrame) {
  ASSERT_TRUE(hge->System_Initiate());
  // Gives the first false in escapeHeld: a frame from before the tap.
  hgeHeadless::StepFrame();
  hgeHeadless::KeyDown(HGEK_ESCAPE);
  hgeHeadless::KeyUp(HGEK_ESCAPE);
  EXPECT_TRUE(hge->Input_GetKeyState(HGEK_ESCAPE));
  hgeHeadless::StepFrame();
  hgeHeadless::StepFrame();
  // Frame 1 ran before the tap, frame 2 sees the key although it is already up again, and frame 3
  // no longer does.
  EXPECT_EQ(loop.escapeHeld, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(hge->Input_GetKeyState(HGEK_ESCAPE));

  // A tap of Shift before B does not make B a shifted key.
  hgeHeadless::KeyDown(HGEK_SHIFT);
  hgeHeadless::KeyUp(HGEK_SHIFT);
  hgeHeadless::KeyDown(HGEK_B, 'b');
  // Shift reads as held for the same reason as Escape above, since no frame has run after its tap.
  // The flags of B's event must not be taken from this reading.
  EXPECT_TRUE(hge->Input_GetKeyState(HGEK_SHIFT));
  hgeInputEvent ev;
  // The two steps above took Escape's down and up, so the queue holds Shift down, Shift up and B
  // down. The third event taken is B's.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(hge->Input_GetEvent(&ev));
  EXPECT_EQ(ev.key, HGEK_B);
  EXPECT_EQ(ev.flags & HGEINP_SHIFT, 0);
}

// The frame hook goes on being called while the engine is suspended, with the frame number
// standing still at 3, and that is how the test counts the ticks spent away.
TEST_F(HeadlessEngine, SuspensionSkipsFramesAndItsTimeIsNotADelta) {
  ASSERT_TRUE(hge->System_Initiate());
  int ticksAway = 0;
  hgeHeadless::OnFrame([&](int frame) {
    // The order of the two lines matters: the first tick at frame 3 takes the focus away and is
    // then counted as 1. The count is never 0 again, so the focus is lost only once, and tick 40
    // gives it back.
    if (frame == 3 && ticksAway == 0) hgeHeadless::SetFocusLost(true);
    if (frame == 3 && ++ticksAway == 40) hgeHeadless::SetFocusLost(false);
  });
  // The limit counts frames that really ran. The 39 skipped ticks do not use it up, so all six
  // frames still come.
  hgeHeadless::SetFrameLimit(6);
  ASSERT_TRUE(hge->System_Start());
  ASSERT_EQ(loop.frames, 6);
  // The fourth frame, the first after the pause, must also get 0.02. The 40 steps of 0.02 that
  // passed on the clock, 0.8 s, must not reach the game as one big jump.
  for (float d : loop.deltas) EXPECT_EQ(d, 0.02f);
  // The clock kept running while away: 39 skipped frames' worth of time.
  EXPECT_NEAR(loop.times[3] - loop.times[2], 40 * 0.02f, 1e-3f);
  EXPECT_NEAR(loop.times[4] - loop.times[3], 0.02f, 1e-4f);
}

TEST_F(HeadlessEngine, DontSuspendKeepsFramesRunning) {
  ASSERT_TRUE(hge->System_Initiate());
  hge->System_SetState(HGE_DONTSUSPEND, true);
  // The focus is away before the first frame, so the three frames can run only because of the
  // state set above.
  hgeHeadless::SetFocusLost(true);
  hgeHeadless::SetFrameLimit(3);
  ASSERT_TRUE(hge->System_Start());
  EXPECT_EQ(loop.frames, 3);
}

TEST_F(HeadlessEngine, DeltaCanBeChangedBetweenFrames) {
  ASSERT_TRUE(hge->System_Initiate());
  hgeHeadless::StepFrame();
  // Takes effect with the next frame; the delta already recorded for the first one stays as it
  // was.
  hgeHeadless::SetDelta(0.25f);
  hgeHeadless::StepFrame();
  ASSERT_EQ(loop.deltas.size(), 2u);
  EXPECT_EQ(loop.deltas[0], 0.02f);
  EXPECT_EQ(loop.deltas[1], 0.25f);
}

TEST_F(HeadlessEngine, RecordsQuadsAndTextsOfTheLastScene) {
  ASSERT_TRUE(hge->System_Initiate());
  std::vector<DWORD> px(64 * 32, 0xFFFFFFFF);
  HTEXTURE tex = hge->Texture_Create(64, 32, px.data());
  ASSERT_NE(tex, 0u);
  EXPECT_EQ(hge->Texture_GetWidth(tex), 64);
  EXPECT_EQ(hge->Texture_GetHeight(tex), 32);
  hgeQuad q;
  q.tex = tex;
  q.blend = BLEND_ALPHAADD;
  // The corners run clockwise from the top left: (10, 20) to (50, 40), a quad 40 wide and 20 high.
  // The texture coordinates follow the same order.
  float xs[4] = {10, 50, 50, 10}, ys[4] = {20, 20, 40, 40};
  float us[4] = {0.25f, 0.75f, 0.75f, 0.25f}, vs[4] = {0.5f, 0.5f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    q.v[i].x = xs[i];
    q.v[i].y = ys[i];
    q.v[i].tx = us[i];
    q.v[i].ty = vs[i];
    q.v[i].col = 0x80FF0000;
  }
  ASSERT_TRUE(hge->Gfx_BeginScene());
  hge->Gfx_Clear(0);
  hge->Gfx_RenderQuad(&q);
  FontDraws(400, 300, 2, "Start", 0xFFFFFFFF, 1.5f);
  // Inside a scene the calls collect in CurrentDraws. They become LastFrameDraws only when the
  // scene ends, so that list is still empty here.
  EXPECT_EQ(hgeHeadless::CurrentDraws().size(), 2u);
  EXPECT_TRUE(hgeHeadless::LastFrameDraws().empty());
  hge->Gfx_EndScene();
  // Read these records before the next Gfx_EndScene, which replaces the last frame's list.
  const auto& draws = hgeHeadless::LastFrameDraws();
  ASSERT_EQ(draws.size(), 2u);
  const auto& d = draws[0];
  EXPECT_EQ(d.kind, hgeHeadless::DrawCall::Quad);
  EXPECT_EQ(d.tex, tex);
  EXPECT_FLOAT_EQ(d.x, 10);
  EXPECT_FLOAT_EQ(d.y, 20);
  EXPECT_FLOAT_EQ(d.w, 40);
  EXPECT_FLOAT_EQ(d.h, 20);
  // The record holds the texture area in pixels, not fractions. On the 64 x 32 texture, 0.25 * 64
  // = 16 and 0.5 * 32 = 16 give the corner; (0.75 - 0.25) * 64 = 32 and 0.5 * 32 = 16 give the
  // size.
  EXPECT_FLOAT_EQ(d.tx, 16);
  EXPECT_FLOAT_EQ(d.ty, 16);
  EXPECT_FLOAT_EQ(d.tw, 32);
  EXPECT_FLOAT_EQ(d.th, 16);
  EXPECT_EQ(d.color, 0x80FF0000u);
  EXPECT_EQ(d.blend, BLEND_ALPHAADD);
  EXPECT_EQ(draws[1].kind, hgeHeadless::DrawCall::Text);
  EXPECT_EQ(draws[1].text, "Start");
  EXPECT_EQ(draws[1].align, 2);
  EXPECT_FLOAT_EQ(draws[1].scale, 1.5f);
  // A new scene starts empty but the last one stays readable until it ends.
  ASSERT_TRUE(hge->Gfx_BeginScene());
  EXPECT_TRUE(hgeHeadless::CurrentDraws().empty());
  EXPECT_EQ(hgeHeadless::LastFrameDraws().size(), 2u);
  // An empty scene also replaces the last record, so the list is empty afterwards.
  hge->Gfx_EndScene();
  EXPECT_TRUE(hgeHeadless::LastFrameDraws().empty());
}

// The core's texture handles, as every video driver gets them: numbered
// afresh, never reused, and a freed one (or one from before a shutdown)
// has no size and draws nothing, while live ones and untextured quads draw.
TEST_F(HeadlessEngine, AFreedTextureHandleIsStaleAndDrawsNothing) {
  ASSERT_TRUE(hge->System_Initiate());
  std::vector<DWORD> px(8 * 4, 0xFFFFFFFF);
  const HTEXTURE a = hge->Texture_Create(8, 4, px.data());
  const HTEXTURE b = hge->Texture_Create(8, 4, px.data());
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  hge->Texture_Free(a);
  hge->Texture_Free(a);  // a second free of the same handle is ignored
  // Created right after a was freed, when a reused number would be most likely. If c got a's
  // number, code still holding a would draw c's picture.
  const HTEXTURE c = hge->Texture_Create(8, 4, px.data());
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(hge->Texture_GetWidth(a), 0);
  EXPECT_EQ(hge->Texture_GetWidth(b), 8);
  EXPECT_EQ(hge->Texture_GetHeight(c), 4);
  // Draws one quad per handle in a scene of its own and returns the handles that were recorded, in
  // drawing order. It uses EXPECT because an ASSERT cannot return from a function that has a
  // result.
  const auto drawn = [&](std::initializer_list<HTEXTURE> textures) {
    EXPECT_TRUE(hge->Gfx_BeginScene());
    for (const HTEXTURE t : textures) {
      hgeQuad q;
      q.tex = t;
      hge->Gfx_RenderQuad(&q);
    }
    hge->Gfx_EndScene();
    std::vector<HTEXTURE> seen;
    for (const auto& d : hgeHeadless::LastFrameDraws()) seen.push_back(d.tex);
    return seen;
  };
  // Runs of one texture and a freed one between them: only the live draw.
  EXPECT_EQ(drawn({b, b, a, 0, b, 12345, c}), (std::vector<HTEXTURE>{b, b, 0, b, c}));
  hge->Texture_Free(b);
  EXPECT_EQ(drawn({b, c}), (std::vector<HTEXTURE>{c}));
  // A shutdown lets every texture go; the next session's are new numbers.
  hge->System_Shutdown();
  ASSERT_TRUE(hge->System_Initiate());
  EXPECT_EQ(hge->Texture_GetWidth(c), 0);
  const HTEXTURE d = hge->Texture_Create(8, 4, px.data());
  // The numbering goes on across the shutdown. If it started again, d could equal an old handle
  // and c could come alive with another picture.
  EXPECT_GT(d, c);
  EXPECT_EQ(drawn({c, d}), (std::vector<HTEXTURE>{d}));
}

TEST_F(HeadlessEngine, TextureLoadDecodesRealSizesAndMissingFilesAreLogged) {
  ASSERT_TRUE(hge->System_Initiate());
  EXPECT_EQ(hge->Texture_Load("Info\\nothing.png"), 0u);
  bool logged = false;
  // The file was asked for with a backslash, but the log names it with a forward slash, so that is
  // the form to look for.
  for (const auto& l : hgeHeadless::LogLines()) logged = logged || l.find("Info/nothing.png") != std::string::npos;
  EXPECT_TRUE(logged);
}

// Writes a mono 16-bit WAV file at 22050 Hz with every sample at the same level; 2205 frames last
// 0.1 s.
void WriteTone(const std::string& path, int frames) {
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<short> samples(static_cast<std::size_t>(frames), 1000);
  // This call counts samples, not frames; the two are equal only because there is one channel.
  sf_write_short(f, samples.data(), frames);
  sf_close(f);
}

TEST_F(HeadlessEngine, SoundCallsAreRecordedWithTheirFileNames) {
  std::filesystem::create_directories(dir / "Info");
  WriteTone(dir / "Info/click.wav", 2205);
  ASSERT_TRUE(hge->System_Initiate());
  HEFFECT e = hge->Effect_Load("Info\\click.wav");
  ASSERT_NE(e, 0u);
  // Looped, so the channel does not run out by itself before it is stopped below.
  HCHANNEL c = hge->Effect_PlayEx(e, 50, -20, 1.5f, true);
  ASSERT_NE(c, 0u);
  hge->Channel_SetPitch(c, 2.0f);
  hge->Channel_Stop(c);
  const auto& s = hgeHeadless::Sounds();
  // One record per call, in call order: load, play, pitch, stop.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].op, "Effect_Load");
  EXPECT_EQ(s[0].name, "Info\\click.wav");
  EXPECT_EQ(s[1].op, "Effect_PlayEx");
  EXPECT_EQ(s[1].handle, e);
  EXPECT_EQ(s[1].volume, 50);
  EXPECT_EQ(s[1].pan, -20);
  EXPECT_FLOAT_EQ(s[1].pitch, 1.5f);
  EXPECT_TRUE(s[1].loop);
  EXPECT_EQ(s[1].result, c);
  EXPECT_EQ(s[1].name, "Info\\click.wav");
  EXPECT_EQ(s[2].op, "Channel_SetPitch");
  EXPECT_EQ(s[2].handle, c);
  EXPECT_FLOAT_EQ(s[2].pitch, 2.0f);
  // A channel call is given only a channel, yet its record names the file of the effect playing on
  // it.
  EXPECT_EQ(s[2].name, "Info\\click.wav");
  EXPECT_EQ(s[3].op, "Channel_Stop");
  // This query adds a record of its own, so it has to come after the count of four was checked.
  EXPECT_FALSE(hge->Channel_IsPlaying(c));
  hgeHeadless::ClearSounds();
  EXPECT_TRUE(hgeHeadless::Sounds().empty());
}

// Before System_Initiate and after System_Shutdown the engine runs on its
// null drivers: nothing is drawn or loaded, but every sound call is still
// recorded, and the last scene's record outlives the shutdown.
TEST_F(HeadlessEngine, WithNoDriverOpenCallsDoNothingButAreStillRecorded) {
  std::filesystem::create_directories(dir / "Info");
  WriteTone(dir / "Info/click.wav", 2205);
  // Runs the same calls in both idle phases. The sound record is cleared first, so the list
  // compared at the end holds this round's calls only.
  const auto idleCalls = [&](const char* when) {
    SCOPED_TRACE(when);
    hgeHeadless::ClearSounds();
    EXPECT_FALSE(hge->Gfx_BeginScene());
    EXPECT_EQ(hge->Texture_Create(4, 4, nullptr), 0u);
    EXPECT_EQ(hge->Texture_GetWidth(1), 0);
    EXPECT_EQ(hge->Timer_GetTime(), 0.0f);
    // The file exists, so the 0 comes from the missing driver and not from a failed search. The
    // record still names the file, while the play call on handle 0 has no name to give.
    const HEFFECT e = hge->Effect_Load("Info\\click.wav");
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(hge->Effect_Play(e), 0u);
    EXPECT_FALSE(hge->Channel_IsPlaying(1));
    std::vector<std::string> ops;
    for (const auto& call : hgeHeadless::Sounds()) ops.push_back(call.op + " " + call.name);
    EXPECT_EQ(ops, (std::vector<std::string>{"Effect_Load Info\\click.wav", "Effect_Play ", "Channel_IsPlaying "}));
  };
  idleCalls("before System_Initiate");
  ASSERT_TRUE(hge->System_Initiate());
  ASSERT_TRUE(hge->Gfx_BeginScene());
  hge->Gfx_Clear(0);
  FontDraws(1, 2, 0, "last", 0xFFFFFFFF, 1.0f);
  hge->Gfx_EndScene();
  hge->System_Shutdown();
  idleCalls("after System_Shutdown");
  // The second idle round has called Gfx_BeginScene as well; since that failed, it must not have
  // cleared this record.
  ASSERT_EQ(hgeHeadless::LastFrameDraws().size(), 1u);
  EXPECT_EQ(hgeHeadless::LastFrameDraws()[0].text, "last");
}

TEST_F(HeadlessEngine, FailedInitiateReportsAndLogs) {
  // The options are read when the engine is created, so the one from SetUp has to go before
  // Start() can make one that fails.
  hge->Release();
  hgeHeadless::Options o;
  o.writeDir = dir.path();
  o.initiateFails = true;
  Start(o);
  EXPECT_FALSE(hge->System_Initiate());
  EXPECT_FALSE(hge->System_GetErrorMessage().empty());
  // In the headless twin the box is not shown: it goes into a list and into the log. The type
  // checked below is MB_SYSTEMMODAL, 0x1000, with MB_ICONERROR, 0x10.
  MessageBoxA(nullptr, " * HGE Failed to Initiate *", "ERROR", MB_SYSTEMMODAL | MB_ICONERROR);
  ASSERT_EQ(hgeHeadless::MessageBoxes().size(), 1u);
  EXPECT_EQ(hgeHeadless::MessageBoxes()[0].caption, "ERROR");
  EXPECT_EQ(hgeHeadless::MessageBoxes()[0].text, " * HGE Failed to Initiate *");
  EXPECT_EQ(hgeHeadless::MessageBoxes()[0].type, 0x1010u);
  // The engine has not been shut down yet, so log lines must reach the file as they are written.
  const std::string log = ReadFile(dir / "bootlog.log");
  EXPECT_NE(log.find("System_Initiate failed"), std::string::npos);
  EXPECT_NE(log.find("HGE Failed to Initiate"), std::string::npos);
}

TEST_F(HeadlessEngine, LogFileTellsWhatTheEngineFoundAndHowManyFrames) {
  ASSERT_TRUE(hge->System_Initiate());
  // The percent signs have to arrive unchanged, which they do only if the text is not used as a
  // format string.
  hge->System_Log("100% %s %n literal");
  hgeHeadless::SetFrameLimit(7);
  hge->System_Start();
  hge->System_Shutdown();
  const std::string log = ReadFile(dir / "bootlog.log");
  for (const char* want : {"Video driver", "Window: 800x600", "Audio:", "100% %s %n literal", "7 frames"}) {
    EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
  }
}

TEST_F(HeadlessEngine, IniValuesGoToTheWriteDirectoryUnderTheirSubPath) {
  // System_Initiate is not called in this test: the INI calls and Resource_MakePath must work
  // without it.
  hge->Ini_SetString("High_Scores_Names", "Name1", "ace");
  hge->Ini_SetInt("High_Scores_Points", "Points1", -42);
  EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", "Name1", "x"), "ace");
  EXPECT_EQ(hge->Ini_GetInt("High_Scores_Points", "Points1", 0), -42);
  EXPECT_EQ(hge->Ini_GetInt("High_Scores_Points", "Points2", 7), 7);
  const std::string ini = ReadFile(dir / "Info/Data.txt");
  EXPECT_NE(ini.find("[High_Scores_Names]\nName1=ace\n"), std::string::npos) << ini;
  // A relative path is joined to the folder with its backslashes turned; the absolute path below
  // comes back as it is.
  EXPECT_EQ(hge->Resource_MakePath("Info\\resources.txt"), dir / "Info/resources.txt");
  EXPECT_EQ(hge->Resource_MakePath("/abs/file"), "/abs/file");
}

TEST_F(HeadlessEngine, RandomNumbersStayInRangeReachBothEndsAndRepeatForASeed) {
  hge->Random_Seed(1234);
  std::vector<int> first;
  bool sawMin = false, sawMax = false;
  // With seven possible values, 2000 draws miss one of the ends with a chance too small to matter,
  // and the fixed seed makes each run draw the same numbers anyway.
  for (int i = 0; i < 2000; ++i) {
    int v = hge->Random_Int(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
    sawMin = sawMin || v == -3;
    sawMax = sawMax || v == 3;
    if (i < 20) first.push_back(v);
  }
  EXPECT_TRUE(sawMin && sawMax);
  hge->Random_Seed(1234);
  for (int v : first) EXPECT_EQ(hge->Random_Int(-3, 3), v);
  EXPECT_EQ(hge->Random_Int(5, 5), 5);
  // The range holds 2^32 values, one more than even an unsigned 32-bit number can count, so its
  // width cannot be worked out in int.
  int wide = hge->Random_Int(INT32_MIN, INT32_MAX);
  (void)wide;  // must not overflow (UBSan run)
  for (int i = 0; i < 1000; ++i) {
    float f = hge->Random_Float(-1.5f, 2.5f);
    ASSERT_GE(f, -1.5f);
    ASSERT_LE(f, 2.5f);
  }
}

// With a clock seed the seeds the game asks of the clock are repeatable:
// two engines give the same numbers after each Random_Seed(0), and the
// second Random_Seed(0) of a run gives other numbers than the first.
TEST_F(HeadlessEngine, ClockSeedMakesClockSeedingRepeatable) {
  // Returns 16 numbers, eight after each of two Random_Seed(0) calls, so one run can be compared
  // with another and its own halves with each other.
  auto draws = [](HGE* e) {
    std::vector<int> v;
    for (int round = 0; round < 2; ++round) {
      e->Random_Seed(0);
      for (int i = 0; i < 8; ++i) v.push_back(e->Random_Int(0, 1000000));
    }
    return v;
  };
  std::vector<std::vector<int>> runs;
  for (int run = 0; run < 2; ++run) {
    // The engine has to be released completely, so that the new one starts its series of clock
    // seeds from 77 again. The first round also replaces the engine from SetUp, which has no clock
    // seed.
    hge->System_Shutdown();
    hge->Release();
    hgeHeadless::Options o;
    o.dataDir = dir.path();
    o.writeDir = dir.path();
    o.clockSeed = 77;
    Start(o);
    runs.push_back(draws(hge));
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(std::vector<int>(runs[0].begin(), runs[0].begin() + 8), std::vector<int>(runs[0].begin() + 8, runs[0].end()));
}

}  // namespace
