#pragma once
// The port watch of a Linux machine (link/PortWatch.h): udev's monitor of the tty class, inotify
// on the published ports' folder and on the folder above it, where the ports' folder may come
// and go, and on the pseudo-terminals' folder, where the terminals that links lead to come and
// go. When the folder above goes too (the user's runtime folder, removed at log-out), the
// nearest folder above that is still there is watched until the path is made again. All of them
// and the wake-up stand behind one epoll descriptor, WaitHandle().
#include <string>
#include <vector>

#include "link/PortWatch.h"

struct udev;
struct udev_monitor;

class PortWatchLinux : public PortWatch {
 public:
  // linksDir: the published ports' folder (PortSources::linksDir). Without udev, only the folder
  // is watched (the tests' way: no device of the machine comes into them).
  // terminalsDir: the pseudo-terminals' folder; a link in linksDir to a terminal in it is
  // reported Removed when that terminal goes and Added when a terminal of that name comes again
  // (then most likely another one).
  explicit PortWatchLinux(const std::string& linksDir, bool udev = true,
                          const std::string& terminalsDir = "/dev/pts");
  ~PortWatchLinux() override;
  PortWatchLinux(const PortWatchLinux&) = delete;
  PortWatchLinux& operator=(const PortWatchLinux&) = delete;

  bool ok() const override { return monitor_ != nullptr || inotify_ >= 0; }
  std::string why() const override { return why_; }
  intptr_t WaitHandle() const override { return epoll_; }
  bool Wait(int timeoutMs) override;
  std::vector<Change> TakeChanges() override;
  void Wake() override;

 private:
  void StartUdev();
  void StartInotify();
  // Watches what is there of the path: the ports' folder, the folder above it, and, while that
  // one is missing, the nearest folder above that is there. True when a watch was added.
  bool Rearm();
  void Listen(int fd);
  void TakeUdev(std::vector<Change>& changes);
  void TakeInotify(std::vector<Change>& changes);
  // The links of the ports' folder that lead to the terminal name in the terminals' folder.
  std::vector<std::string> LinksTo(const std::string& name) const;

  std::string folder_;      // the ports' folder, without a trailing '/'
  // The folder and every folder above it up to "/", and the watch on each (-1: none).
  std::vector<std::string> chain_;
  std::vector<int> watches_;
  std::string terminals_;   // the pseudo-terminals' folder
  std::string why_;
  int epoll_ = -1;
  int wake_ = -1;     // an eventfd
  int inotify_ = -1;
  int terminalsWatch_ = -1;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};
