#pragma once
// The X side of the window benchmark: one program's top-level window watched through the DAMAGE
// extension (every rectangle drawn, as the X server sees the pixels arrive), and pointer clicks
// sent through the XTEST extension, as a user's hand would make them.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace watch {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to);

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Intersects(const Rect& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// A rectangle drawn into the window, and when the watcher read its report.
struct Drawn {
  Rect rect;
  Clock::time_point at;
};

class XWindow {
 public:
  XWindow() = default;
  ~XWindow();
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

  // Connects to the display (a display that has only just started may refuse for a while) and
  // checks for DAMAGE and XTEST. From then on, top-level windows mapped are noticed.
  bool Connect();
  // The connection's descriptor: a child process must close it.
  int Descriptor() const;

  // Waits for the first top-level window mapped since Connect and watches its drawing.
  // alive() is asked between waits: false ends the wait at once.
  bool AwaitWindow(int timeoutMs, const std::function<bool()>& alive);
  // Waits until nothing has been drawn into the window for quietMs.
  bool AwaitQuiet(int quietMs, int timeoutMs, const std::function<bool()>& alive);
  // Waits for a rectangle drawn into the window that meets area; takes every report before it
  // off the queue.
  bool AwaitDrawn(const Rect& area, int timeoutMs, const std::function<bool()>& alive, Drawn& out);

  // Reads what arrives until the time given: the number of rectangles drawn into the window.
  int CountDrawn(Clock::time_point end);

  // The window's size in pixels.
  Rect Size();
  // The pixels of an area of the window, as the X server holds them.
  std::vector<uint8_t> Pixels(const Rect& area);
  // Moves the pointer to a point of the window.
  void MovePointer(int x, int y);
  // Presses and releases the first pointer button where the pointer is. A button acts on the
  // release: the time returned is that of the moment both went to the X server.
  Clock::time_point Click();
  // When the window first drew anything after the last click (its answer to the click itself);
  // false when it has not yet.
  bool FirstDrawnAfterClick(Clock::time_point& at) const {
    at = firstAfterClick_;
    return drewAfterClick_;
  }

 private:
  // Reads what has arrived, waiting up to timeoutMs for something; stamps each drawing report.
  void Pump(int timeoutMs);
  void Handle(xcb_generic_event_t* e, Clock::time_point now);

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
  uint8_t damageEvent_ = 0;
  std::deque<Drawn> drawn_;
  Clock::time_point lastDrawn_{};
  Clock::time_point firstAfterClick_{};
  bool drewAfterClick_ = false;
};

}  // namespace watch
