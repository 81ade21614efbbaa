/*
 * Runs one job on one port as a coroutine. RunJobTask stops early on a target's open failure,
 * otherwise opens the link on the job's line and lets Find fetch identity and settings by search,
 * read or probe. For a write it then applies the changes, and it always closes the link after
 * recording the final line and the time taken. RunJob builds a link for the job's profile and
 * drives that task to its end.
 */
#include "cli/Job.h"

namespace cli {
namespace {

using modlink::Error;
using modlink::Task;

// The identity and settings of the module, found the way the job asks.
Task<Error> Find(const Job& job, modlink::ModuleLink& link, PortResult& r, proto::Record& settings,
                 const StepFn& onStep) {
  proto::Identity identity;
  if (job.verb == Verb::Search || job.searchFirst) {
    r.searched = true;
    // The step callback always returns true, so a search is never stopped from here; r.identity is
    // set only on success.
    const Error e = co_await link.SearchTask(identity, settings, [&](const modlink::SearchStep& step) {
      if (onStep) onStep(step);
      return true;
    });
    if (e == Error::None) r.identity = identity;
    co_return e;
  }
  if (job.verb == Verb::Read) co_return co_await link.ReadSettingsTask(settings);
  bool identified = false;
  // A probe can fail after the module has identified itself, so the identity is kept whenever
  // identified is set, whatever the error.
  const Error e = co_await link.ProbeTask(identity, settings, &identified);
  if (identified) r.identity = identity;
  co_return e;
}

}  // namespace

bool ResolveTargets(const std::vector<std::string>& values, PortEnumerator& system,
                    std::vector<Target>& out, std::string& error, int& status,
                    std::vector<PortInfo>* leftOut) {
  modlink::TargetsRefused why = modlink::TargetsRefused::None;
  if (modlink::ResolveTargets(values, system, out, error, why, leftOut)) return true;
  // Only CannotList becomes kPortFailed; every other refusal becomes kBadInput.
  status = why == modlink::TargetsRefused::CannotList ? kPortFailed : kBadInput;
  return false;
}

int StatusOf(const PortResult& r) {
  if (r.ok()) return kOk;
  return r.opened ? kModuleFailed : kPortFailed;
}

Task<PortResult> RunJobTask(const Job& job, const Target& target, int port,
                            modlink::ModuleLink& link, StepFn onStep) {
  PortResult r;
  r.target = target;
  r.line = job.line;
  // The link is never opened here, so opened stays false and StatusOf gives kPortFailed.
  if (target.failure.error != SerialLibrary::OpenError::None) {
    r.error = Error::OpenFailed;
    r.openFailure = target.failure;
    co_return r;
  }
  const int64_t start = link.io().NowMs();
  r.error = link.Open(port, job.line);
  if (r.error != Error::None) {
    r.openFailure = link.openFailure();
    co_return r;
  }
  r.opened = true;
  proto::Record settings{};
  r.error = co_await Find(job, link, r, settings, onStep);
  if (r.error == Error::None) {
    if (job.verb == Verb::Write) {
      r.error = co_await modlink::WriteChangesTask(job.changes, link, r, settings);
    } else {
      r.settings = settings;
    }
  }
  // This is read before Close because a write may have moved the line to the module's new rate and
  // parity.
  r.line = link.line();
  link.Close();
  r.tookMs = link.io().NowMs() - start;
  co_return r;
}

PortResult RunJob(const Job& job, const Target& target, int port, SerialLibrary& serial,
                  Clock& clock, const modlink::Options& options, const StepFn& onStep) {
  modlink::ModuleLink link(serial, clock, job.profile, options);
  return link.io().RunBlocking(RunJobTask(job, target, port, link, onStep));
}

}  // namespace cli
