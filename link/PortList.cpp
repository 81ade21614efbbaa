/*
 * Converts between port numbers and names of the form "COM<n>".
 */
#include "link/PortList.h"

#include "config/KeyValue.h"

namespace {
constexpr std::string_view kPrefix = "COM";
constexpr size_t kMaxDigits = 9;  // any larger number leaves int
}  // namespace

int PortNumberOf(std::string_view name) {
  // One to nine digits after the prefix: at most 999999999 fits an int, so n cannot overflow;
  // "COM12" gives 1, then 12.
  if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + kMaxDigits) return 0;
  if (!cfg::EqualsIgnoringCase(name.substr(0, kPrefix.size()), kPrefix)) return 0;
  int n = 0;
  for (char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string PortNameOf(int number) { return std::string(kPrefix) + std::to_string(number); }
