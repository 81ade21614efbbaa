#include "link/Journal.h"

#include <mutex>

namespace journal {
namespace {

bool Matches(const Filter& f, const Entry& e) {
  return (f.serial.empty() || f.serial == e.serial) && (f.result.empty() || f.result == e.result) &&
         (f.port.empty() || f.port == e.port) && (f.station.empty() || f.station == e.station) &&
         e.atMs >= f.sinceMs;
}

// A journal that lives only as long as the process: for tests and for a run that keeps none.
class MemoryJournal : public Journal {
 public:
  bool Add(Entry& e, std::string&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    e.id = static_cast<int64_t>(entries_.size()) + 1;
    entries_.push_back(e);
    return true;
  }
  bool List(const Filter& f, std::vector<Entry>& out, std::string&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    for (const Entry& e : entries_)
      if (Matches(f, e)) out.push_back(e);
    if (f.limit && out.size() > f.limit) out.erase(out.begin(), out.end() - f.limit);
    return true;
  }
  std::string Where() const override { return ":memory:"; }

 private:
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace

std::unique_ptr<Journal> OpenJournal(const std::string& where, std::string& error) {
  if (where == ":memory:") return std::make_unique<MemoryJournal>();
  error = "no journal can be kept at " + where;
  return nullptr;
}

std::string DefaultJournalPath() { return std::string(); }

std::optional<Entry> LastOf(Journal& journal, const std::string& serial, std::string& error) {
  if (serial.empty()) return std::nullopt;
  Filter f;
  f.serial = serial;
  f.limit = 1;
  std::vector<Entry> found;
  if (!journal.List(f, found, error) || found.empty()) return std::nullopt;
  return found.back();
}

}  // namespace journal
