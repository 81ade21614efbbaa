#include "link/PortListLinux.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "config/KeyValue.h"
#include "link/SerialDevices.h"

namespace {

// The port name's number: the decimal value of its text after the first three characters.
int NumberOfName(const std::string& name) {
  return name.size() > 3 ? cfg::ToInt(std::string_view(name).substr(3)) : 0;
}

}  // namespace

std::string DefaultPortLinksDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/tesmar-ports";
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  const std::string folder = "tesmar-ports-" + std::to_string(getuid());
  return ec ? folder : (tmp / folder).string();
}

PortListLinux::PortListLinux(PortSources sources) : sources_(std::move(sources)) {}

std::vector<int> PortListLinux::AssignNumbers(const std::vector<std::string>& identities) {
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
    numbers[i] = pick;
  }
  return numbers;
}

int PortListLinux::EnumSerialPorts(PortNames& names, int& count) {
  std::vector<serialdev::Found> found;
  const bool ttys = serialdev::ListTtyClass(sources_.ttyClassDir, sources_.devDir, found);
  const bool links = serialdev::ListPortLinks(sources_.linksDir, sources_.sysCharDir, found);
  if (!ttys && !links) return 0;

  std::vector<std::string> identities;
  for (const auto& f : found) identities.push_back(f.identity);
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<int> numbers = AssignNumbers(identities);
  listed_.clear();
  for (size_t i = 0; i < found.size(); ++i)
    if (numbers[i] != 0) listed_[numbers[i]] = {found[i].path, found[i].description};

  count = 0;
  for (const auto& entry : listed_) names[count++] = "COM" + std::to_string(entry.first);
  return 1;
}

std::string PortListLinux::Describe(const std::string& name) const {
  PortInfo info;
  if (!FindPort(NumberOfName(name), info)) return {};
  return info.path + " — " + info.description;
}

bool PortListLinux::FindPort(int port, PortInfo& info) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = listed_.find(port);
  if (it == listed_.end()) return false;
  info = it->second;
  return true;
}
