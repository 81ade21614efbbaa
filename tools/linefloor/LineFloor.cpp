// tesmar-linefloor: the time that a line and a module need for a set of exchanges, with nothing
// of the program in the way. It opens the device raw at the rate given (8 data bits, no parity,
// one stop bit), then for each exchange writes the request and reads until the reply's known
// number of bytes has come, waiting on the device. It prints the total in milliseconds; a reply
// that does not come whole within two seconds ends it with status 1.
//   tesmar-linefloor DEVICE BAUD REQUEST_HEX:REPLY_BYTES ...
//   tesmar-linefloor /dev/pts/5 9600 aa5501:48 aa5503:11
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/StandardStreams.h"

namespace {

constexpr int kReplyLimitMs = 2000;

struct Exchange {
  std::vector<unsigned char> request;
  size_t replyBytes = 0;
};

bool ParseExchange(const std::string& text, Exchange& out) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon % 2 != 0) return false;
  for (size_t i = 0; i < colon; i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const long byte = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0') return false;
    out.request.push_back(static_cast<unsigned char>(byte));
  }
  out.replyBytes = std::strtoul(text.c_str() + colon + 1, nullptr, 10);
  return out.replyBytes > 0;
}

speed_t SpeedOf(long baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    default: return B0;
  }
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (!cfg::OpenMissingStandardStreams()) return 1;  // before the device is opened
  std::vector<Exchange> exchanges(argc > 3 ? argc - 3 : 0);
  const speed_t speed = argc > 3 ? SpeedOf(std::strtol(argv[2], nullptr, 10)) : B0;
  bool parsed = speed != B0;
  for (size_t i = 0; parsed && i < exchanges.size(); ++i) parsed = ParseExchange(argv[3 + i], exchanges[i]);
  if (!parsed) {
    std::fprintf(stderr, "usage: tesmar-linefloor DEVICE BAUD REQUEST_HEX:REPLY_BYTES ...\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  tcsetattr(fd, TCSANOW, &t);

  const auto start = std::chrono::steady_clock::now();
  for (const Exchange& e : exchanges) {
    tcflush(fd, TCIOFLUSH);
    if (write(fd, e.request.data(), e.request.size()) != static_cast<ssize_t>(e.request.size())) {
      std::perror("write");
      return 1;
    }
    const auto sent = std::chrono::steady_clock::now();
    size_t got = 0;
    unsigned char buffer[256];
    while (got < e.replyBytes) {
      const double left = kReplyLimitMs - Ms(std::chrono::steady_clock::now() - sent);
      pollfd in{fd, POLLIN, 0};
      if (left <= 0 || poll(&in, 1, static_cast<int>(left) + 1) <= 0) {
        std::fprintf(stderr, "tesmar-linefloor: %zu of %zu bytes came\n", got, e.replyBytes);
        return 1;
      }
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) got += static_cast<size_t>(n);
    }
  }
  std::printf("%.3f\n", Ms(std::chrono::steady_clock::now() - start));
  close(fd);
  return 0;
}
