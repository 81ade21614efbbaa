#include "link/PosixSerial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/OpenError.h"
#include "link/SerialDevices.h"
#include "link/TermiosLine.h"

namespace {

constexpr int kWriteWaitMs = 1000;

// glibc's tcsetattr() reads the settings back and reports EINVAL when the parity or data bits
// differ from the request. A pseudo-terminal always keeps 8 data bits and no parity, so that
// check would refuse every line setting but 8N1 there. The ioctl sets the same thing without it.
bool SetTermios(int fd, const termios& t) { return ioctl(fd, TCSETS, &t) == 0; }

// True when the device has hung up: a USB adapter pulled out, or the far side of a
// pseudo-terminal closed. read() then gives 0 like "nothing yet", so it cannot tell.
bool HungUp(int fd) {
  pollfd p{fd, 0, 0};
  if (poll(&p, 1, 0) < 0) return errno != EINTR;
  if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  termios t{};
  return tcgetattr(fd, &t) != 0;
}

// The descriptor goes with its exclusive-use flag; closing also drops the flock.
void ReleaseFd(OpenPorts::Handle fd) {
  ioctl(static_cast<int>(fd), TIOCNXCL);
  close(static_cast<int>(fd));
}

// Makes a wait on the port's wake descriptor return.
void Signal(OpenPorts::Handle wake) {
  const uint64_t one = 1;
  while (write(static_cast<int>(wake), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// A wait that is under way when the port closes still holds the wake descriptor: it is signalled
// first, so that the wait ends now and finds the port closed.
void ReleaseWake(OpenPorts::Handle wake) {
  Signal(wake);
  close(static_cast<int>(wake));
}

// The port's wake descriptor, made when it is first needed (an event loop never needs one); -1
// when none can be had. Called under the port's lock.
int WakeOf(OpenPorts::Port& p) {
  if (p.wake == -1) p.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return static_cast<int>(p.wake);
}

// Milliseconds from now until deadline, rounded up, so that a wait never ends before it.
int MsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

PosixSerialLibrary::PosixSerialLibrary(const PortEnumerator& ports)
    : ports_(ports), open_(ReleaseFd, ReleaseWake) {}

int PosixSerialLibrary::Fail(int port, OpenError error, const std::string& where,
                             const std::string& detail, bool notSerialDevice) {
  const SerialLibrary::Access access =
      error == OpenError::Permission ? serialerr::AccessOf(where) : SerialLibrary::Access{};
  return open_.Fail(port, {error, where, access, detail, notSerialDevice});
}

int PosixSerialLibrary::FailErrno(int port, int err, const std::string& path) {
  return Fail(port, serialerr::FromErrno(err), path, std::strerror(err));
}

int PosixSerialLibrary::Open(int port) {
  PortInfo info;
  if (!ports_.FindPort(port, info) || info.path.empty())
    return Fail(port, OpenError::Missing, PortNameOf(port));
  if (open_.IsOpen(port)) return Fail(port, OpenError::Busy, info.path);

  // Look before opening: opening some devices has effects of its own (a watchdog starts
  // counting), so only a serial terminal is opened at all.
  struct stat looked {};
  if (stat(info.path.c_str(), &looked) != 0) return FailErrno(port, errno, info.path);
  if (!serialdev::IsSerialTerminal(looked))
    return Fail(port, OpenError::Other, info.path, {}, true);
  // A published link leads to another terminal than when it was listed: the listed one went,
  // and whatever owns the new one is not the port.
  if (!info.target.empty() && serialdev::TerminalIdentity(looked) != info.target)
    return Fail(port, OpenError::Missing, info.path);
  // O_NONBLOCK: the open does not wait for a carrier; O_NOCTTY: the terminal never becomes ours.
  const int fd = open(info.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FailErrno(port, errno, info.path);
  // The name may lead elsewhere since the look: what was opened must be that very terminal (a
  // terminal has settings to get).
  struct stat opened {};
  termios t{};
  if (fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != looked.st_rdev ||
      tcgetattr(fd, &t) != 0) {
    close(fd);
    return Fail(port, OpenError::Other, info.path, {}, true);
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    const int err = errno;
    close(fd);
    return FailErrno(port, err, info.path);
  }
  termline::MakeRaw(t);
  SetTermios(fd, t);

  return open_.Add(port, fd, info.path) ? 0 : -1;
}

void PosixSerialLibrary::Close(int port) { open_.Close(port); }

int PosixSerialLibrary::SetLine(int port, int baudCode, int mode) {
  auto p = open_.Find(port);
  if (!p) return -1;
  std::lock_guard<std::mutex> lock(p->mutex);
  const int fd = static_cast<int>(p->handle);
  termios t{};
  if (!p->open || tcgetattr(fd, &t) != 0) return -1;
  if (!termline::Apply(baudCode, mode, t) || !SetTermios(fd, t)) return -1;
  termios now{};
  if (tcgetattr(fd, &now) != 0) return -1;
  return cfgetospeed(&now) == termline::SpeedOf(baudCode) ? 0 : -1;
}

int PosixSerialLibrary::Flush(int port, int selector) {
  auto p = open_.Find(port);
  if (!p) return -1;
  std::lock_guard<std::mutex> lock(p->mutex);
  const int fd = static_cast<int>(p->handle);
  if (!p->open) return -1;
  switch (selector) {
    case flushsel::kInput:
      return tcflush(fd, TCIFLUSH) == 0 ? 0 : -1;
    case flushsel::kPresence:
      return HungUp(fd) ? -1 : 0;
    case flushsel::kBoth:
      return tcflush(fd, TCIOFLUSH) == 0 ? 0 : -1;
    default:
      return -1;
  }
}

int PosixSerialLibrary::Write(int port, const uint8_t* bytes, int count) {
  auto p = open_.Find(port);
  if (!p || bytes == nullptr || count <= 0) return 0;
  std::lock_guard<std::mutex> lock(p->mutex);
  const int fd = static_cast<int>(p->handle);
  using Steady = std::chrono::steady_clock;
  const auto deadline = Steady::now() + std::chrono::milliseconds(kWriteWaitMs);
  int done = 0;
  while (p->open && done < count) {
    const ssize_t n = write(fd, bytes + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Steady::now()).count();
    if (left <= 0) break;
    pollfd out{fd, POLLOUT, 0};
    if (poll(&out, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    if ((out.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) break;
  }
  return done;
}

int PosixSerialLibrary::Read(int port, uint8_t* buffer, int max) {
  auto p = open_.Find(port);
  if (!p || buffer == nullptr) return -1;
  if (max <= 0) return 0;
  std::lock_guard<std::mutex> lock(p->mutex);
  const int fd = static_cast<int>(p->handle);
  if (!p->open) return -1;
  for (;;) {
    const ssize_t n = read(fd, buffer, static_cast<size_t>(max));
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : -1;
  }
}

int PosixSerialLibrary::WaitReadable(int port, int ms, const StopFn& stop) {
  auto p = open_.Find(port);
  if (!p) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (;;) {
    if (stop && stop()) return 0;
    pollfd fds[2] = {{-1, POLLIN, 0}, {-1, POLLIN, 0}};
    {
      // The descriptors are read under the lock, so that a close meanwhile is seen; the wait
      // itself holds no lock, so that another thread may use the port (and wake the wait).
      std::lock_guard<std::mutex> lock(p->mutex);
      if (!p->open) return -1;
      fds[0].fd = static_cast<int>(p->handle);
      fds[1].fd = WakeOf(*p);  // -1 (no wake) is passed over by poll()
    }
    const int n = poll(fds, 2, MsUntil(deadline));
    if (n < 0 && errno != EINTR) return -1;
    if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
    if (n > 0 && (fds[0].revents & POLLIN) != 0) return 1;
    if (n > 0 && (fds[1].revents & POLLIN) != 0) {
      // Woken: the stop condition is looked at again. The wake is taken under the lock, so that
      // a descriptor closed meanwhile is never read.
      std::lock_guard<std::mutex> lock(p->mutex);
      if (!p->open) return -1;
      uint64_t count = 0;
      while (read(static_cast<int>(p->wake), &count, sizeof count) < 0 && errno == EINTR) {
      }
      continue;
    }
    if (n == 0 && MsUntil(deadline) == 0) return 0;
  }
}

void PosixSerialLibrary::Wake(int port) {
  auto p = open_.Find(port);
  if (!p) return;
  std::lock_guard<std::mutex> lock(p->mutex);
  if (p->open && WakeOf(*p) >= 0) Signal(p->wake);
}

std::intptr_t PosixSerialLibrary::Waitable(int port) const {
  auto p = open_.Find(port);
  if (!p) return -1;
  std::lock_guard<std::mutex> lock(p->mutex);
  return p->open ? p->handle : -1;
}

SerialLibrary::OpenFailure PosixSerialLibrary::LastOpenFailure(int port) const {
  return open_.LastFailure(port);
}
