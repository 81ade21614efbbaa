#include "link/PortWatchLinux.h"

#include <libudev.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "link/PortListLinux.h"

namespace fs = std::filesystem;

namespace {

// In the ports' folder: links made, renamed in or out, deleted; the folder itself going.
constexpr uint32_t kFolderMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// In a folder above: the folder below made, renamed, deleted; the folder itself going.
constexpr uint32_t kAboveMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

namespace portwatch {

std::optional<PortWatch::Change> DecodeLinkEvent(const std::string& folder, uint32_t mask,
                                                 const std::string& name) {
  using Kind = PortWatch::Change::Kind;
  if (name.empty() || name[0] == '.') return std::nullopt;
  const std::string path = WithoutTrailingSlash(folder) + "/" + name;
  if (mask & (IN_CREATE | IN_MOVED_TO)) return PortWatch::Change{Kind::Added, path};
  if (mask & (IN_DELETE | IN_MOVED_FROM)) return PortWatch::Change{Kind::Removed, path};
  return std::nullopt;
}

}  // namespace portwatch

std::unique_ptr<PortWatch> SystemPortWatch() {
  return std::make_unique<PortWatchLinux>(DefaultPortLinksDir());
}

PortWatchLinux::PortWatchLinux(const std::string& linksDir, bool udev, const std::string& terminalsDir)
    : folder_(WithoutTrailingSlash(linksDir)), terminals_(WithoutTrailingSlash(terminalsDir)) {
  for (std::string path = folder_;;) {
    chain_.push_back(path);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path == "/") break;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  if (chain_.back() != "/" && folder_[0] != '/') chain_.push_back(".");  // a relative path
  watches_.assign(chain_.size(), -1);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || wake_ < 0) {
    why_ = std::string("epoll: ") + std::strerror(errno);
    return;
  }
  Listen(wake_);
  if (udev) StartUdev();
  StartInotify();
}

PortWatchLinux::~PortWatchLinux() {
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  if (udev_ != nullptr) udev_unref(udev_);
  for (int fd : {inotify_, wake_, epoll_})
    if (fd >= 0) close(fd);
}

void PortWatchLinux::Listen(int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
}

// The events that udev sends once its rules have run: the device node and its /dev/serial links
// are there when the event comes. (Where udev does not run, as in a container, the monitor
// stays silent.)
void PortWatchLinux::StartUdev() {
  udev_ = udev_new();
  if (udev_ != nullptr) monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (monitor_ == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    why_ = "udev monitor: " + std::string(std::strerror(errno));
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    return;
  }
  Listen(udev_monitor_get_fd(monitor_));
}

void PortWatchLinux::StartInotify() {
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) {
    why_ += (why_.empty() ? "" : "; ") + std::string("inotify: ") + std::strerror(errno);
    return;
  }
  Listen(inotify_);
  Rearm();
  if (!terminals_.empty())
    terminalsWatch_ = inotify_add_watch(inotify_, terminals_.c_str(), IN_CREATE | IN_DELETE | IN_ONLYDIR);
}

bool PortWatchLinux::Rearm() {
  bool added = false;
  for (size_t i = 0; i < chain_.size(); ++i) {
    if (watches_[i] < 0) {
      // The ports' folder: a link to a folder is not followed (the port list refuses such a
      // folder anyway).
      const uint32_t mask = i == 0 ? kFolderMask | IN_DONT_FOLLOW | IN_ONLYDIR : kAboveMask;
      watches_[i] = inotify_add_watch(inotify_, chain_[i].c_str(), mask);
      added = added || watches_[i] >= 0;
    }
    // The folder above the ports' folder, or the nearest one above it that is there, tells
    // when the path below it is made again: none higher is needed.
    if (i >= 1 && watches_[i] >= 0) {
      for (size_t j = i + 1; j < chain_.size(); ++j) {
        if (watches_[j] >= 0) inotify_rm_watch(inotify_, watches_[j]);
        watches_[j] = -1;
      }
      break;
    }
  }
  return added;
}

std::vector<std::string> PortWatchLinux::LinksTo(const std::string& name) const {
  std::vector<std::string> links;
  std::error_code ec;
  const fs::path terminal = fs::path(terminals_) / name;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry.empty() || entry[0] == '.') continue;
    std::error_code linkEc;
    fs::path target = fs::read_symlink(it->path(), linkEc);
    if (linkEc) continue;
    if (target.is_relative()) target = fs::path(folder_) / target;
    if (target.lexically_normal() == terminal) links.push_back(it->path().string());
  }
  return links;
}

