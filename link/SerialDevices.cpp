#include "link/SerialDevices.h"
#include "res/Texts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace serialdev {

namespace {

// How far above a tty's device the USB device that carries the descriptions may lie.
constexpr int kUsbSearchDepth = 6;

// The slave sides of pseudo-terminals have the majors 136 to 143 (the kernel's fixed numbers).
constexpr unsigned kPtySlaveMajor = 136;
constexpr unsigned kPtySlaveMajorCount = 8;

// The first line of a sysfs attribute without surrounding blanks; empty when unreadable.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  const auto notBlank = [](unsigned char c) { return !std::isspace(c); };
  line.erase(line.begin(), std::find_if(line.begin(), line.end(), notBlank));
  line.erase(std::find_if(line.rbegin(), line.rend(), notBlank).base(), line.end());
  return line;
}

// Fills maker and product from the USB device above a tty's device and returns
// "maker product (vendor:product)"; empty when the tty is not on USB.
std::string UsbDescription(const fs::path& device, Found& found) {
  std::error_code ec;
  fs::path dir = fs::canonical(device, ec);
  for (int depth = 0; !ec && depth < kUsbSearchDepth && dir.has_relative_path(); ++depth) {
    if (fs::exists(dir / "idVendor", ec)) {
      found.maker = ReadAttribute(dir / "manufacturer");
      found.product = ReadAttribute(dir / "product");
      found.serialNumber = ReadAttribute(dir / "serial");
      std::string text = found.maker;
      if (!text.empty() && !found.product.empty()) text += ' ';
      text += found.product;
      if (text.empty()) text = text::T(text::Id::UsbSerialPort);
      const std::string ids = ReadAttribute(dir / "idVendor") + ":" + ReadAttribute(dir / "idProduct");
      return text + " (" + ids + ")";
    }
    dir = dir.parent_path();
  }
  return {};
}

// Whether a tty class entry stands for a serial device worth offering, and what it is.
bool Describe(const fs::path& entry, const std::string& name, Found& found) {
  std::error_code ec;
  const bool bluetooth = name.rfind("rfcomm", 0) == 0;
  const bool hasDevice = fs::exists(entry / "device", ec);
  if (!hasDevice && !bluetooth) return false;
  // Serial core ports report their UART type; 0 means no UART answered at that address.
  if (fs::exists(entry / "type", ec) && ReadAttribute(entry / "type") == "0") return false;
  if (bluetooth) {
    found.description = text::T(text::Id::BluetoothSerialPort);
  } else {
    found.description = UsbDescription(entry / "device", found);
    if (found.description.empty()) found.description = text::T(text::Id::BuiltInSerialPort);
  }
  return true;
}

std::vector<std::string> SortedNames(const fs::path& dir, std::error_code& ec) {
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

// The links of a udev folder of stable names (serial/by-id, serial/by-path) by the device file
// they lead to.
std::map<std::string, std::string> StableLinks(const fs::path& dir) {
  std::map<std::string, std::string> byTarget;
  std::error_code ec;
  for (const std::string& name : SortedNames(dir, ec)) {
    const fs::path link = dir / name;
    const fs::path target = fs::canonical(link, ec);
    if (!ec) byTarget.emplace(target.string(), link.string());
  }
  return byTarget;
}

std::string LinkTo(const std::map<std::string, std::string>& links, const fs::path& device) {
  std::error_code ec;
  const fs::path target = fs::canonical(device, ec);
  if (ec) return {};
  auto it = links.find(target.string());
  return it == links.end() ? std::string() : it->second;
}

// Why a folder with these attributes cannot be trusted with published ports; empty when it can.
std::string FolderProblem(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "is a link, not a folder";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != geteuid()) return "belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by group or others";
  return {};
}

// The entries of an open folder, hidden ones left out, in natural order.
std::vector<std::string> SortedNames(DIR* dir) {
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

}  // namespace

