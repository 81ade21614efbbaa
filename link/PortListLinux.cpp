/*
 * Builds the Linux port list: it gathers tty devices and published links, drops links whose
 * terminal changed under the same link, numbers the rest by stable identity, and keeps listed and
 * left-out devices under one lock for other threads.
 */
#include "link/PortListLinux.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "link/SerialDevices.h"

namespace {

}  // namespace

std::string DefaultPortLinksDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute runtime folder is used; an empty or relative value falls back to the
  // temporary folder.
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/tesmar-ports";
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  const std::string folder = "tesmar-ports-" + std::to_string(getuid());
  // If the temporary folder cannot be found, the bare folder name is returned, relative to the
  // working directory.
  return ec ? folder : (tmp / folder).string();
}

std::string StableIdentity(const serialdev::Found& found) {
  if (!found.serialNumber.empty() && !found.byId.empty()) return found.byId;
  if (!found.byPath.empty()) return found.byPath;
  if (!found.byId.empty()) return found.byId;
  return found.identity;
}

PortListLinux::PortListLinux(PortSources sources)
    : sources_(std::move(sources)), numbers_(sources_.numbersFile) {}

int PortListLinux::EnumSerialPorts(PortNames& names, int& count) {
  std::vector<serialdev::Found> found;
  const bool ttys = serialdev::ListTtyClass(sources_.ttyClassDir, sources_.devDir, found);
  const bool links = serialdev::ListPortLinks(sources_.linksDir, sources_.sysCharDir, found);
  // Returns before touching count or the stored lists when neither source could be read.
  if (!ttys && !links) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = found.begin(); it != found.end();) {
    if (it->target.empty()) {
      ++it;
      continue;
    }
    const auto was = links_.find(it->path);
    // A path already seen with the same link but another target is dropped; a new or changed link
    // is recorded.
    if (was != links_.end() && was->second.first == it->link && was->second.second != it->target) {
      it = found.erase(it);  // a stale link
      continue;
    }
    links_[it->path] = {it->link, it->target};
    ++it;
  }

  std::vector<std::string> identities;
  for (const auto& f : found) identities.push_back(StableIdentity(f));
  // A number of 0 means the device got none; it goes to leftOut_, so listed_ never holds key 0.
  const std::vector<int> numbers = numbers_.Assign(identities);
  listed_.clear();
  leftOut_.clear();
  for (size_t i = 0; i < found.size(); ++i) {
    const serialdev::Found& f = found[i];
    const PortInfo info{f.path, f.description, f.byId, f.byPath, f.maker, f.product, f.target};
    if (numbers[i] != 0) {
      listed_[numbers[i]] = info;
    } else {
      leftOut_.push_back(info);
    }
  }

  count = 0;
  // The map is ordered by number, so devices numbered 3 and 1 give the names COM1, COM3.
  for (const auto& entry : listed_) names[count++] = PortNameOf(entry.first);
  return 1;
}

std::vector<PortInfo> PortListLinux::LeftOut() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return leftOut_;
}

std::string PortListLinux::Describe(const std::string& name) const {
  PortInfo info;
  if (!FindPort(PortNumberOf(name), info)) return {};
  return info.path + " — " + info.description;
}

bool PortListLinux::FindPort(int port, PortInfo& info) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = listed_.find(port);
  if (it == listed_.end()) return false;
  info = it->second;
  return true;
}
