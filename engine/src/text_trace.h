// hgeFont reports every text it draws here, so the headless twin can
// record texts as well as quads; a no-op on the other drivers.
#pragma once

#include <string>

#include "hge.h"

namespace zorva {

void TraceText(float x, float y, int align, const std::string& text, DWORD color, float scale);

}  // namespace zorva