bool IsSerialTerminal(const struct stat& st, const std::string& sysCharDir) {
  if (!S_ISCHR(st.st_mode)) return false;
  const unsigned majorNumber = major(st.st_rdev);
  if (majorNumber >= kPtySlaveMajor && majorNumber < kPtySlaveMajor + kPtySlaveMajorCount)
    return true;
  // A tty's sysfs entry lies in a folder named after its class: .../tty/ttyS0.
  std::error_code ec;
  const fs::path number = std::to_string(majorNumber) + ":" + std::to_string(minor(st.st_rdev));
  const fs::path entry = fs::canonical(fs::path(sysCharDir) / number, ec);
  if (ec || entry.parent_path().filename() != "tty") return false;
  Found found;
  return Describe(entry, entry.filename().string(), found);
}

std::string TerminalIdentity(const struct stat& st) {
  return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + " " +
         std::to_string(st.st_ino) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec);
}

bool IsPrivateFolder(const std::string& dir, std::string* why) {
  struct stat st {};
  std::string problem = lstat(dir.c_str(), &st) != 0 ? std::strerror(errno) : FolderProblem(st);
  if (why != nullptr) *why = problem;
  return problem.empty();
}

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i]));
    const bool db = std::isdigit(static_cast<unsigned char>(b[j]));
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      // Compare the digit runs by value: leading zeros off, then length, then digits.
      size_t si = a.find_first_not_of('0', i), sj = b.find_first_not_of('0', j);
      si = std::min(si, ei);
      sj = std::min(sj, ej);
      if (ei - si != ej - sj) return ei - si < ej - sj;
      const int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;
}

bool ListTtyClass(const std::string& classDir, const std::string& devDir, std::vector<Found>& out) {
  std::error_code ec;
  const std::vector<std::string> names = SortedNames(classDir, ec);
  if (ec) return false;
  const auto byId = StableLinks(fs::path(devDir) / "serial" / "by-id");
  const auto byPath = StableLinks(fs::path(devDir) / "serial" / "by-path");
  for (const std::string& name : names) {
    const fs::path entry = fs::path(classDir) / name;
    const fs::path devFile = fs::path(devDir) / name;
    Found found;
    if (!Describe(entry, name, found) || !fs::exists(devFile, ec)) continue;
    const fs::path where = fs::canonical(entry, ec);
    found.identity = "tty:" + (ec ? entry.string() : where.string());
    found.path = devFile.string();
    found.byId = LinkTo(byId, devFile);
    found.byPath = LinkTo(byPath, devFile);
    out.push_back(std::move(found));
  }
  return true;
}

bool ListPortLinks(const std::string& linksDir, const std::string& sysCharDir,
                   std::vector<Found>& out) {
  // The folder is checked through the descriptor that is then read, and a link in its place is
  // not followed, so it cannot be swapped between the check and the listing.
  const int fd = open(linksDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  DIR* dir = nullptr;
  if (fstat(fd, &st) != 0 || !FolderProblem(st).empty() || (dir = fdopendir(fd)) == nullptr) {
    close(fd);
    return false;
  }
  for (const std::string& name : SortedNames(dir)) {
    // stat only: a device is never opened here, and a FIFO never waited on.
    struct stat target {};
    if (fstatat(dirfd(dir), name.c_str(), &target, 0) != 0 || !IsSerialTerminal(target, sysCharDir))
      continue;
    const fs::path link = fs::path(linksDir) / name;
    std::error_code ec;
    const fs::path where = fs::canonical(link, ec);
    const std::string shown = ec ? name : where.string();
    Found found;
    found.identity = "link:" + name;
    found.path = link.string();
    found.description = text::F(text::Id::SimulatedModule, {name, shown});
    found.target = TerminalIdentity(target);
    struct stat self {};
    if (fstatat(dirfd(dir), name.c_str(), &self, AT_SYMLINK_NOFOLLOW) == 0)
      found.link = TerminalIdentity(self);
    out.push_back(std::move(found));
  }
  closedir(dir);  // closes fd
  return true;
}

}  // namespace serialdev
