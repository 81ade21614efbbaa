#include "link/Exchange.h"

namespace exch {

int ReadReply(SerialLibrary& serial, int port, Reply& reply) {
  const int n = serial.Read(port, reply.bytes, kReadMax);
  reply.count = n <= 0 ? 0 : (n > kReadMax ? kReadMax : n);
  return reply.count;
}

int Run(SerialLibrary& serial, Clock& clock, int port, const std::vector<uint8_t>& request,
        int firstWaitMs, Reply& reply, const Clock::StopFn& stop) {
  reply.count = 0;
  const int count = static_cast<int>(request.size());
  const int waits[] = {firstWaitMs, kRetryWaitMs};
  for (int waitMs : waits) {
    serial.Flush(port, flushsel::kBoth);
    serial.Write(port, request.data(), count);
    if (!clock.WaitMs(waitMs, stop)) return 0;
    if (ReadReply(serial, port, reply) > 0) return reply.count;
  }
  return 0;
}

}  // namespace exch
