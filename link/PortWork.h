#pragma once
// What was done on one port: the port and its module's identity and settings before, asked and
// after; and the write of a set of changes with its read-back, which tesmar-cli's write and the
// station share.
#include <cstdint>
#include <optional>
#include <string>

#include "link/ModuleLink.h"
#include "link/Protocol.h"
#include "link/SerialLibrary.h"
#include "link/Settings.h"
#include "link/Targets.h"
#include "link/Task.h"

namespace modlink {

struct PortResult {
  Target target;
  Error error = Error::None;
  bool opened = false;    // the port opened and took the line
  bool searched = false;  // the line was searched for
  SerialLibrary::OpenFailure openFailure;  // why the port did not open
  Line line;  // the line at the end: after a search, the one that answered
  std::optional<proto::Identity> identity;
  std::optional<proto::Record> settings;  // info, read, search
  std::optional<proto::Record> before;    // write: the settings read first,
  std::optional<proto::Record> asked;     // what was written, once the request went out,
  std::optional<proto::Record> after;     // and what the module reported afterwards
  int64_t tookMs = 0;  // from the opening to the end of the port's work

  bool ok() const { return error == Error::None; }
};

// The changes applied to the settings read before (r.before) and written, then read back: None
// only when the module then holds exactly what was written. Fills r.before, r.asked (once the
// request went out) and r.after.
Task<Error> WriteChangesTask(const settings::Changes& changes, ModuleLink& link, PortResult& r,
                             const proto::Record& before);

}  // namespace modlink
