// Decodes image files (PNG and whatever else SDL2_image reads) into
// 0xAARRGGBB pixels, row by row from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// False (and a reason in *error) when the file is missing or not an image.
bool LoadImageFile(const std::string& path, DecodedImage* out, std::string* error);

}  // namespace zorva
