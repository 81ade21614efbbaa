#pragma once
// What starting the Qt window needs of Linux: a display, and the font configuration. (The
// Windows face needs neither.)
#include <string>
#include <thread>

namespace start {

// The message for a machine without a display, one line in the language of the texts, which the
// command line has chosen by then.
std::string NoDisplay();

// True when there is a desktop to show the window on: an X or Wayland session, or a Qt platform
// chosen explicitly.
bool HasDisplay();

// Reads the system's font configuration (fontconfig), the longest single step of a start, on a
// second core while the application object connects to the display. Wait() returns once it is
// done.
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
