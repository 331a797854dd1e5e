// hgeGUI driven frame by frame through the headless engine: the frame
// function takes one event the way the game's pump does, then updates the
// GUI, which reads that frame's event.
#include <memory>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "hgegui.h"

namespace {

using gfxtest::EngineTest;

// Drives a GUI one engine frame at a time and checks what its controls were told. A test queues an
// event and steps the headless engine; PumpFrame takes that event, updates the GUI behind frameGui
// and leaves the answer in frameResult. Probe controls append their calls to this shared list,
// which tests clear once their own set-up calls are out of the way. The fixture must point
// frameGui at a live GUI before a frame is stepped.
std::vector<std::string> calls;  // "id:Operation(args)" in call order

// Enter and Leave load left from busy, and each Update takes one off, so with busy 3 IsDone turns
// true in the third update. A probe that was never entered counts as done, because left starts at
// 0. Update itself is not logged, which keeps the expected call lists short.
class Probe : public hgeGUIObject {
 public:
  explicit Probe(int ctrlId, int busyUpdates = 0) : busy(busyUpdates) { id = ctrlId; }
  ~Probe() override { Log("Deleted"); }
  void Render() override { Log("Render"); }
  void Update(float) override {
    if (left > 0) --left;
  }
  void Enter() override { left = busy; Log("Enter"); }
  void Leave() override { left = busy; Log("Leave"); }
  void Reset() override { Log("Reset"); }
  bool IsDone() override { return left == 0; }
  void Focus(bool f) override { Log(std::string("Focus(") + (f ? "1" : "0") + ")"); }
  void MouseOver(bool over) override { Log(std::string("MouseOver(") + (over ? "1" : "0") + ")"); }
  bool MouseMove(float x, float y) override {
    Log("MouseMove(" + std::to_string(int(x)) + "," + std::to_string(int(y)) + ")");
    return acceptMouse;
  }
  bool MouseLButton(bool down) override {
    Log(std::string("MouseLButton(") + (down ? "1" : "0") + ")");
    // A press is refused even when acceptMouse is set, so only the release can make the GUI report
    // this control.
    return acceptMouse && !down;
  }
  bool KeyClick(int key, int chr) override {
    Log("KeyClick(" + std::to_string(key) + "," + std::to_string(chr) + ")");
    return key == acceptKey;
  }

  int busy;        // updates IsDone stays false after Enter / Leave
  int left = 0;
  int acceptKey = HGEK_ENTER;
  bool acceptMouse = false;

 private:
  void Log(const std::string& op) { calls.push_back(std::to_string(id) + ":" + op); }
};

hgeGUI* frameGui = nullptr;
int frameResult = 0;

bool PumpFrame() {
  // Paired with the Release below, so a frame leaves no extra engine reference behind.
  HGE* hge = hgeCreate(HGE_VERSION);
  hgeInputEvent ev;
  hge->Input_GetEvent(&ev);  // at most one event per frame, as the game's pump
  frameResult = frameGui->Update(0.01f);
  hge->Release();
  return false;
}

class Gui : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    calls.clear();
    gui = std::make_unique<hgeGUI>();
    frameGui = gui.get();
    hge->System_SetState(HGE_FRAMEFUNC, PumpFrame);
  }
  void TearDown() override {
    // The GUI deletes its probes while the engine still exists; only then does the base class shut
    // the engine down.
    gui.reset();
    frameGui = nullptr;
    EngineTest::TearDown();
  }
  // The GUI owns the new probe, so the returned pointer is good only until DelCtrl or until the
  // GUI is replaced.
  Probe* Add(int id, int busy = 0) {
    auto* p = new Probe(id, busy);
    gui->AddCtrl(p);
    return p;
  }
  // One frame with the event (type 0: none); returns what Update returned.
  int Frame(int type = 0, int key = 0, int chr = 0, int flags = 0) {
    if (type != 0) {
      hgeInputEvent ev;
      ev.type = type;
      ev.key = key;
      ev.chr = chr;
      ev.flags = flags;
      hgeHeadless::QueueEvent(ev);
    }
    hgeHeadless::StepFrame();
    return frameResult;
  }
  int Key(int key, int chr = 0, int flags = 0) { return Frame(INPUT_KEYDOWN, key, chr, flags); }
  int Mouse(int type, float x, float y, int key = 0) {
    hgeInputEvent ev;
    ev.type = type;
    ev.key = key;
    ev.x = x;
    ev.y = y;
    // PumpFrame takes one event per frame, so the move needs a frame of its own. Its result is
    // overwritten by the button's, but its MouseMove call stays in the list.
    if (type != INPUT_MOUSEMOVE) {  // a button acts where the pointer is
      hgeInputEvent move;
      move.type = INPUT_MOUSEMOVE;
      move.x = x;
      move.y = y;
      hgeHeadless::QueueEvent(move);
      hgeHeadless::StepFrame();
    }
    hgeHeadless::QueueEvent(ev);
    hgeHeadless::StepFrame();
    return frameResult;
  }

  std::unique_ptr<hgeGUI> gui;
};

