#include "cli/Job.h"

namespace cli {
namespace {

using modlink::Error;

// The identity and settings of the module, found the way the job asks.
Error Find(const Job& job, modlink::ModuleLink& link, PortResult& r, proto::Record& settings,
           const StepFn& onStep) {
  proto::Identity identity;
  if (job.verb == Verb::Search || job.searchFirst) {
    r.searched = true;
    const Error e = link.Search(identity, settings, [&](const modlink::SearchStep& step) {
      if (onStep) onStep(step);
      return true;
    });
    if (e == Error::None) r.identity = identity;
    return e;
  }
  if (job.verb == Verb::Read) return link.ReadSettings(settings);
  bool identified = false;
  const Error e = modlink::Probe(link, identity, settings, &identified);
  if (identified) r.identity = identity;
  return e;
}

Error Write(const Job& job, modlink::ModuleLink& link, PortResult& r, const proto::Record& before) {
  r.before = before;
  const proto::Record asked = job.changes.ApplyTo(before);
  const modlink::WriteResult w = link.Write(asked, [&r, &asked] { r.asked = asked; });
  if (w.replied) r.after = w.reported;
  switch (w.error) {
    case Error::None:
    case Error::NoReply:     // a silent module may still have taken the settings:
    case Error::ShortReply:  // reading them back tells
      break;
    default:  // NotVerified (it answered with other settings), the port lost, ...
      return w.error;
  }
  proto::Record readBack{};
  const Error e = link.ReadSettings(readBack);
  if (e != Error::None) return e;
  r.after = readBack;
  return readBack == asked ? Error::None : Error::NotVerified;
}

}  // namespace

int PortResult::status() const {
  if (ok()) return kOk;
  return opened ? kModuleFailed : kPortFailed;
}

PortResult RunJob(const Job& job, const Target& target, int port, SerialLibrary& serial,
                  Clock& clock, const modlink::Options& options, const StepFn& onStep) {
  PortResult r;
  r.target = target;
  r.line = job.line;
  if (target.failure.error != SerialLibrary::OpenError::None) {
    r.error = Error::OpenFailed;
    r.openFailure = target.failure;
    return r;
  }
  modlink::ModuleLink link(serial, clock, job.profile, options);  // closes the port when it ends
  r.error = link.Open(port, job.line);
  if (r.error != Error::None) {
    r.openFailure = link.openFailure();
    return r;
  }
  r.opened = true;
  proto::Record settings{};
  r.error = Find(job, link, r, settings, onStep);
  if (r.error == Error::None) {
    if (job.verb == Verb::Write) {
      r.error = Write(job, link, r, settings);
    } else {
      r.settings = settings;
    }
  }
  r.line = link.line();
  return r;
}

}  // namespace cli
