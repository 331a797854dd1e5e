// The message box on Windows: the system's own, from user32.
#include <string>

#include "system_box.h"

namespace user32 {
extern "C" __declspec(dllimport) int __stdcall MessageBoxW(void* owner, const wchar_t* text,
                                                           const wchar_t* caption, unsigned type);
}  // namespace user32

namespace zorva {
namespace {

// The game's texts are Latin-1, whose bytes are the first 256 UTF-16 code
// units; the process's ANSI code page (UTF-8, from the manifest) would read
// bytes above 127 otherwise.
std::wstring WideFromLatin1(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (unsigned char c : text) wide.push_back(static_cast<wchar_t>(c));
  return wide;
}

}  // namespace

bool ShowSystemBox(SDL_Window*, SDL_Renderer*, const std::string& caption, const std::string& text, unsigned type,
                   const std::function<void(const std::string&)>&) {
  return user32::MessageBoxW(nullptr, WideFromLatin1(text).c_str(), WideFromLatin1(caption).c_str(), type) != 0;
}

}  // namespace zorva
