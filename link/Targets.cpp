/*
 * Turns the user's port values into targets before any exchange. Resolver takes each value in
 * turn: "all" expands to every listed port, a device path is taken directly, and a COMn name is
 * looked up in the system list. Each path goes through DeviceOf, so one device named twice is kept
 * once, while a name with no device becomes a target that carries its failure. The system list is
 * read at most once for each resolve. TargetPorts then numbers the targets from 1, so the serial
 * library finds target n as port n.
 */
#include "link/Targets.h"

#include <set>

#include "config/KeyValue.h"
#include "res/Texts.h"

namespace modlink {
namespace {

using text::Id;

class Resolver {
 public:
  Resolver(PortEnumerator& system, std::vector<Target>& out) : system_(system), out_(out) {}

  // What "all" could not take: the devices that the list left out.
  const std::vector<PortInfo>& leftOut() const { return leftOut_; }

  // "all" is matched first (in any case), then a path separator, then a port number; a value that
  // fits none of these refuses the whole run.
  bool Add(const std::string& value, std::string& error, TargetsRefused& why) {
    if (cfg::EqualsIgnoringCase(value, "all")) return AddAll(error, why);
    if (IsDevicePath(value)) {
      AddPath(value, value);
      return true;
    }
    const int number = PortNumberOf(value);
    if (number <= 0) {
      error = text::F(Id::CliBadPortName, {text::Quoted(value)});
      why = TargetsRefused::BadInput;
      return false;
    }
    PortInfo info;
    // The list is read only when a COMn name or "all" is given; values that are all paths never
    // read it.
    if (!List(error, why)) return false;
    if (!system_.FindPort(number, info) || info.path.empty()) {
      // The failure is keyed by the name PortNameOf gives, so "com3" and "COM3" that are both
      // missing make only one failed target.
      AddFailed(value, {SerialLibrary::OpenError::Missing, value}, PortNameOf(number));
      return true;
    }
    AddPath(value, info.path, info.target);
    return true;
  }

 private:
  // Lists the system's ports once.
  bool List(std::string& error, TargetsRefused& why) {
    if (listed_) return true;
    PortNames names;
    count_ = 0;
    // Only a return of 1 counts as a listing; any other value refuses the run as CannotList.
    if (system_.EnumSerialPorts(names, count_) != 1) {
      error = text::T(Id::CliCannotListPorts);
      why = TargetsRefused::CannotList;
      return false;
    }
    // Only the first count_ names are copied from the fixed array.
    names_.assign(names.begin(), names.begin() + count_);
    listed_ = true;
    return true;
  }

  bool AddAll(std::string& error, TargetsRefused& why) {
    if (!List(error, why)) return false;
    if (names_.empty()) {
      error = text::T(Id::CliNoPortFound);
      why = TargetsRefused::CannotList;
      return false;
    }
    for (const std::string& name : names_) {
      PortInfo info;
      const int number = PortNumberOf(name);
      // A port listed a moment ago that FindPort no longer finds is skipped, and it leaves no
      // failed target.
      if (!system_.FindPort(number, info) || info.path.empty()) continue;  // gone meanwhile
      AddPath(name, info.path, info.target);
    }
    // The left-out devices are taken only at the first "all".
    if (leftOut_.empty()) leftOut_ = system_.LeftOut();
    return true;
  }

  void AddPath(const std::string& name, const std::string& path, const std::string& identity = {}) {
    std::string device;
    SerialLibrary::OpenFailure failure;
    if (!DeviceOf(path, device, failure)) {
      AddFailed(name, failure);
    } else if (seen_.insert(device).second) {
      out_.push_back({name, device, {}, identity});
    }
  }

  // A port without a device, once for each name (key: its COMn in one case).
  void AddFailed(const std::string& name, const SerialLibrary::OpenFailure& failure,
                 const std::string& key = {}) {
    // A port without a device is added once for each key; it still takes a place in out and counts
    // against kMaxPorts.
    if (failed_.insert(key.empty() ? name : key).second) out_.push_back({name, "", failure, {}});
  }

  PortEnumerator& system_;
  std::vector<Target>& out_;
  bool listed_ = false;
  int count_ = 0;
  std::vector<std::string> names_;
  std::set<std::string> seen_;    // devices
  std::set<std::string> failed_;  // names without a device
  std::vector<PortInfo> leftOut_;
};

}  // namespace

bool ResolveTargets(const std::vector<std::string>& values, PortEnumerator& system,
                    std::vector<Target>& out, std::string& error, TargetsRefused& why,
                    std::vector<PortInfo>* leftOut) {
  out.clear();
  why = TargetsRefused::None;
  Resolver resolver(system, out);
  for (const std::string& value : values)
    if (!resolver.Add(value, error, why)) return false;
  if (leftOut != nullptr) *leftOut = resolver.leftOut();
  // The limit is checked after every value, with failed targets counted too, so the message covers
  // the run as a whole.
  if (out.size() > static_cast<size_t>(kMaxPorts)) {
    error = text::F(Id::CliTooManyPorts, {std::to_string(kMaxPorts)});
    why = TargetsRefused::BadInput;
    return false;
  }
  return true;
}

int TargetPorts::EnumSerialPorts(PortNames& names, int& count) {
  count = 0;
  // Target i (from 0) is named as port i + 1, and no more than kMaxPorts names are given.
  for (size_t i = 0; i < targets_.size() && count < kMaxPorts; ++i)
    names[count++] = PortNameOf(static_cast<int>(i) + 1);
  return 1;
}

bool TargetPorts::FindPort(int port, PortInfo& info) const {
  // Port numbers start at 1; 0 or a number past the last target finds nothing.
  if (port < 1 || static_cast<size_t>(port) > targets_.size()) return false;
  // info is reset first, so fields not set here hold their defaults rather than an earlier port's.
  info = PortInfo();
  info.path = targets_[port - 1].device;
  info.description = targets_[port - 1].name;
  info.target = targets_[port - 1].identity;
  return true;
}

}  // namespace modlink
