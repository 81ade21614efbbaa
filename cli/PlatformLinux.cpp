#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "cli/Platform.h"
#include "config/TextFile.h"
#include "link/OpenError.h"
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

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void SetUpConsole() {}

bool IsDevicePath(const std::string& value) { return value.find('/') != std::string::npos; }

bool DeviceOf(const std::string& path, std::string& device, SerialLibrary::OpenFailure& failure) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec) {
    const SerialLibrary::OpenError error = serialerr::FromErrno(ec.value());
    const SerialLibrary::Access access = error == SerialLibrary::OpenError::Permission
                                             ? serialerr::AccessOf(path)
                                             : SerialLibrary::Access{};
    failure = {error, path, access, ec.message()};
    return false;
  }
  device = canonical.string();
  return true;
}

FileKind KindOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return FileKind::None;  // the write tells what is wrong
  if (S_ISLNK(st.st_mode)) return FileKind::Link;
  if (S_ISDIR(st.st_mode)) return FileKind::Folder;
  if (!S_ISREG(st.st_mode)) return FileKind::Other;
  // No write permission for anyone, or none for this user: root, who may write it all the same,
  // is stopped by the first, as the file's owner meant (a file of /proc is such a one).
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return FileKind::ReadOnly;
  if (access(path.c_str(), W_OK) != 0 && errno == EACCES) return FileKind::ReadOnly;
  return FileKind::Regular;
}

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
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    const int err = n < 0 ? errno : EIO;
    if (err == EINTR) continue;
    if (err != EAGAIN && err != EWOULDBLOCK) {
      reason = cfg::SystemReason(err);
      return false;
    }
    // A FIFO's reader has not taken what was written yet.
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, kStallSeconds * 1000);
    if (ready == 0) {
      reason = text::F(text::Id::CliReaderStalled, {std::to_string(kStallSeconds)});
      return false;
    }
    if (ready < 0 && errno != EINTR) {
      reason = cfg::SystemReason(errno);
      return false;
    }
  }
  return true;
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

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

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
