// tesmar-ptypeer LINK [SECONDS]: the far side of a serial line, for the tests of the Windows
// serial library under Wine. It makes a pseudo-terminal, points LINK at its terminal (a link in
// a Wine prefix's dosdevices folder, such as dosdevices/com9, makes it COM9 there), and
// answers what comes over the line:
//   "?"  one line "<baud> <stop bits> <odd> <parity enabled> <data bits>\n": the line as the
//        terminal's settings stand after the program on the other side set them;
//   any other byte comes back as it is.
// It also ends on SIGINT or SIGTERM, and by itself after SECONDS (300 unless given), so that a
// failed test never leaves it behind.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/StandardStreams.h"
#include "tools/simmodule/SimPty.h"

namespace {

volatile std::sig_atomic_t stop = 0;

void OnSignal(int) { stop = 1; }

int BaudOf(speed_t speed) {
  const struct {
    speed_t speed;
    int baud;
  } rates[] = {{B1200, 1200}, {B2400, 2400},   {B4800, 4800},
               {B9600, 9600}, {B19200, 19200}, {B38400, 38400}};
  for (const auto& r : rates)
    if (r.speed == speed) return r.baud;
  return 0;
}

int DataBitsOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

// The line as the master side sees the terminal's settings.
std::string LineReport(int master) {
  termios t{};
  if (tcgetattr(master, &t) != 0) return "0 0 0 0 0\n";
  return std::to_string(BaudOf(cfgetospeed(&t))) + " " + ((t.c_cflag & CSTOPB) ? "2" : "1") + " " +
         ((t.c_cflag & PARODD) ? "1" : "0") + " " + ((t.c_cflag & PARENB) ? "1" : "0") + " " +
         std::to_string(DataBitsOf(t.c_cflag)) + "\n";
}

void Send(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      pollfd out{fd, POLLOUT, 0};
      if (poll(&out, 1, 100) < 0) return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!cfg::OpenMissingStandardStreams()) return 1;  // before the pseudo-terminal is made
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tesmar-ptypeer LINK [SECONDS]\n");
    return 2;
  }
  const std::string link = argv[1];
  const int lifetime = argc == 3 ? std::atoi(argv[2]) : 300;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  sim::SimPty pty;
  std::string error;
  if (!pty.Create(error)) {
    std::fprintf(stderr, "tesmar-ptypeer: %s\n", error.c_str());
    return 1;
  }
  unlink(link.c_str());
  if (symlink(pty.terminalPath().c_str(), link.c_str()) != 0) {
    std::perror(link.c_str());
    return 1;
  }

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
  while (stop == 0 && std::chrono::steady_clock::now() < end) {
    pollfd in{pty.master(), POLLIN, 0};
    if (poll(&in, 1, 100) <= 0 || (in.revents & POLLIN) == 0) continue;
    char buffer[256];
    const ssize_t n = read(pty.master(), buffer, sizeof buffer);
    std::string echo;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '?') {
        Send(pty.master(), echo + LineReport(pty.master()));
        echo.clear();
      } else {
        echo += buffer[i];
      }
    }
    Send(pty.master(), echo);
  }
  pty.Close();
  unlink(link.c_str());
  return 0;
}
