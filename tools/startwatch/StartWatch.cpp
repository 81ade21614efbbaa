// Starts a program and watches the X server for its first top-level window: when it is mapped
// and when it is first drawn (the first damage on it, as the X server sees the pixels arrive).
// It then lets the program run a while longer, so that the memory of the first paint counts,
// ends it, and prints one line: "map_ms paint_ms peak_rss_kib cpu_ms", times from the start.
//
//   tesmar-startwatch [--settle MS] [--timeout MS] -- program [arguments...]
//
// Exit status 0 when both events were seen, 1 otherwise (the line still says -1 for a time it
// did not see).
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/StandardStreams.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Options {
  int settleMs = 300;
  int timeoutMs = 30000;
  std::vector<char*> command;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (i + 1 >= argc) return false;
    if (std::strcmp(argv[i], "--settle") == 0) {
      options.settleMs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--timeout") == 0) {
      options.timeoutMs = std::atoi(argv[++i]);
    } else {
      return false;
    }
  }
  for (++i; i < argc; ++i) options.command.push_back(argv[i]);
  options.command.push_back(nullptr);
  return options.command.size() > 1;
}

class Watch {
 public:
  explicit Watch(xcb_connection_t* c) : c_(c) {}

  bool Init() {
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
    if (damage == nullptr || !damage->present) return false;
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    xcb_discard_reply(c_, xcb_damage_query_version(c_, 1, 1).sequence);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    return true;
  }

  // Handles the events that have arrived.
  void Drain(Clock::time_point start) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      const uint8_t type = e->response_type & 0x7f;
      if (type == XCB_CREATE_NOTIFY) {
        auto* create = reinterpret_cast<xcb_create_notify_event_t*>(e);
        // Watch every new top-level window for drawing from its very start.
        if (create->parent == root_ && !create->override_redirect) {
          xcb_damage_create(c_, xcb_generate_id(c_), create->window,
                            XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
          xcb_flush(c_);
        }
      } else if (type == XCB_MAP_NOTIFY && mapMs_ < 0) {
        auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
        if (map->event == root_ && !map->override_redirect) {
          mapMs_ = MsSince(start);
          window_ = map->window;
        }
      } else if (type == damageEvent_ && paintMs_ < 0 && mapMs_ >= 0) {
        auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(e);
        if (damage->drawable == window_) paintMs_ = MsSince(start);
      }
      std::free(e);
    }
  }

  bool Done() const { return paintMs_ >= 0; }
  double mapMs() const { return mapMs_; }
  double paintMs() const { return paintMs_; }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  uint8_t damageEvent_ = 0;
  xcb_window_t window_ = 0;
  double mapMs_ = -1;
  double paintMs_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  // Before the display's connection is made: its line goes to standard output.
  if (!cfg::OpenMissingStandardStreams()) return 1;
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--settle MS] [--timeout MS] -- program [arguments...]\n", argv[0]);
    return 2;
  }
  // A display that has only just started may refuse the first connection: try for a while.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  for (int tries = 0; xcb_connection_has_error(c) && tries < 100; ++tries) {
    xcb_disconnect(c);
    usleep(20000);
    c = xcb_connect(nullptr, nullptr);
  }
  Watch watch(c);
  if (xcb_connection_has_error(c) || !watch.Init()) {
    std::fprintf(stderr, "startwatch: no X display with the DAMAGE extension\n");
    return 2;
  }

  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(xcb_get_file_descriptor(c));
    execvp(options.command[0], options.command.data());
    _exit(127);
  }

  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  int status = 0;
  bool ended = false;
  while (!watch.Done() && MsSince(start) < options.timeoutMs) {
    poll(&fd, 1, 5);
    watch.Drain(start);
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
  }
  // Let the program settle after its first paint; the X events are of no further interest.
  const Clock::time_point settled = Clock::now() + std::chrono::milliseconds(options.settleMs);
  while (!ended && Clock::now() < settled) {
    if (waitpid(pid, &status, WNOHANG) == pid) ended = true;
    else usleep(5000);
  }
  rusage usage{};
  if (!ended) kill(pid, SIGTERM);
  wait4(pid, &status, 0, &usage);
  const double cpuMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
                       usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
  std::printf("%.1f %.1f %ld %.1f\n", watch.mapMs(), watch.paintMs(), usage.ru_maxrss, cpuMs);
  xcb_disconnect(c);
  return watch.Done() ? 0 : 1;
}
