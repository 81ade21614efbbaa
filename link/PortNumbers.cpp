#include "link/PortNumbers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>

#include "config/TextFile.h"
#include "config/UserDirs.h"
#include "link/PortList.h"

namespace {

constexpr char kHeader[] = "# Tesmar: the COM number of each serial device, one \"number identity\" a line";
// 255 lines of a few hundred bytes at most; anything far larger is not this file.
constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;

// A whole number 1..kMaxPorts written in decimal digits only.
int ParseNumber(const std::string& text) {
  if (text.empty() || text.size() > 3 || text[0] == '0') return 0;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= kMaxPorts ? n : 0;
}

// The lock that every program holds while it reads, changes and writes the numbers file: a
// file of its own beside it, since the numbers file is replaced by each save. Without a lock
// (the folder cannot be written), nothing will be saved anyway.
class FileLock {
 public:
  explicit FileLock(const std::string& file) {
    if (file.empty()) return;
    fd_ = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // lets the lock go
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

bool Storable(const std::string& identity) {
  return !identity.empty() && identity.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::string DefaultPortNumbersFile() {
  const std::string dir = cfg::UserStateDir();
  return dir.empty() ? std::string() : dir + "port-numbers";
}

PortNumbers::PortNumbers(std::string file) : file_(std::move(file)) {}

std::string PortNumbers::Format(const std::map<std::string, int>& numberOf) {
  std::map<int, std::string> byNumber;
  for (const auto& [identity, number] : numberOf)
    if (Storable(identity)) byNumber[number] = identity;
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [number, identity] : byNumber) text += std::to_string(number) + " " + identity + "\n";
  return text;
}

bool PortNumbers::Parse(const std::string& text, std::map<std::string, int>& numberOf) {
  std::map<std::string, int> table;
  std::set<int> numbers;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    const int number = ParseNumber(line.substr(0, space));
    const std::string identity = line.substr(space + 1);
    // An identity that the file cannot hold (a carriage return inside) is no line of it.
    if (number == 0 || !Storable(identity) || !numbers.insert(number).second ||
        !table.emplace(identity, number).second)
      return false;
  }
  numberOf = std::move(table);
  return true;
}

void PortNumbers::Load() {
  if (file_.empty()) return;
  // A save that was killed may have left its temporary file.
  cfg::RemoveStaleTemporary(file_);
  std::string text;
  int error = 0;
  std::map<std::string, int> table;
  const bool read = cfg::ReadSmallFile(file_, text, &error);
  if (!read && (error == ENOENT || error == ENOTDIR)) {
    // nothing remembered yet
  } else if (!read || text.size() > kMaxFileBytes || !Parse(text, table)) {
    table.clear();  // numbers are handed out afresh, and the file is replaced
    rewrite_ = true;
  }
  // The file says who holds which number; what this object gave and the file lost keeps its
  // number where no other device took it.
  std::set<int> held;
  for (const auto& entry : table) held.insert(entry.second);
  for (const auto& [identity, number] : numberOf_) {
    if (table.count(identity) == 0 && held.insert(number).second) {
      table[identity] = number;
      rewrite_ = true;
    }
  }
  numberOf_ = std::move(table);
}

void PortNumbers::Save() {
  if (file_.empty()) return;
  // A file that cannot be written costs only the numbers of the next run.
  if (cfg::WriteFileAtomic(file_, Format(numberOf_))) rewrite_ = false;
}

std::vector<int> PortNumbers::Assign(const std::vector<std::string>& identities) {
  if (!file_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
  }
  const FileLock lock(file_);
  Load();
  bool changed = rewrite_;
  std::vector<int> numbers(identities.size(), 0);
  std::set<int> taken;
  for (size_t i = 0; i < identities.size(); ++i) {  // devices seen before keep their numbers
    auto it = numberOf_.find(identities[i]);
    if (it != numberOf_.end() && taken.insert(it->second).second) numbers[i] = it->second;
  }
  std::set<int> remembered;
  for (const auto& entry : numberOf_) remembered.insert(entry.second);
  for (size_t i = 0; i < identities.size(); ++i) {
    if (numbers[i] != 0) continue;
    int pick = 0;
    for (int n = 1; n <= kMaxPorts && pick == 0; ++n)
      if (taken.count(n) == 0 && remembered.count(n) == 0) pick = n;
    for (int n = 1; n <= kMaxPorts && pick == 0; ++n)
      if (taken.count(n) == 0) pick = n;
    if (pick == 0) continue;  // every number is in use: the device is left out
    for (auto it = numberOf_.begin(); it != numberOf_.end();)  // the number changes hands
      it = it->second == pick ? numberOf_.erase(it) : std::next(it);
    numberOf_[identities[i]] = pick;
    taken.insert(pick);
    remembered.insert(pick);
    numbers[i] = pick;
    changed = true;
  }
  if (changed) Save();
  return numbers;
}