bool PortWatchLinux::Wait(int timeoutMs) {
  if (epoll_ < 0) return false;
  epoll_event events[4];
  return epoll_wait(epoll_, events, 4, timeoutMs) > 0;
}

void PortWatchLinux::Wake() {
  if (wake_ < 0) return;
  const uint64_t one = 1;
  const ssize_t n = write(wake_, &one, sizeof one);  // async-signal-safe
  (void)n;
}

std::vector<PortWatch::Change> PortWatchLinux::TakeChanges() {
  std::vector<Change> changes;
  uint64_t woken = 0;
  if (wake_ >= 0 && read(wake_, &woken, sizeof woken) < 0) woken = 0;
  TakeUdev(changes);
  TakeInotify(changes);
  return changes;
}

void PortWatchLinux::TakeUdev(std::vector<Change>& changes) {
  if (monitor_ == nullptr) return;
  while (udev_device* device = udev_monitor_receive_device(monitor_)) {
    std::map<std::string, std::string> event;
    for (udev_list_entry* e = udev_device_get_properties_list_entry(device); e != nullptr;
         e = udev_list_entry_get_next(e)) {
      const char* value = udev_list_entry_get_value(e);
      event[udev_list_entry_get_name(e)] = value != nullptr ? value : "";
    }
    // The four that decide, from the device itself should the list lack one.
    const std::pair<const char*, const char*> own[] = {
        {"ACTION", udev_device_get_action(device)},
        {"SUBSYSTEM", udev_device_get_subsystem(device)},
        {"DEVNAME", udev_device_get_devnode(device)},
        {"DEVPATH", udev_device_get_devpath(device)}};
    for (const auto& [key, value] : own)
      if (value != nullptr && event[key].empty()) event[key] = value;
    udev_device_unref(device);
    if (auto change = portwatch::DecodeUdevEvent(event)) changes.push_back(*change);
  }
}

void PortWatchLinux::TakeInotify(std::vector<Change>& changes) {
  if (inotify_ < 0) return;
  alignas(inotify_event) char buffer[4096];
  bool rearm = false;
  for (;;) {
    const ssize_t n = read(inotify_, buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: all taken
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      const std::string name = e->len > 0 ? std::string(e->name) : std::string();
      if (e->mask & IN_Q_OVERFLOW) {  // events were lost: whatever they were, read the list again
        changes.push_back({Change::Kind::Changed, folder_});
        rearm = true;
        continue;
      }
      if (e->wd == terminalsWatch_ && terminalsWatch_ >= 0) {
        // A terminal came or went: a link that leads to it came or went with it.
        if (e->mask & (IN_CREATE | IN_DELETE)) {
          const Change::Kind kind = (e->mask & IN_CREATE) ? Change::Kind::Added : Change::Kind::Removed;
          for (const std::string& link : LinksTo(name)) changes.push_back({kind, link});
        }
        continue;
      }
      const auto level = std::find(watches_.begin(), watches_.end(), e->wd);
      if (e->wd < 0 || level == watches_.end()) continue;  // a watch given up
      const size_t i = static_cast<size_t>(level - watches_.begin());
      if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        // The folder went, or was renamed away: its watch is given up (a renamed folder's
        // watch would follow it), and the path watched again from what is left of it.
        if (!(e->mask & IN_IGNORED)) inotify_rm_watch(inotify_, e->wd);
        watches_[i] = -1;
        changes.push_back({Change::Kind::Changed, folder_});
        rearm = true;
      } else if (i == 0) {
        if (auto change = portwatch::DecodeLinkEvent(folder_, e->mask, name)) changes.push_back(*change);
      } else if (name == fs::path(chain_[i - 1]).filename().string()) {
        // The folder below came (links may be in it already) or went: the list is read again.
        changes.push_back({Change::Kind::Changed, folder_});
        rearm = true;
      }
    }
  }
  // What came before its watch was added is found by the listing that these changes bring.
  const Change again{Change::Kind::Changed, folder_};
  if (rearm && Rearm() && (changes.empty() || !(changes.back() == again))) changes.push_back(again);
}