// Controls 2, 3 and 4 are static, hidden and disabled, so the focus can rest only on 1 and 5. Down
// from 1 gives 5; a second Down stays there, or wraps to 1 when cycled. Keys across the mode's
// direction change nothing.
TEST_F(Gui, NavigationKeysMoveTheFocusPastControlsThatCannotTakeIt) {
  struct Case {
    int mode;
    std::vector<int> keys;
    std::vector<int> focus;  // after each key
  } cases[] = {
      {HGEGUI_UPDOWN, {HGEK_DOWN, HGEK_DOWN, HGEK_UP, HGEK_UP, HGEK_RIGHT}, {5, 5, 1, 1, 1}},
      {HGEGUI_UPDOWN | HGEGUI_CYCLED, {HGEK_DOWN, HGEK_DOWN, HGEK_UP, HGEK_UP}, {5, 1, 5, 1}},
      {HGEGUI_LEFTRIGHT, {HGEK_LEFT, HGEK_RIGHT, HGEK_RIGHT, HGEK_DOWN}, {1, 5, 5, 5}},
      {HGEGUI_LEFTRIGHT | HGEGUI_CYCLED, {HGEK_LEFT, HGEK_LEFT, HGEK_RIGHT, HGEK_UP}, {5, 1, 5, 5}},
      {HGEGUI_LEFTRIGHT | HGEGUI_UPDOWN, {HGEK_DOWN, HGEK_LEFT}, {5, 1}},
      {HGEGUI_NONAVKEYS, {HGEK_DOWN, HGEK_RIGHT}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    gui = std::make_unique<hgeGUI>();
    // The assignment above destroyed the previous GUI, so the pointer PumpFrame uses must follow.
    frameGui = gui.get();
    Add(1);
    Add(2)->bStatic = true;
    Add(3)->bVisible = false;
    Add(4)->bEnabled = false;
    Add(5);
    gui->SetNavMode(c.mode);
    gui->SetFocus(1);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(Key(c.keys[i], 0, i % 2 ? HGEINP_REPEAT : 0), 0);  // repeats count as presses
      EXPECT_EQ(gui->GetFocus(), c.focus[i]) << "after key " << i;
    }
  }
}

TEST_F(Gui, FocusChangesTellBothControls) {
  Add(1);
  Add(2);
  gui->SetNavMode(HGEGUI_UPDOWN);
  EXPECT_EQ(gui->GetFocus(), 0);
  gui->SetFocus(1);
  calls.clear();
  Key(HGEK_DOWN);
  // The control losing the focus hears of it before the one gaining it.
  EXPECT_EQ(calls, (std::vector<std::string>{"1:Focus(0)", "2:Focus(1)"}));
  calls.clear();
  gui->SetFocus(2);  // already focused: nothing
  gui->SetFocus(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"2:Focus(0)"}));
  EXPECT_EQ(gui->GetFocus(), 0);
  // Without a focus the first key goes to the first or last control.
  Key(HGEK_UP);
  EXPECT_EQ(gui->GetFocus(), 2);
}

TEST_F(Gui, OtherKeysGoToTheFocusedControlWhichMayActivateIt) {
  Probe* a = Add(1);
  Probe* b = Add(2);
  b->acceptKey = HGEK_SPACE;
  gui->SetNavMode(HGEGUI_UPDOWN);
  EXPECT_EQ(Key(HGEK_ENTER, 13), 0);  // no focus: nobody gets it
  gui->SetFocus(1);
  calls.clear();
  EXPECT_EQ(Key(HGEK_ENTER, 13), 1);
  EXPECT_EQ(Key(HGEK_A, 'a'), 0);
  EXPECT_EQ(Frame(INPUT_KEYUP, HGEK_ENTER), 0);  // releases are not clicks
  EXPECT_EQ(Frame(), 0);  // a frame without an event does not repeat the last one
  EXPECT_EQ(calls, (std::vector<std::string>{"1:KeyClick(13,13)", "1:KeyClick(65,97)"}));
  gui->SetFocus(2);
  EXPECT_EQ(Key(HGEK_SPACE, 32), 2);
  // Control 2 still has the focus here, yet once disabled it gets no KeyClick.
  b->bEnabled = false;
  calls.clear();
  EXPECT_EQ(Key(HGEK_SPACE, 32), 0);
  EXPECT_TRUE(calls.empty());
  (void)a;
}

