// tesmar-linefloor: the time that a line and a module need for a set of exchanges, with nothing
// of the program in the way. It opens the device raw at the rate given (8 data bits, no parity,
// one stop bit), then for each exchange writes the request and reads until the reply's known
// number of bytes has come, waiting on the device. It prints the total in milliseconds; a reply
// that does not come whole within two seconds ends it with status 1. Given several devices
// (separated by commas), it works on all of them at once, on one thread, each device's next
// request going out the moment its reply is whole, and prints the time until the last is done.
//   tesmar-linefloor DEVICE[,DEVICE...] BAUD REQUEST_HEX:REPLY_BYTES ...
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

// One device's way through the exchanges.
struct Device {
  int fd = -1;
  size_t exchange = 0;  // the one under way
  size_t got = 0;       // bytes of its reply so far
  std::chrono::steady_clock::time_point sent;
};

bool Send(Device& d, const Exchange& e) {
  tcflush(d.fd, TCIOFLUSH);
  d.got = 0;
  d.sent = std::chrono::steady_clock::now();
  return write(d.fd, e.request.data(), e.request.size()) == static_cast<ssize_t>(e.request.size());
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  size_t from = 0;
  for (size_t comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1)
    items.push_back(list.substr(from, comma - from));
  items.push_back(list.substr(from));
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  if (!cfg::OpenMissingStandardStreams()) return 1;  // before the device is opened
  std::vector<Exchange> exchanges(argc > 3 ? argc - 3 : 0);
  const speed_t speed = argc > 3 ? SpeedOf(std::strtol(argv[2], nullptr, 10)) : B0;
  bool parsed = speed != B0;
  for (size_t i = 0; parsed && i < exchanges.size(); ++i) parsed = ParseExchange(argv[3 + i], exchanges[i]);
  if (!parsed) {
    std::fprintf(stderr, "usage: tesmar-linefloor DEVICE[,DEVICE...] BAUD REQUEST_HEX:REPLY_BYTES ...\n");
    return 2;
  }
  std::vector<Device> devices;
  for (const std::string& path : Split(argv[1])) {
    Device d;
    d.fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (d.fd < 0 || tcgetattr(d.fd, &t) != 0) {
      std::perror(path.c_str());
      return 1;
    }
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(d.fd, TCSANOW, &t);
    devices.push_back(d);
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<pollfd> polled(devices.size());
  size_t done = 0;
  for (size_t i = 0; i < devices.size(); ++i) {
    if (!Send(devices[i], exchanges[0])) {
      std::perror("write");
      return 1;
    }
    polled[i] = {devices[i].fd, POLLIN, 0};
  }
  while (done < devices.size()) {
    if (poll(polled.data(), polled.size(), kReplyLimitMs) <= 0) {
      std::fprintf(stderr, "tesmar-linefloor: a reply did not come whole\n");
      return 1;
    }
    for (size_t i = 0; i < devices.size(); ++i) {
      if ((polled[i].revents & POLLIN) == 0) continue;
      Device& d = devices[i];
      unsigned char buffer[256];
      const ssize_t n = read(d.fd, buffer, sizeof buffer);
      if (n > 0) d.got += static_cast<size_t>(n);
      if (d.got < exchanges[d.exchange].replyBytes) continue;
      if (++d.exchange == exchanges.size()) {
        polled[i].fd = -1;  // done: poll passes it over
        ++done;
      } else if (!Send(d, exchanges[d.exchange])) {
        std::perror("write");
        return 1;
      }
    }
  }
  std::printf("%.3f\n", Ms(std::chrono::steady_clock::now() - start));
  for (const Device& d : devices) close(d.fd);
  return 0;
}
