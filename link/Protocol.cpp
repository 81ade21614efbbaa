/*
 * Builds the module's requests and takes its replies apart. Every request is the profile's header
 * followed by one code byte, and a write request also carries the eight-byte record. An identity
 * reply is copied into a fixed 48-byte store and cut into its text fields. A settings reply is
 * scanned for tag bytes, each followed by a record.
 */
#include "link/Protocol.h"

#include <algorithm>
#include <cstring>

namespace proto {
namespace {

// Fields of the identity reply: offset and length.
struct TextField {
  int offset, length;
};
constexpr TextField kModelField{11, 15};
constexpr TextField kVersionField{26, 5};
constexpr TextField kSerialNoField{31, 15};

std::string FieldText(const std::array<uint8_t, kIdReplySize>& stored, TextField f) {
  const char* start = reinterpret_cast<const char*>(stored.data()) + f.offset;
  // A field ends at its first zero byte, or else runs its full length: model bytes "E32\0…" give
  // "E32".
  const void* zero = std::memchr(start, 0, f.length);
  const size_t n = zero ? static_cast<const char*>(zero) - start : static_cast<size_t>(f.length);
  return std::string(start, n);
}

Bytes Request(const ModuleProfile& profile, uint8_t code) {
  Bytes bytes(profile.head, profile.head + profile.headCount);
  bytes.push_back(code);
  return bytes;
}

// The tag byte is skipped, and the eight bytes after it become the record.
Record RecordAt(const uint8_t* tag) {
  Record r;
  std::copy_n(tag + 1, kSettingCount, r.begin());
  return r;
}

}  // namespace

Bytes BuildIdentifyRequest(const ModuleProfile& profile) {
  return Request(profile, profile.typeCode);
}
Bytes BuildSettingsRequest(const ModuleProfile& profile) {
  return Request(profile, profile.readCode);
}

Identity DecodeIdentity(const uint8_t* reply, int count) {
  Identity id;
  if (reply != nullptr && count > 0) {
    // At most 48 bytes are copied, and the rest stays zero, so a short reply leaves its later
    // fields empty.
    std::memcpy(id.stored.data(), reply, count < kIdReplySize ? count : kIdReplySize);
  }
  id.model = FieldText(id.stored, kModelField);
  id.version = FieldText(id.stored, kVersionField);
  id.serialNo = FieldText(id.stored, kSerialNoField);
  return id;
}

Bytes BuildWriteRequest(const ModuleProfile& profile, const Record& values) {
  // With 255 bytes in the buffer, the header may be at most 246 bytes long.
  if (profile.headCount + 1 + kSettingCount > kWriteBufferSize) return {};
  Bytes bytes = Request(profile, profile.writeCode);
  bytes.insert(bytes.end(), values.begin(), values.end());
  return bytes;
}

std::vector<Record> DecodeSettings(const ModuleProfile& profile, const uint8_t* reply, int count) {
  std::vector<Record> found;
  // The bound keeps the tag and its eight bytes inside the reply: for a count of 9, only i = 0 is
  // tried.
  for (int i = 0; reply != nullptr && i < count - kSettingCount; ++i) {
    if (reply[i] == profile.readCode) found.push_back(RecordAt(reply + i));
  }
  return found;
}

bool FindSettings(const ModuleProfile& profile, const uint8_t* reply, int count, Record& out) {
  // The scan starts at the last tag position where a full record still fits and walks backwards,
  // so the first match found is the last tag.
  for (int i = count - kSettingCount - 1; reply != nullptr && i >= 0; --i) {
    if (reply[i] != profile.readCode) continue;
    out = RecordAt(reply + i);
    return true;
  }
  return false;
}

bool InTables(const Record& record) {
  // The address, frequency and channel bytes are not checked here.
  return record[kRatePos] < kRateCodes && record[kParityPos] < kParityCodes &&
         record[kAirRatePos] < kRateCodes && record[kPowerPos] < kPowerCodes;
}

}  // namespace proto
