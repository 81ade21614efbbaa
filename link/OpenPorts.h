#pragma once
// The bookkeeping that every serial library back end shares: the open ports by number, each
// with a lock of its own, and why the last open of each port failed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/SerialLibrary.h"

class OpenPorts {
 public:
  // The system's handle of an open device: a file descriptor, or a Windows HANDLE.
  using Handle = std::intptr_t;

  struct Port {
    std::mutex mutex;  // held for the length of one operation on the device
    Handle handle;
    // What wakes a wait on the port (an eventfd, a Windows event); -1 when the back end has none.
    Handle wake = -1;
    bool open = true;  // false once closed: a caller that found the port before sees it gone
    // Bytes that a wait has already taken from the device, for the next read (Windows, where
    // waiting for bytes is a read).
    std::vector<uint8_t> waiting;
    // Waits under way that have a read of the device outstanding (Windows): while there are any,
    // what arrives goes to them, and no other read is started.
    int waits = 0;
  };

  // release closes a device handle, releaseWake a wake handle; they are called under the port's
  // lock.
  explicit OpenPorts(std::function<void(Handle)> release,
                     std::function<void(Handle)> releaseWake = {});
  // Closes every port still open.
  ~OpenPorts();
  OpenPorts(const OpenPorts&) = delete;
  OpenPorts& operator=(const OpenPorts&) = delete;

  // The open port, or null. The caller takes its lock and checks `open` before using it.
  std::shared_ptr<Port> Find(int port) const;
  bool IsOpen(int port) const { return Find(port) != nullptr; }

  // Records a handle that Open obtained and clears the port's failure. Returns false, with the
  // handle released and a Busy failure recorded for where, when another thread opened the port
  // meanwhile.
  bool Add(int port, Handle handle, const std::string& where, Handle wake = -1);
  // Forgets the port and releases its handle; harmless for a port that is not open.
  void Close(int port);

  // Records why an open failed; returns -1 for the caller to return.
  int Fail(int port, const SerialLibrary::OpenFailure& failure);
  SerialLibrary::OpenFailure LastFailure(int port) const;

 private:
  void Release(Port& p);

  const std::function<void(Handle)> release_;
  const std::function<void(Handle)> releaseWake_;
  mutable std::mutex mutex_;  // guards the two maps, never held during device calls
  std::map<int, std::shared_ptr<Port>> open_;
  std::map<int, SerialLibrary::OpenFailure> failures_;
};
