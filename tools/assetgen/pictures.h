// The game's pictures: the arena background and one atlas holding the
// banners and the small sprites. The atlas places below are the rectangles
// that Info/resources.txt names; the two banner rectangles are fixed by the
// match, which reveals them from their left edge.
#pragma once

#include <string>

#include "canvas.h"

namespace assetgen {

struct AtlasRect {
  int x, y, w, h;
};

constexpr int kAtlasWidth = 512;
constexpr int kAtlasHeight = 256;
constexpr AtlasRect kScoreBanner{0, 119, 276, 34};
constexpr AtlasRect kStartBanner{0, 158, 148, 47};
constexpr AtlasRect kPuck{300, 4, 16, 16};
constexpr AtlasRect kPaddle{324, 4, 16, 96};
constexpr AtlasRect kBulletGreen{348, 4, 10, 10};
constexpr AtlasRect kBulletOrange{364, 4, 10, 10};
constexpr AtlasRect kParticle{380, 4, 32, 32};

// 800 x 600, opaque: star field, nebula, arena markings.
Canvas MakeBackground();

// The atlas; the banner letters are drawn with the font file at fontPath.
// Returns false and fills error when the font cannot be used.
bool MakeAtlas(const std::string& fontPath, Canvas* atlas, std::string* error);

}  // namespace assetgen
