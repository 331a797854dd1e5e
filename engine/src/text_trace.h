// hgeFont tells the text observer, when one is set, every text it draws:
// the headless twin sets one while its video driver is open, to record
// texts beside quads. With none set a font draw pays one test of a null
// pointer.
#pragma once

#include <string>

#include "hge.h"

namespace zorva {

class TextObserver {
 public:
  virtual void OnText(float x, float y, int align, const std::string& text, DWORD color, float scale) = 0;

 protected:
  ~TextObserver() = default;
};

// Null: none.
void SetTextObserver(TextObserver* observer);

}  // namespace zorva
