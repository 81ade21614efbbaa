#include "SimPty.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "link/SerialDevices.h"

namespace sim {

namespace {

std::string Why(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool SimPty::Create(std::string& error) {
  Close();
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    error = Why("posix_openpt");
    return false;
  }
  char name[PATH_MAX] = {};
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name, sizeof name) != 0) {
    error = Why("pseudo-terminal setup");
    Close();
    return false;
  }
  terminalPath_ = name;
  terminal_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (terminal_ < 0 || tcgetattr(terminal_, &t) != 0) {
    error = Why(name);
    Close();
    return false;
  }
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  tcsetattr(terminal_, TCSANOW, &t);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void SimPty::Close() {
  if (terminal_ >= 0) close(terminal_);
  if (master_ >= 0) close(master_);
  terminal_ = master_ = -1;
}

speed_t SimPty::LineSpeed() const {
  termios t{};
  if (master_ < 0 || tcgetattr(master_, &t) != 0) return B0;
  return cfgetospeed(&t);
}

bool PublishLink(const std::string& dir, const std::string& name, const std::string& target,
                 std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The folder is private from its first moment: made with mode 0700, never widened. Its
  // parents are made as usual.
  const fs::path parent = fs::path(dir).lexically_normal().parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec || (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)) {
    error = dir + ": " + (ec ? ec.message() : std::strerror(errno));
    return false;
  }
  // A folder that someone else made, or that others may write, is ignored by the port list.
  std::string why;
  if (!serialdev::IsPrivateFolder(dir, &why)) {
    error = dir + " " + why +
            ", so the port list ignores it: remove it, or publish elsewhere with --links-dir";
    return false;
  }
  // A new link under a private name, renamed over the old one, so the list never sees a gap.
  const fs::path link = fs::path(dir) / name;
  const fs::path fresh = fs::path(dir) / ("." + name + "." + std::to_string(getpid()));
  fs::remove(fresh, ec);
  fs::create_symlink(target, fresh, ec);
  if (!ec) fs::rename(fresh, link, ec);
  if (ec) {
    error = link.string() + ": " + ec.message();
    fs::remove(fresh, ec);
    return false;
  }
  return true;
}

}  // namespace sim
