#pragma once
// The port watch of a Linux machine (link/PortWatch.h): udev's monitor of the tty class, and
// inotify on the published ports' folder and on the folder above it, where the ports' folder may
// come and go. All three and the wake-up stand behind one epoll descriptor, WaitHandle().
#include <string>
#include <vector>

#include "link/PortWatch.h"

struct udev;
struct udev_monitor;

class PortWatchLinux : public PortWatch {
 public:
  // linksDir: the published ports' folder (PortSources::linksDir). Without udev, only the folder
  // is watched (the tests' way: no device of the machine comes into them).
  explicit PortWatchLinux(const std::string& linksDir, bool udev = true);
  ~PortWatchLinux() override;
  PortWatchLinux(const PortWatchLinux&) = delete;
  PortWatchLinux& operator=(const PortWatchLinux&) = delete;

  bool ok() const override { return monitor_ != nullptr || parentWatch_ >= 0 || folderWatch_ >= 0; }
  std::string why() const override { return why_; }
  intptr_t WaitHandle() const override { return epoll_; }
  bool Wait(int timeoutMs) override;
  std::vector<Change> TakeChanges() override;
  void Wake() override;

 private:
  void StartUdev();
  void StartInotify();
  // Watches the ports' folder itself, when it is there.
  void WatchFolder();
  void Listen(int fd);
  void TakeUdev(std::vector<Change>& changes);
  void TakeInotify(std::vector<Change>& changes);

  std::string folder_;      // the ports' folder, without a trailing '/'
  std::string parent_;      // the folder above it
  std::string folderName_;  // its name in parent_
  std::string why_;
  int epoll_ = -1;
  int wake_ = -1;     // an eventfd
  int inotify_ = -1;
  int parentWatch_ = -1;
  int folderWatch_ = -1;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};
