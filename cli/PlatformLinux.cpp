#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "cli/Platform.h"
#include "config/TextFile.h"
#include "res/Texts.h"

namespace cli::platform {
namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> wakeFd{-1};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

void OnSignal(int) {
  interrupted = true;
  const int fd = wakeFd.load();
  if (fd < 0) return;
  const int saved = errno;
  const uint64_t one = 1;
  (void)!write(fd, &one, sizeof one);
  errno = saved;
}

// Writes bytes whole to fd, a file, a pipe or a terminal, blocking or not, never blocked in the
// write itself: the descriptor is waited on before each write, and a blocking one is given at
// most PIPE_BUF bytes at once, which a pipe with room takes without waiting. A reader that takes
// nothing for OutputFile::kStallSeconds ends the write with a reason; with a wake descriptor,
// only once *limited holds (the wait for the reader has no end before, but the wake descriptor
// turning readable ends it).
bool WriteWithin(int fd, std::string_view bytes, std::string& reason, int wake = -1,
                 const std::atomic<bool>* limited = nullptr) {
  const int flags = fcntl(fd, F_GETFL);
  const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  while (!bytes.empty()) {
    const bool endless = wake >= 0 && limited != nullptr && !limited->load();
    pollfd p[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
    const int ready = poll(p, endless ? 2 : 1, endless ? -1 : OutputFile::kStallSeconds * 1000);
    if (ready > 0 && endless && p[0].revents == 0) continue;  // woken: limited from now on
    if (ready == 0) {
      reason = text::F(text::Id::CliReaderStalled, {std::to_string(OutputFile::kStallSeconds)});
      return false;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      reason = cfg::SystemReason(errno);
      return false;
    }
    const size_t size = blocking ? std::min<size_t>(bytes.size(), PIPE_BUF) : bytes.size();
    const ssize_t n = write(fd, bytes.data(), size);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    const int err = n < 0 ? errno : EIO;
    if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;  // a FIFO's reader is slow
    reason = cfg::SystemReason(err);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void SetUpConsole() {}

void AllowReplacing(const std::string&) {}

OutputFile::~OutputFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool OutputFile::Open(const std::string& path, std::string& reason) {
  // Not blocking: the opening of a FIFO would otherwise wait for a reader, for ever.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = errno == ENXIO ? text::T(text::Id::CliNoReader) : cfg::SystemReason(errno);
    return false;
  }
  handle_ = fd;
  return true;
}

bool OutputFile::Write(std::string_view bytes, std::string& reason) {
  return WriteWithin(static_cast<int>(handle_), bytes, reason);
}

StdoutWriter::StdoutWriter() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StdoutWriter::~StdoutWriter() {
  if (wake_ >= 0) close(static_cast<int>(wake_));
}

bool StdoutWriter::Write(std::string_view bytes, std::string& reason) {
  return WriteWithin(STDOUT_FILENO, bytes, reason, static_cast<int>(wake_), &finishing_);
}

void StdoutWriter::Finishing() {
  finishing_ = true;
  const uint64_t one = 1;
  if (wake_ >= 0 && write(static_cast<int>(wake_), &one, sizeof one) < 0) {
    // the wait ends at its time limit all the same
  }
}

bool OutputFile::Close(std::string& reason) {
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (fd >= 0 && close(fd) != 0) {
    reason = cfg::SystemReason(errno);
    return false;
  }
  return true;
}

bool CloseStdout(std::string& reason) {
  // The descriptor is closed, not the stream: the C++ streams flush it once more at the exit.
  if (std::fflush(stdout) != 0 || close(STDOUT_FILENO) != 0) {
    reason = cfg::SystemReason(errno);
    return false;
  }
  return true;
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void CatchInterrupts() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);
}

bool Interrupted() { return interrupted; }

void WakeOnInterrupt(int fd) { wakeFd = fd; }

// The thread sanitizer's runtime refuses threads (EINVAL) once the default stack is made this
// small: under it the system's default stays.
#if defined(__SANITIZE_THREAD__)
#define TESMAR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESMAR_THREAD_SANITIZER 1
#endif
#endif

void UseSmallThreadStacks() {
#ifndef TESMAR_THREAD_SANITIZER
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  if (pthread_attr_setstacksize(&attr, kThreadStackBytes) == 0) pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
#endif
}

}  // namespace cli::platform
