/*
 * Prints the ports there are, then what changes, until interrupted. The first listing is printed
 * as present events, then after each change the port watch reports, the ports are listed again and
 * the new listing is compared with the last one shown, giving removed events before added ones.
 * The watch is made before the first listing. The last listing and the set of left-out devices
 * carry state from one pass to the next, and a failed write ends everything with kNotWritten.
 */
#include "cli/Watch.h"

#include <algorithm>
#include <set>

#include "cli/Command.h"
#include "link/Json.h"
#include "cli/Report.h"

namespace cli {
namespace {

using text::Id;

// An entry is made for every enumerated name, whether or not FindPort finds it. A failed
// enumeration leaves out as it was.
bool List(PortEnumerator& ports, Listing& out) {
  PortNames names;
  int count = 0;
  if (ports.EnumSerialPorts(names, count) != 1) return false;
  out.clear();
  for (int i = 0; i < count; ++i) ports.FindPort(PortNumberOf(names[i]), out[names[i]]);
  return true;
}

// The events of one kind in the order of the ports' numbers.
void AddSorted(std::vector<PortEvent>& events, std::vector<PortEvent> more) {
  // Sorting by port number rather than by name puts COM9 before COM10, where text order would not.
  std::sort(more.begin(), more.end(), [](const PortEvent& a, const PortEvent& b) {
    return PortNumberOf(a.port) < PortNumberOf(b.port);
  });
  events.insert(events.end(), more.begin(), more.end());
}

const char* EventName(PortEvent::Kind kind) {
  switch (kind) {
    case PortEvent::Kind::Present: return "present";
    case PortEvent::Kind::Added: return "added";
    case PortEvent::Kind::Removed: return "removed";
  }
  return "";
}

}  // namespace

std::vector<PortEvent> PortEvents(const Listing& before, const Listing& after) {
  std::vector<PortEvent> gone, came;
  for (const auto& [port, info] : before) {
    const auto now = after.find(port);
    // A name whose path or target changed counts as both removed, with its old info, and added,
    // with its new info.
    if (now == after.end() || now->second.path != info.path || now->second.target != info.target)
      gone.push_back({PortEvent::Kind::Removed, port, info});
  }
  for (const auto& [port, info] : after) {
    const auto was = before.find(port);
    if (was == before.end() || was->second.path != info.path || was->second.target != info.target)
      came.push_back({PortEvent::Kind::Added, port, info});
  }
  std::vector<PortEvent> events;
  AddSorted(events, std::move(gone));
  AddSorted(events, std::move(came));
  return events;
}

std::string PortEventJson(const PortEvent& event) {
  // The listed port's object, with the event before its fields.
  return "{\"event\":\"" + std::string(EventName(event.kind)) + "\"," +
         PortJson(event.port, event.info).substr(1);
}

std::string PortEventLine(const PortEvent& event) {
  const char* sign = event.kind == PortEvent::Kind::Added     ? "+ "
                     : event.kind == PortEvent::Kind::Removed ? "- "
                                                              : "  ";
  return sign + PortLines({{event.port, event.info}}).front();
}

int WatchPorts(const System& s, bool json, const std::function<bool(const std::string&)>& emit,
               const std::function<void(const std::string&)>& say, std::string& error) {
  // The watch first, so that nothing that happens after the first listing is missed.
  std::unique_ptr<PortWatch> watch = s.makePortWatch ? s.makePortWatch() : nullptr;
  if (!watch || !watch->ok()) {
    // With no watch at all there is no reason to give, so "-" stands in the message.
    error = text::F(Id::CliCannotWatchPorts, {watch ? watch->why() : std::string("-")});
    return kPortFailed;
  }
  Listing listed;
  if (!List(*s.ports, listed)) {
    error = text::T(Id::CliCannotListPorts);
    return kPortFailed;
  }
  const auto print = [&](const PortEvent& e) { return emit(json ? PortEventJson(e) : PortEventLine(e)); };
  std::vector<PortEvent> present;
  for (const auto& [port, info] : listed) present.push_back({PortEvent::Kind::Present, port, info});
  std::vector<PortEvent> sorted;
  AddSorted(sorted, std::move(present));
  for (const PortEvent& e : sorted)
    if (!print(e)) return kNotWritten;
  // A device beyond the list's room is named as ports names it, once while it stays left out.
  std::set<std::string> leftOut;
  // The set is replaced with the current left-out paths, so a device that is listed again and
  // later left out once more is warned about again.
  const auto tellLeftOut = [&] {
    std::set<std::string> now;
    for (const PortInfo& info : s.ports->LeftOut()) {
      now.insert(info.path);
      if (leftOut.count(info.path) != 0) continue;
      say(LeftOutWarning(info));
      if (json && !emit(LeftOutPortJson(info))) return false;
    }
    leftOut = std::move(now);
    return true;
  };
  if (!tellLeftOut()) return kNotWritten;
  while (!(s.interrupted && s.interrupted())) {
    // A timed-out wait or an empty change set goes straight back to checking the interrupt, so it
    // is looked at at least every kInterruptCheckMs.
    if (!watch->Wait(kInterruptCheckMs) || watch->TakeChanges().empty()) continue;
    Listing now;
    if (!List(*s.ports, now)) continue;  // read again at the next change
    for (const PortEvent& e : PortEvents(listed, now))
      if (!print(e)) return kNotWritten;
    // The new listing becomes the base only after all its events were printed.
    listed = std::move(now);
    if (!tellLeftOut()) return kNotWritten;
  }
  return kOk;
}

}  // namespace cli
