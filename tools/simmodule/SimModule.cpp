/*
 * Turns line bytes into answers: Receive appends them to pending_, and TakeOne repeatedly takes
 * one request off the front, dropping single bytes until the profile's header lines up, then
 * builds an identity or settings reply. Writes change settings_ through ApplyWrite, or, with
 * echoWrites_, are answered with the sent values while the settings stay. repliesToWrites_ is
 * rebuilt on each Receive, so it pairs with that call's replies.
 */
#include "SimModule.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// Copies at most length bytes: a shorter text leaves the rest of the field zero, a longer one is
// cut.
void PutText(std::vector<uint8_t>& reply, size_t offset, size_t length, const std::string& text) {
  std::memcpy(reply.data() + offset, text.data(), std::min(length, text.size()));
}

}  // namespace

SimModule::SimModule(const ModuleProfile& profile, const Identity& identity,
                     const Settings& settings)
    : profile_(profile), identity_(identity), settings_(settings) {}

std::vector<uint8_t> SimModule::Header() const {
  return std::vector<uint8_t>(profile_.head, profile_.head + profile_.headCount);
}

std::vector<uint8_t> SimModule::IdentityReply() const {
  std::vector<uint8_t> reply(kIdentityLength, 0);
  std::vector<uint8_t> echo = Header();
  echo.push_back(profile_.typeCode);
  // The echo is capped at kEchoLength, so a long header cannot run into the model field at offset
  // 11.
  std::copy_n(echo.begin(), std::min(echo.size(), kEchoLength), reply.begin());
  PutText(reply, kModelOffset, kModelLength, identity_.model);
  PutText(reply, kVersionOffset, kVersionLength, identity_.version);
  PutText(reply, kSerialOffset, kSerialLength, identity_.serialNumber);
  return reply;
}

std::vector<uint8_t> SimModule::SettingsReply() const {
  std::vector<uint8_t> reply = echo_ ? Header() : std::vector<uint8_t>();
  reply.push_back(profile_.readCode);
  reply.insert(reply.end(), settings_.begin(), settings_.end());
  return reply;
}

std::vector<uint8_t> SimModule::Noise(size_t count, bool anyByte) {
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) {
    noiseState_ = noiseState_ * 1103515245u + 12345u;  // any fixed sequence serves
    const auto b = static_cast<uint8_t>(noiseState_ >> 16);
    // Without anyByte a byte equal to the settings tag is skipped and another drawn, so exactly
    // count bytes still come back.
    if (anyByte || b != profile_.readCode) bytes.push_back(b);
  }
  return bytes;
}

void SimModule::ApplyWrite(const uint8_t* values) {
  ++writes_;
  if (refuseWrites_) return;
  Settings next;
  std::copy_n(values, next.size(), next.begin());
  // A rate byte of 7 is past kRateCount (6), so the old rate index stays while the other bytes are
  // taken.
  if (next[kRate] >= kRateCount) next[kRate] = settings_[kRate];
  if (next[kParity] >= kParityCount) next[kParity] = settings_[kParity];
  settings_ = next;
}

std::vector<std::vector<uint8_t>> SimModule::Receive(const uint8_t* bytes, size_t count) {
  pending_.insert(pending_.end(), bytes, bytes + count);
  repliesToWrites_.clear();
  std::vector<std::vector<uint8_t>> replies;
  while (!pending_.empty() && TakeOne(replies)) {
  }
  return replies;
}

bool SimModule::TakeOne(std::vector<std::vector<uint8_t>>& replies) {
  const size_t head = profile_.headCount;
  // A header still arriving is compared only as far as it goes, so a request split across reads
  // waits instead of being dropped.
  const size_t have = std::min(pending_.size(), head);
  if (!std::equal(pending_.begin(), pending_.begin() + have, profile_.head)) {
    pending_.erase(pending_.begin());
    return true;
  }
  if (pending_.size() <= head) return false;

  const uint8_t code = pending_[head];
  size_t length = head + 1;
  if (code == profile_.typeCode) {
    replies.push_back(IdentityReply());
  } else if (code == profile_.readCode) {
    replies.push_back(SettingsReply());
  } else if (code == profile_.writeCode) {
    length += settings_.size();
    // A write is answered only once all eight setting bytes are there, making the request head+1+8
    // bytes long.
    if (pending_.size() < length) return false;
    ++writesHeard_;
    if (echoWrites_) {
      const Settings kept = settings_;
      // The sent values are put in only to build the reply, then restored; ApplyWrite is not
      // called, so writes_ stays as it was.
      std::copy_n(pending_.data() + head + 1, settings_.size(), settings_.begin());
      replies.push_back(SettingsReply());
      settings_ = kept;
    } else {
      ApplyWrite(pending_.data() + head + 1);
      replies.push_back(SettingsReply());
    }

  } else {
    pending_.erase(pending_.begin());
    return true;
  }
  repliesToWrites_.push_back(code == profile_.writeCode && code != profile_.typeCode &&
                    code != profile_.readCode);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
  return true;
}

}  // namespace sim
