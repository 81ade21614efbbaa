#include "link/ReplyShape.h"

#include <algorithm>
#include <vector>

#include "link/Protocol.h"

namespace proto {
namespace {

using Prefix = std::vector<uint8_t>;

constexpr int kRecordBytes = 1 + kSettingCount;  // the tag and the eight settings

Prefix Header(const ModuleProfile& p) { return Prefix(p.head, p.head + p.headCount); }

uint8_t CodeOf(const ModuleProfile& p, Asked asked) {
  switch (asked) {
    case Asked::Identify: return p.typeCode;
    case Asked::Settings: return p.readCode;
    case Asked::Write: return p.writeCode;
  }
  return p.readCode;
}

// What may stand before the record of a settings or write reply: nothing, the header, or the
// echo of the header and the request's code. A settings request's code is the tag itself: its
// echo is the header and the record's own tag, so it adds no shape of its own.
std::vector<Prefix> RecordPrefixes(const ModuleProfile& p, Asked asked) {
  std::vector<Prefix> prefixes{Prefix{}, Header(p)};
  if (CodeOf(p, asked) != p.readCode) {
    Prefix echo = Header(p);
    echo.push_back(CodeOf(p, asked));
    prefixes.push_back(echo);
  }
  std::sort(prefixes.begin(), prefixes.end());
  prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
  return prefixes;
}

// True when the bytes agree with the shape "prefix, tag, eight bytes" as far as they go.
bool Agrees(const Prefix& prefix, uint8_t tag, const uint8_t* reply, int count) {
  const int n = std::min<int>(count, static_cast<int>(prefix.size()));
  if (!std::equal(prefix.begin(), prefix.begin() + n, reply)) return false;
  return count <= static_cast<int>(prefix.size()) || reply[prefix.size()] == tag;
}

bool StartsWithHeaderAnd(const ModuleProfile& p, uint8_t code, const uint8_t* reply, int count) {
  return count > p.headCount && std::equal(p.head, p.head + p.headCount, reply) &&
         reply[p.headCount] == code;
}

}  // namespace

bool WholeByShape(const ModuleProfile& profile, Asked asked, const uint8_t* reply, int count) {
  if (reply == nullptr || count <= 0) return false;
  if (asked == Asked::Identify) return IdentityComplete(count);
  bool matches = false;
  for (const Prefix& prefix : RecordPrefixes(profile, asked)) {
    const int length = static_cast<int>(prefix.size()) + kRecordBytes;
    if (length > count && Agrees(prefix, profile.readCode, reply, count)) return false;
    if (length == count && Agrees(prefix, profile.readCode, reply, count)) matches = true;
  }
  return matches;
}

bool StartsAsOtherAnswer(const ModuleProfile& profile, Asked asked, const uint8_t* reply,
                         int count) {
  if (reply == nullptr || profile.headCount == 0) return false;
  const uint8_t own = CodeOf(profile, asked);
  if (asked == Asked::Identify) {
    for (uint8_t other : {profile.readCode, profile.writeCode}) {
      if (other != own && StartsWithHeaderAnd(profile, other, reply, count)) return true;
    }
    return false;
  }
  // A settings record may follow the header directly: only the identity's echo is foreign.
  return profile.typeCode != own && profile.typeCode != profile.readCode &&
         StartsWithHeaderAnd(profile, profile.typeCode, reply, count);
}

int StaleBytes(const ModuleProfile& profile, Asked asked, const uint8_t* reply, int count) {
  if (!StartsAsOtherAnswer(profile, asked, reply, count)) return 0;
  if (asked != Asked::Identify) return count >= kIdReplySize ? kIdReplySize : 0;
  // A late settings or write answer: everything before the identity's echo. Its own length cannot
  // be told from its first bytes (a setting may equal the tag), so the echo marks its end.
  for (int i = 1; i + profile.headCount < count; ++i) {
    if (StartsWithHeaderAnd(profile, profile.typeCode, reply + i, count - i)) return i;
  }
  return 0;
}

}  // namespace proto
