/*
 * Formats each traced frame or line setting as one text line, stamped with the milliseconds since
 * construction, and hands it to the queue; For binds a port name into a callback, so every port
 * writes through the one Write and the one queue.
 */
#include "cli/TraceLog.h"

#include <cstdio>

namespace cli {

TraceLog::TraceLog(Writer write, size_t roomBytes)
    : queue_(std::move(write), roomBytes), start_(std::chrono::steady_clock::now()) {}

std::string TraceLog::failure() { return queue_.failure(); }

std::string TraceLog::Finish() { return queue_.Finish(); }

modlink::Trace TraceLog::For(const std::string& port) {
  return [this, port](const modlink::TraceEvent& event) { Write(port, event); };
}

void TraceLog::Write(const std::string& port, const modlink::TraceEvent& event) {
  using Kind = modlink::TraceEvent::Kind;
  // The steady clock keeps the stamps rising even if the wall clock is set back during a run.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%10.3f", ms);
  std::string line = std::string(stamp) + "  " + port + "  " + modlink::LineText(event.line) + "  ";
  // Received frames get "<" and sent frames ">"; any other kind is written as a line setting.
  line += event.kind == Kind::Sent ? ">" : event.kind == Kind::Received ? "<" : "= line";
  char hex[4];
  for (int i = 0; i < event.count; ++i) {
    std::snprintf(hex, sizeof hex, " %02x", event.bytes[i]);
    line += hex;
  }
  line += '\n';
  queue_.Put(std::move(line));
}

}  // namespace cli
