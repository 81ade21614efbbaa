/*
 * Watches one program's top-level window on the X display and drives the pointer through XTEST.
 * Connect must run first: it listens on the root window for maps. Pump reads events and passes
 * each to Handle, which takes the first top-level window mapped and queues every rectangle DAMAGE
 * reports for it in drawn_. The Await methods and CountDrawn consume that queue. Click empties it
 * and marks the click time, so later reports belong to the click.
 */
#include "XWindow.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace watch {
namespace {

constexpr int kConnectTries = 100;
constexpr int kConnectPauseUs = 20000;

// xcb replies are malloc'd and freed with std::free. A null reply gives an empty pointer, which
// callers test.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

}  // namespace

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

XWindow::~XWindow() {
  if (c_ != nullptr) xcb_disconnect(c_);
}

bool XWindow::Connect() {
  c_ = xcb_connect(nullptr, nullptr);
  // Up to 100 retries 20 ms apart: about two seconds.
  for (int tries = 0; xcb_connection_has_error(c_) && tries < kConnectTries; ++tries) {
    xcb_disconnect(c_);
    usleep(kConnectPauseUs);
    c_ = xcb_connect(nullptr, nullptr);
  }
  if (xcb_connection_has_error(c_)) return false;
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
  const xcb_query_extension_reply_t* test = xcb_get_extension_data(c_, &xcb_test_id);
  if (damage == nullptr || !damage->present || test == nullptr || !test->present) return false;
  // DAMAGE's notify code is offset by the extension's first event number on this server.
  damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
  // The extension's version must be asked before its requests are used.
  xcb_discard_reply(c_, xcb_damage_query_version(c_, 1, 1).sequence);
  root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Substructure notify on the root window delivers map notifications of top-level windows.
  xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c_);
  return true;
}

int XWindow::Descriptor() const { return xcb_get_file_descriptor(c_); }

void XWindow::Handle(xcb_generic_event_t* e, Clock::time_point now) {
  const uint8_t type = e->response_type & 0x7f;
  // Only the first non-override-redirect top-level map is taken. Later maps are ignored.
  if (type == XCB_MAP_NOTIFY && window_ == 0) {
    auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
    if (map->event == root_ && !map->override_redirect) {
      window_ = map->window;
      // Every rectangle drawn, one report each: the label's own paint can be told from the
      // button's, however close together they come.
      xcb_damage_create(c_, xcb_generate_id(c_), window_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
      xcb_flush(c_);
      // Quiet is then measured from the map until the window first draws.
      lastDrawn_ = now;
    }
  } else if (type == damageEvent_) {
    auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(e);
    if (damage->drawable == window_) {
      drawn_.push_back({{damage->area.x, damage->area.y, damage->area.width, damage->area.height},
                        now});
      lastDrawn_ = now;
      // Keeps the time of the first damage since Click reset the flag.
      if (!drewAfterClick_) firstAfterClick_ = now;
      drewAfterClick_ = true;
    }
  }
}

void XWindow::Pump(int timeoutMs) {
  // Events read with an earlier reply wait in the library's queue: take those first.
  xcb_generic_event_t* e = xcb_poll_for_queued_event(c_);
  if (e == nullptr) {
    pollfd fd{Descriptor(), POLLIN, 0};
    // With nothing readable within the timeout, no event is handled.
    if (poll(&fd, 1, timeoutMs) <= 0) return;
  }
  // Handles every event already read, then returns.
  for (;;) {
    if (e == nullptr) e = xcb_poll_for_event(c_);
    if (e == nullptr) return;
    Handle(e, Clock::now());
    std::free(e);
    e = nullptr;
  }
}

bool XWindow::AwaitWindow(int timeoutMs, const std::function<bool()>& alive) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (window_ == 0 && Clock::now() < end && alive()) Pump(10);
  return window_ != 0;
}

bool XWindow::AwaitQuiet(int quietMs, int timeoutMs, const std::function<bool()>& alive) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end && alive()) {
    Pump(5);
    // Reports seen while waiting are dropped, so AwaitDrawn sees only later drawing.
    drawn_.clear();
    // With quietMs 250, returns once 250 ms pass with no damage on the window.
    if (MsBetween(lastDrawn_, Clock::now()) >= quietMs) return true;
  }
  return false;
}

bool XWindow::AwaitDrawn(const Rect& area, int timeoutMs, const std::function<bool()>& alive,
                         Drawn& out) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Rectangles outside area are consumed and lost. Those after the first match stay queued.
    while (!drawn_.empty()) {
      const Drawn d = drawn_.front();
      drawn_.pop_front();
      if (d.rect.Intersects(area)) {
        out = d;
        return true;
      }
    }
    if (Clock::now() >= end || !alive()) return false;
    Pump(10);
  }
}

int XWindow::CountDrawn(Clock::time_point end) {
  int count = 0;
  for (;;) {
    count += static_cast<int>(drawn_.size());
    drawn_.clear();
    // Pumping with left + 1 ms keeps it from a zero timeout: 0.4 ms left waits 1 ms.
    const double left = MsBetween(Clock::now(), end);
    if (left <= 0) return count;
    Pump(static_cast<int>(left) + 1);
  }
}

Rect XWindow::Size() {
  auto geometry = Own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window_), nullptr));
  if (!geometry) return {};
  // Only width and height matter, so the position is given as zero.
  return {0, 0, geometry->width, geometry->height};
}

std::vector<uint8_t> XWindow::Pixels(const Rect& area) {
  // All planes, in Z pixmap format. Callers compare the raw bytes.
  auto image = Own(xcb_get_image_reply(
      c_,
      xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, static_cast<int16_t>(area.x),
                    static_cast<int16_t>(area.y), static_cast<uint16_t>(area.w),
                    static_cast<uint16_t>(area.h), ~0u),
      nullptr));
  if (!image) return {};
  const uint8_t* data = xcb_get_image_data(image.get());
  return std::vector<uint8_t>(data, data + xcb_get_image_data_length(image.get()));
}

void XWindow::MovePointer(int x, int y) {
  // The fake motion is given in root coordinates, so the window's point is translated first.
  auto onRoot = Own(xcb_translate_coordinates_reply(
      c_,
      xcb_translate_coordinates(c_, window_, root_, static_cast<int16_t>(x),
                                static_cast<int16_t>(y)),
      nullptr));
  if (!onRoot) return;
  xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, onRoot->dst_x,
                      onRoot->dst_y, XCB_NONE);
  xcb_flush(c_);
}

Clock::time_point XWindow::Click() {
  // Reports of what was drawn before the click are of no interest.
  Pump(0);
  drawn_.clear();
  drewAfterClick_ = false;
  // With no window given, the press and release go wherever MovePointer last put the pointer.
  xcb_test_fake_input(c_, XCB_BUTTON_PRESS, XCB_BUTTON_INDEX_1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                      XCB_NONE);
  xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, XCB_BUTTON_INDEX_1, XCB_CURRENT_TIME, XCB_NONE, 0,
                      0, XCB_NONE);
  // The time is taken before the flush sends both requests.
  const Clock::time_point at = Clock::now();
  xcb_flush(c_);
  return at;
}

}  // namespace watch
