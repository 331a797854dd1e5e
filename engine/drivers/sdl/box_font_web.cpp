// The drawn box's font in the page: DejaVu Sans cut down to Latin-1, in
// the data package's box/ folder, apart from the game's own Info/ (so a
// box can say that the game's data is missing).
#include "drawn_box.h"
#include "paths.h"

namespace zorva {

const char* BoxFontFile() {
  static const std::string file = paths::Join(paths::ExecutableDir(), "box/DejaVuSans.ttf");
  return file.c_str();
}

}  // namespace zorva
