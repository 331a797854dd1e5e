// A container of keyboard- and mouse-driven controls.
#pragma once

#include <vector>

#include "hge.h"
#include "hgerect.h"

// Provides a base class for controls and the container that owns them and passes out focus. A
// control must supply Render; its other handlers have defaults that do nothing, so a derived class
// overrides just what it reacts to. The container is driven by calling Update with the elapsed
// time, whose result reports an activation or a finished Leave.
enum : int {
  HGEGUI_NONAVKEYS = 0,
  HGEGUI_LEFTRIGHT = 1,
  HGEGUI_UPDOWN = 2,
  HGEGUI_CYCLED = 4,
};

class hgeGUI;

class hgeGUIObject {
 public:
  hgeGUIObject();
  // Virtual, so that deleting a control through a base pointer runs the derived destructor.
  virtual ~hgeGUIObject();

  virtual void Render() = 0;
  virtual void Update(float dt) {}
  virtual void Enter() {}
  virtual void Leave() {}
  virtual void Reset() {}
  virtual bool IsDone() { return true; }
  virtual void Focus(bool bFocused) {}
  virtual void MouseOver(bool bOver) {}
  virtual bool MouseMove(float x, float y) { return false; }
  virtual bool MouseLButton(bool bDown) { return false; }
  virtual bool MouseRButton(bool bDown) { return false; }
  virtual bool MouseWheel(int nNotches) { return false; }
  virtual bool KeyClick(int key, int chr) { return false; }
  virtual void SetColor(DWORD col) { color = col; }

  // Update reserves 0 and -1 and GetFocus reserves 0, so a control that reports activation needs
  // another id.
  int id = 0;
  bool bStatic = false;
  bool bVisible = true;
  bool bEnabled = true;
  hgeRect rect;
  DWORD color = 0xFFFFFFFF;

  hgeGUI* gui = nullptr;

 protected:
  HGE* hge;
};

class hgeGUI {
 public:
  hgeGUI();
  ~hgeGUI();
  hgeGUI(const hgeGUI&) = delete;
  hgeGUI& operator=(const hgeGUI&) = delete;

  // Takes ownership of the control.
  void AddCtrl(hgeGUIObject* ctrl);
  // Deletes the control with that id.
  void DelCtrl(int id);
  hgeGUIObject* GetCtrl(int id) const;
  void ShowCtrl(int id, bool bVisible);
  void EnableCtrl(int id, bool bEnabled);

  // The modes are separate bits: HGEGUI_UPDOWN | HGEGUI_CYCLED is 2 | 4 = 6.
  void SetNavMode(int mode) { navMode = mode; }
  void SetFocus(int id);
  int GetFocus() const;  // 0: none

  void Enter();
  void Leave();
  void Reset();
  void Move(float dx, float dy);

  // Updates every control; returns the id of an activated control, -1 when
  // a Leave has finished, else 0.
  int Update(float dt);
  void Render();

 private:
  enum class Transition { None, Entering, Leaving };

  hgeGUIObject* FindFocusable(int from, int step) const;
  int MoveFocus(int step);

  HGE* hge;
  std::vector<hgeGUIObject*> ctrls;  // in order of adding
  // This pointer, hover and captured own nothing; none may outlive the control it points to.
  hgeGUIObject* focus = nullptr;
  hgeGUIObject* hover = nullptr;
  hgeGUIObject* captured = nullptr;
  int navMode = HGEGUI_NONAVKEYS;
  Transition transition = Transition::None;
  float mx = 0.0f, my = 0.0f;
  bool lPressed = false, lReleased = false;
};
