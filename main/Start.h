#pragma once
// What starting the window needs of the system: a display, and the font configuration.
#include <thread>

namespace start {

// The message for a machine without a display, in both languages.
extern const char kNoDisplay[];

// True when there is a desktop to show the window on: on Linux an X or Wayland session, or a Qt
// platform chosen explicitly; always on Windows.
bool HasDisplay();

// Reads the system's font configuration, the longest single step of a start, on a second core
// while the application object connects to the display (fontconfig on Linux; Windows has
// nothing of the kind to read). Wait() returns once it is done.
class FontWarmUp {
 public:
  FontWarmUp();
  ~FontWarmUp() { Wait(); }
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace start
