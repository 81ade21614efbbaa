#include "link/PortWork.h"

namespace modlink {

Task<Error> WriteChangesTask(const settings::Changes& changes, ModuleLink& link, PortResult& r,
                             const proto::Record& before) {
  r.before = before;
  const proto::Record asked = changes.ApplyTo(before);
  const WriteResult w = co_await link.WriteVerifiedTask(asked, [&r, &asked] { r.asked = asked; });
  // What shows the outcome: an answer to the write that differs from what was sent, else what
  // the module holds.
  if (w.replied && w.reported != asked) {
    r.after = w.reported;
  } else if (w.readBack) {
    r.after = w.held;
  } else if (w.replied) {
    r.after = w.reported;
  }
  co_return w.error;
}

}  // namespace modlink
