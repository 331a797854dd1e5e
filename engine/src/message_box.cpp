// MessageBoxA on every platform: the message is logged, then shown by the
// live engine's video driver (the SDL driver: the platform's box; the
// headless twin: recorded instead of shown). With no engine the drivers'
// idle video driver shows it. A box that cannot be shown (no display at
// all, or the drawn box's font cannot be read) goes to stderr.
#include <cstdio>
#include <string>

#include "drivers.h"
#include "engine_impl.h"
#include "hgewinapi.h"

int MessageBoxA(HWND, const char* text, const char* caption, unsigned type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "";
  zorva::EngineImpl* engine = zorva::EngineImpl::Current();
  bool shown = false;
  if (engine) {
    engine->System_Log("Message box: " + c + ": " + t);
    shown = engine->Video().ShowMessageBox(c, t, type);
  } else {
    shown = zorva::ChooseDrivers()->IdleVideo([](const std::string&) {})->ShowMessageBox(c, t, type);
  }
  if (!shown) {
    if (engine) engine->System_Log("No message box opened; the message went to stderr");
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  }
  // The box held the program up: that time is no frame's time step.
  if (engine) engine->RestartFrameClock();
  return 1;
}
