/*
 * Hands out the simulated units' serial numbers in order and says whether the current unit refuses
 * writes. Next uses the listed next serials first, then counts up the last serial.
 */
#include "Units.h"

#include <algorithm>

namespace sim {

std::string NextSerial(const std::string& serial) {
  size_t start = serial.size();
  while (start > 0 && serial[start - 1] >= '0' && serial[start - 1] <= '9') --start;
  if (start == serial.size()) return serial + "2";
  std::string next = serial;
  size_t i = next.size();
  // Digits are carried right to left: "SN19" turns its 9 into 0 and its 1 into 2, giving "SN20".
  while (i > start) {
    --i;
    if (next[i] != '9') {
      ++next[i];
      return next;
    }
    next[i] = '0';
  }
  next.insert(start, "1");  // every digit was 9: one more digit
  return next;
}

const Identity& Units::Next() {
  // Given the listed serials {"A7"}, the first call gives "A7" and the second gives "A8".
  current_.serialNumber = taken_ < options_.nextSerials.size() ? options_.nextSerials[taken_++]
                                                               : NextSerial(current_.serialNumber);
  return current_;
}

bool Units::Refuses() const {
  const auto& named = options_.refuseSerials;
  return options_.refuseWrites ||
         std::find(named.begin(), named.end(), current_.serialNumber) != named.end();
}

}  // namespace sim
