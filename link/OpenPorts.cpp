/*
 * Keeps a back end's open ports by number, each with its own lock for device calls, plus the last
 * open failure per port; each handle is released at most once, through the release callbacks.
 */
#include "link/OpenPorts.h"

OpenPorts::OpenPorts(std::function<void(Handle)> release, std::function<void(Handle)> releaseWake)
    : release_(std::move(release)), releaseWake_(std::move(releaseWake)) {}

OpenPorts::~OpenPorts() {
  // The map is swapped out under the map lock, then each port is released under its own lock, so
  // an operation under way finishes before its handle closes.
  std::map<int, std::shared_ptr<Port>> all;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    all.swap(open_);
  }
  for (auto& entry : all) {
    std::lock_guard<std::mutex> lock(entry.second->mutex);
    Release(*entry.second);
  }
}

void OpenPorts::Release(Port& p) {
  // A second release does nothing; a caller still holding the Port from Find sees open false.
  if (!p.open) return;
  release_(p.handle);
  if (p.wake != -1 && releaseWake_) releaseWake_(p.wake);
  p.open = false;
}

std::shared_ptr<OpenPorts::Port> OpenPorts::Find(int port) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = open_.find(port);
  return it == open_.end() ? nullptr : it->second;
}

bool OpenPorts::Add(int port, Handle handle, const std::string& where, Handle wake) {
  auto p = std::make_shared<Port>();
  p->handle = handle;
  p->wake = wake;
  std::lock_guard<std::mutex> lock(mutex_);
  // The fresh Port is still marked open, so Release closes this caller's handle and leaves the
  // other thread's.
  if (!open_.emplace(port, p).second) {  // opened by another thread meanwhile
    Release(*p);
    failures_[port] = {SerialLibrary::OpenError::Busy, where};
    return false;
  }
  failures_.erase(port);
  return true;
}

void OpenPorts::Close(int port) {
  std::shared_ptr<Port> p;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(port);
    if (it == open_.end()) return;
    p = it->second;
    // Removed from the map first, so Find no longer returns it; it is released once any operation
    // holding its lock ends.
    open_.erase(it);
  }
  std::lock_guard<std::mutex> lock(p->mutex);
  Release(*p);
}

int OpenPorts::Fail(int port, const SerialLibrary::OpenFailure& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_[port] = failure;
  return -1;
}

SerialLibrary::OpenFailure OpenPorts::LastFailure(int port) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = failures_.find(port);
  return it == failures_.end() ? SerialLibrary::OpenFailure() : it->second;
}
