#pragma once
// --trace: every frame sent and received and every line setting, from all ports, one line each:
//   <ms since the start, 3 decimals>  <port>  <line>  > <hex>   (sent)
//                                                     < <hex>   (received)
//                                                     = line    (the line was set)
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>

#include "link/ModuleLink.h"

namespace cli {

class TraceLog {
 public:
  // out must outlive the log. The time stamps count from now.
  explicit TraceLog(std::ostream& out);
  // The trace of one port, for the module library's options. Safe to use from several threads.
  modlink::Trace For(const std::string& port);

 private:
  void Write(const std::string& port, const modlink::TraceEvent& event);

  std::ostream& out_;
  std::mutex mutex_;
  const std::chrono::steady_clock::time_point start_;
};

}  // namespace cli
