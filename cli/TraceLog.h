#pragma once
// --trace: every frame sent and received and every line setting, from all ports, one line each:
//   <ms since the start, 3 decimals>  <port>  <line>  > <hex>   (sent)
//                                                     < <hex>   (received)
//                                                     = line    (the line was set)
// The lines are written by a queue of their own (QueuedWriter): a reader of the trace that stops
// taking them never holds up the ports.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cli/QueuedWriter.h"
#include "link/ModuleLink.h"

namespace cli {

class TraceLog {
 public:
  // Writes a text whole; false with the system's reason when it could not. Called on the queue's
  // thread.
  using Writer = QueuedWriter::Writer;

  // The time stamps count from now. roomBytes: how much may wait for the reader.
  explicit TraceLog(Writer write, size_t roomBytes = QueuedWriter::kRoomBytes);
  // The trace of one port, for the module library's options. Safe to use from several threads.
  modlink::Trace For(const std::string& port);
  // Empty while every line was written or waits to be; else the reason why the trace ended (a
  // write that failed, or more waiting than the queue's room), after which nothing more is
  // written.
  std::string failure();
  // Writes what waits, and ends the trace: empty when it was written whole, else why not.
  std::string Finish();

 private:
  void Write(const std::string& port, const modlink::TraceEvent& event);

  QueuedWriter queue_;
  const std::chrono::steady_clock::time_point start_;
};

}  // namespace cli
