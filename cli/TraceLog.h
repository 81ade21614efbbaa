#pragma once
// --trace: every frame sent and received and every line setting, from all ports, one line each:
//   <ms since the start, 3 decimals>  <port>  <line>  > <hex>   (sent)
//                                                     < <hex>   (received)
//                                                     = line    (the line was set)
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "link/ModuleLink.h"

namespace cli {

class TraceLog {
 public:
  // Writes a text whole; false with the system's reason when it could not.
  using Writer = std::function<bool(std::string_view text, std::string& reason)>;

  // The time stamps count from now.
  explicit TraceLog(Writer write);
  // The trace of one port, for the module library's options. Safe to use from several threads.
  modlink::Trace For(const std::string& port);
  // Empty while every line was written; else the reason of the first write that failed, after
  // which nothing more is written.
  std::string failure();

 private:
  void Write(const std::string& port, const modlink::TraceEvent& event);

  Writer write_;
  std::mutex mutex_;
  std::string failure_;
  const std::chrono::steady_clock::time_point start_;
};

}  // namespace cli