// Control 1 counts 3, 2, 1, 0 over the three updates, so the first two keys are swallowed. They
// are not kept for later: the Down leaves the focus on 1.
TEST_F(Gui, EnterHoldsInputUntilEveryControlIsDone) {
  Add(1, 3);
  Add(2, 1);
  gui->SetNavMode(HGEGUI_UPDOWN);
  gui->SetFocus(1);
  gui->Enter();
  EXPECT_EQ(Key(HGEK_ENTER), 0);  // control 1 busy for 3 updates
  EXPECT_EQ(Key(HGEK_DOWN), 0);
  EXPECT_EQ(gui->GetFocus(), 1);
  // The update in which the last control finishes already takes the key.
  EXPECT_EQ(Key(HGEK_ENTER), 1);
  EXPECT_EQ(Key(HGEK_ENTER), 1);
}

TEST_F(Gui, LeaveDropsTheFocusAndReportsMinusOneOnceWhenAllAreDone) {
  Add(1, 2);
  Add(2, 4);
  gui->SetNavMode(HGEGUI_UPDOWN);
  gui->SetFocus(2);
  calls.clear();
  gui->Leave();
  EXPECT_EQ(calls, (std::vector<std::string>{"1:Leave", "2:Leave", "2:Focus(0)"}));
  EXPECT_EQ(gui->GetFocus(), 0);
  std::vector<int> results;
  for (int i = 0; i < 6; ++i) results.push_back(Key(HGEK_ENTER));
  // Control 2 needs four updates, so -1 comes with the fourth. The Enter keys add nothing, since
  // no control has the focus any more.
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, -1, 0, 0}));
}

TEST_F(Gui, ResetEnterRenderAndMoveReachTheControls) {
  Add(1)->rect.Set(0, 0, 10, 10);
  Add(2)->bVisible = false;
  Add(3)->rect.Set(5, 5, 6, 6);
  calls.clear();
  gui->Reset();
  gui->Enter();
  gui->Render();
  // The hidden control 2 is still reset and entered; only Render skips it.
  EXPECT_EQ(calls, (std::vector<std::string>{"1:Reset", "2:Reset", "3:Reset", "1:Enter", "2:Enter", "3:Enter",
                                             "1:Render", "3:Render"}));
  gui->Move(10, -5);
  EXPECT_FLOAT_EQ(gui->GetCtrl(1)->rect.x1, 10);
  // The bottom edge was 6 and moves by -5, giving 1.
  EXPECT_FLOAT_EQ(gui->GetCtrl(3)->rect.y2, 1);
  EXPECT_EQ(gui->GetCtrl(1)->gui, gui.get());
}

TEST_F(Gui, OwnsItsControls) {
  Add(1);
  Add(2);
  Add(3);
  gui->SetFocus(2);
  calls.clear();
  gui->DelCtrl(2);
  // Deleting the focused control clears the focus without a Focus(0) call to it first.
  EXPECT_EQ(calls, (std::vector<std::string>{"2:Deleted"}));
  EXPECT_EQ(gui->GetCtrl(2), nullptr);
  EXPECT_EQ(gui->GetFocus(), 0);
  gui->DelCtrl(7);  // no such control
  calls.clear();
  gui.reset();
  EXPECT_EQ(calls, (std::vector<std::string>{"1:Deleted", "3:Deleted"}));
}

// Controls get positions relative to their own top left corner: (30,25) over control 2, whose top
// is 20, arrives as (30,5). MouseOver is sent only when the control under the pointer changes, so
// the button frames repeat MouseMove but not MouseOver.
TEST_F(Gui, MouseInputGoesToTheControlUnderThePointer) {
  Probe* a = Add(1);
  a->rect.Set(0, 0, 100, 20);
  Probe* b = Add(2);
  b->rect.Set(0, 20, 100, 40);
  b->acceptMouse = true;
  Add(3)->rect.Set(0, 40, 100, 60);
  Probe* flat = Add(4);  // on top of 3, but a rectangle of no area is never hit
  flat->rect.Set(50, 50, 50, 50);

  EXPECT_EQ(Mouse(INPUT_MOUSEMOVE, 10, 5), 0);
  EXPECT_EQ(Mouse(INPUT_MOUSEMOVE, 30, 25), 2);  // b accepts the move
  EXPECT_EQ(Mouse(INPUT_MBUTTONDOWN, 30, 25, HGEK_LBUTTON), 0);
  EXPECT_EQ(Mouse(INPUT_MBUTTONUP, 30, 25, HGEK_LBUTTON), 2);
  Mouse(INPUT_MOUSEMOVE, 50, 50);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "1:MouseOver(1)", "1:MouseMove(10,5)",
                       "1:MouseOver(0)", "2:MouseOver(1)", "2:MouseMove(30,5)",
                       "2:MouseMove(30,5)", "2:MouseLButton(1)",
                       "2:MouseMove(30,5)", "2:MouseLButton(0)",
                       "2:MouseOver(0)", "3:MouseOver(1)", "3:MouseMove(50,10)"}));
}

}  // namespace
