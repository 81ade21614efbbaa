#pragma once
// Pieces shared by the module link's tests: a pseudo-terminal, a fixed port list, waiting on a
// condition with a deadline, and finding the descriptor that a library holds on a device.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "link/PortList.h"

namespace linktest {

// How long a test waits for an event that is sure to come: only a fault reaches it, however busy
// the machine, so it is far above any time the event takes.
constexpr int kEventDeadlineMs = 60000;

// Polls cond every millisecond until it holds or deadlineMs has passed; returns its last value.
inline bool WaitFor(const std::function<bool()>& cond, int deadlineMs = kEventDeadlineMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return cond();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A descriptor of this process that is open on the file at path, or -1 when there is none.
inline int DescriptorOf(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    if (!ec && (target == path || target == path + " (deleted)"))
      return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// The master side of a pseudo-terminal and the path of its terminal side. Nothing holds the
// terminal side open: the library under test opens it.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[PATH_MAX] = {};
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      CloseMaster();
      return;
    }
    path_ = name;
  }
  ~Pty() { CloseMaster(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  const std::string& path() const { return path_; }
  // The far side goes away: the terminal side hangs up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  void Send(const std::vector<uint8_t>& bytes) const {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return;
  }
  // Whatever the terminal side has sent within deadlineMs, until want bytes came.
  std::vector<uint8_t> Receive(size_t want, int deadlineMs = kEventDeadlineMs) const {
    std::vector<uint8_t> got;
    uint8_t buffer[256];
    WaitFor([&] {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 1) > 0 && (p.revents & POLLIN) != 0) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) got.insert(got.end(), buffer, buffer + n);
      }
      return got.size() >= want;
    }, deadlineMs);
    return got;
  }

 private:
  int master_ = -1;
  std::string path_;
};

// A port list that holds what the test puts in it.
class FixedPorts : public PortEnumerator {
 public:
  void Add(int port, const std::string& path) {
    PortInfo info;
    info.path = path;
    info.description = "test";
    ports_[port] = info;
  }
  int EnumSerialPorts(PortNames&, int&) override { return 0; }
  bool FindPort(int port, PortInfo& info) const override {
    auto it = ports_.find(port);
    if (it == ports_.end()) return false;
    info = it->second;
    return true;
  }

 private:
  std::map<int, PortInfo> ports_;
};

}  // namespace linktest
