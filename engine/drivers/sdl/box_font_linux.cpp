// The drawn box's font on Linux: the font package's file, named at build
// time.
#include "drawn_box.h"

namespace zorva {

const char* BoxFontFile() { return ZORVA_BOX_FONT; }

}  // namespace zorva
