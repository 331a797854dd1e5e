// An input event as the engine queues it, for tests that hand events to
// screens directly.
#pragma once

#include "hge.h"

namespace zorva_testing {

inline hgeInputEvent KeyEvent(int type, int key, int flags = 0, int chr = 0) {
  hgeInputEvent event;
  event.type = type;
  event.key = key;
  event.flags = flags;
  event.chr = chr;
  return event;
}

}  // namespace zorva_testing
