/*
 * Fills a ModuleProfile from key-value lines. Each line's tokens go to ApplyLine, which finds the
 * key's index and stores its value, with a Head line giving a byte list. MissingProfileKeys checks
 * the same text for the four keys every request needs, and PowerValues expands the power range
 * into its list.
 */
#include "config/ModuleProfile.h"

#include <climits>

#include "config/KeyValue.h"

namespace cfg {

namespace {

// The enumerators are indices into kKeys and must stay in the same order.
enum Key { kSearch, kHead, kType, kWrite, kRead, kFreqStart, kPowerStart, kPowerStep, kPowerEnd };
const std::vector<std::string> kKeys = {"Search",    "Head",       "Type",      "Write",   "Read",
                                        "FreqStart", "PowerStart", "PowerStep", "PowerEnd"};

// Keeps the low eight bits: 257 becomes 1, and -1 becomes 255.
uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF); }

void ApplyLine(const std::vector<std::string>& tokens, ModuleProfile& p) {
  size_t key = 0;
  while (key < kKeys.size() && kKeys[key] != tokens[0]) ++key;
  if (key == kKeys.size()) return;
  if (key == kHead) {
    // Each Head line replaces the earlier list, and one with no numbers leaves it empty.
    p.headCount = 0;
    for (size_t i = 1; i < tokens.size() && i <= sizeof p.head; ++i) {
      p.head[p.headCount++] = LowByte(ToInt(tokens[i]));
    }
    return;
  }
  // A known key with no value stores 0 rather than leaving the field alone.
  const int32_t v = tokens.size() > 1 ? ToInt(tokens[1]) : 0;
  switch (key) {
    case kSearch: p.search = LowByte(v); break;
    case kType: p.typeCode = LowByte(v); break;
    case kWrite: p.writeCode = LowByte(v); break;
    case kRead: p.readCode = LowByte(v); break;
    case kFreqStart: p.freqStart = v; break;
    case kPowerStart: p.powerStart = v; break;
    case kPowerStep: p.powerStep = v; break;
    case kPowerEnd: p.powerEnd = v; break;
    default: break;
  }
}

}  // namespace

void ParseModuleProfile(std::string_view bytes, ModuleProfile& profile) {
  ForEachLine(bytes, [&](std::string_view line) {
    // The key and what a Head line can hold; further tokens are never cut out.
    const std::vector<std::string> tokens = SplitTokens(line, kSeparators, 1 + sizeof profile.head);
    if (!tokens.empty()) ApplyLine(tokens, profile);
  });
}

std::vector<std::string> MissingProfileKeys(std::string_view bytes) {
  std::vector<bool> given(kKeys.size(), false);
  ForEachLine(bytes, [&](std::string_view line) {
    const std::vector<std::string> tokens = SplitTokens(line, kSeparators, 2);
    for (size_t key = 0; key < kKeys.size() && !tokens.empty(); ++key) {
      if (tokens[0] != kKeys[key]) continue;
      // Assigned on every match, so a later line of the same key decides, and a repeat without a
      // value counts as missing.
      given[key] = tokens.size() > 1;
    }
  });
  std::vector<std::string> missing;
  for (const size_t key : {kHead, kType, kWrite, kRead})
    if (!given[key]) missing.push_back(kKeys[key]);
  return missing;
}

bool ReadModuleProfile(const std::string& path, ModuleProfile& profile) {
  std::string bytes;
  if (!ReadSmallFile(path, bytes)) return false;  // the caller's profile stays as it was
  ParseModuleProfile(bytes, profile);
  return true;
}

std::vector<int32_t> PowerValues(const ModuleProfile& p) {
  if (p.powerStep == 0) return {p.powerStart};
  // 64-bit arithmetic: the difference and the products may leave the 32-bit range.
  const int64_t n = (static_cast<int64_t>(p.powerEnd) - p.powerStart) / p.powerStep;
  std::vector<int32_t> values;
  for (int64_t i = 0; i <= n && i < kMaxPowerEntries; ++i) {
    const int64_t v = p.powerStart + i * static_cast<int64_t>(p.powerStep);
    if (v < INT32_MIN || v > INT32_MAX) break;
    values.push_back(static_cast<int32_t>(v));
  }
  return values;
}

}  // namespace cfg
