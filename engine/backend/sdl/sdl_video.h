// The SDL video backend: a real window with an SDL renderer, the key
// mapping to virtual-key codes, and the quad batcher.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "video_backend.h"

namespace zorva {

std::unique_ptr<VideoBackend> MakeSdlVideo(std::function<void(const std::string&)> log);

}  // namespace zorva
