#include "link/PortListWin.h"

// clang-format off
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <vector>

#include "config/Utf16.h"

namespace {

constexpr size_t kMaxPortName = 24;  // characters of a port name, as the system gives them

struct Listed {
  std::string name;    // COM3
  std::string device;  // \Device\Serial0
};

// The key's values in the system's order. False when the key cannot be opened.
bool ReadKey(const PortRegistryKey& key, std::vector<Listed>& out) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(key.root, key.path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return false;
  std::vector<wchar_t> name(16384);  // the longest value name the registry allows, and its end
  for (DWORD index = 0;; ++index) {
    DWORD nameSize = static_cast<DWORD>(name.size());
    wchar_t data[64] = {};
    DWORD dataBytes = sizeof data - sizeof(wchar_t);  // room for an end the data may lack
    DWORD type = 0;
    const LONG r = RegEnumValueW(handle, index, name.data(), &nameSize, nullptr, &type,
                                 reinterpret_cast<BYTE*>(data), &dataBytes);
    if (r == ERROR_MORE_DATA) continue;  // no port name is that long
    if (r != ERROR_SUCCESS) break;       // the end of the list, or a failure
    if (type != REG_SZ) continue;
    std::wstring port(data, dataBytes / sizeof(wchar_t));
    while (!port.empty() && port.back() == L'\0') port.pop_back();
    if (port.empty() || port.size() > kMaxPortName) continue;
    out.push_back({cfg::Narrow(port), cfg::Narrow(std::wstring(name.data(), nameSize))});
  }
  RegCloseKey(handle);
  return true;
}

// What the system's DOS device name stands for ("\Device\Serial0"), the first of its targets;
// false when the system has no such name.
bool DosDeviceTarget(const std::wstring& name, std::string& target) {
  std::vector<wchar_t> buffer(1024);
  const DWORD n = QueryDosDeviceW(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0) return false;
  target = cfg::Narrow(std::wstring(buffer.data()));
  return true;
}

// The COM ports among the system's DOS device names, by number: a port whose driver did not enter
// it under SERIALCOMM (some virtual-port drivers; Wine's dosdevices links) opens all the same.
std::vector<Listed> DosDevicePorts() {
  std::vector<wchar_t> names(64 * 1024);
  DWORD n = 0;
  for (;;) {
    n = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
    if (n != 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER || names.size() >= (1u << 22)) break;
    names.resize(names.size() * 2);
  }
  std::vector<Listed> ports;
  for (const wchar_t* name = names.data(); n != 0 && *name != L'\0'; name += wcslen(name) + 1) {
    const std::string port = cfg::Narrow(name);
    if (PortNumberOf(port) <= 0 || port.size() > kMaxPortName) continue;
    Listed listed{PortNameOf(PortNumberOf(port)), ""};
    DosDeviceTarget(name, listed.device);
    ports.push_back(listed);
  }
  std::sort(ports.begin(), ports.end(), [](const Listed& a, const Listed& b) {
    return PortNumberOf(a.name) < PortNumberOf(b.name);
  });
  return ports;
}

// The friendly names of the ports that the device manager knows, by port name.
std::map<std::string, std::string> FriendlyNames() {
  std::map<std::string, std::string> names;
  const HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    wchar_t port[64] = {};
    DWORD portBytes = sizeof port - sizeof(wchar_t);
    DWORD type = 0;
    const bool named =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port),
                         &portBytes) == ERROR_SUCCESS &&
        type == REG_SZ;
    RegCloseKey(key);
    wchar_t friendly[256] = {};
    if (named && SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                   reinterpret_cast<BYTE*>(friendly),
                                                   sizeof friendly - sizeof(wchar_t), nullptr))
      names[cfg::Narrow(port)] = cfg::Narrow(friendly);
  }
  SetupDiDestroyDeviceInfoList(set);
  return names;
}

}  // namespace

PortListWin::PortListWin(PortRegistryKey key) : key_(std::move(key)) {}

int PortListWin::EnumSerialPorts(PortNames& names, int& count) {
  std::vector<Listed> found;
  const bool keyRead = ReadKey(key_, found);
  // After the key's ports, in their order, those that only the DOS device names hold.
  std::vector<Listed> dos = key_.dosDevices ? DosDevicePorts() : std::vector<Listed>();
  if (!keyRead && dos.empty()) return 0;
  for (const Listed& port : dos) {
    if (found.size() >= kMaxPorts) break;
    const bool known = std::any_of(found.begin(), found.end(), [&port](const Listed& f) {
      return PortNumberOf(f.name) == PortNumberOf(port.name);
    });
    if (!known) found.push_back(port);
  }
  const std::map<std::string, std::string> friendly = FriendlyNames();

  std::lock_guard<std::mutex> lock(mutex_);
  listed_.clear();
  leftOut_.clear();
  count = 0;
  for (const Listed& port : found) {
    const int number = PortNumberOf(port.name);
    PortInfo info;
    info.path = number > 0 ? "\\\\.\\COM" + std::to_string(number) : "\\\\.\\" + port.name;
    auto it = friendly.find(port.name);
    info.description = it != friendly.end() ? it->second : port.device;
    if (count == kMaxPorts) {
      leftOut_.push_back(info);
      continue;
    }
    names[count++] = port.name;
    if (number > 0) listed_[number] = info;  // else a name that the serial library cannot open
  }
  return 1;
}

std::string PortListWin::Describe(const std::string& name) const {
  PortInfo info;
  return FindPort(PortNumberOf(name), info) ? info.description : std::string();
}

std::vector<PortInfo> PortListWin::LeftOut() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return leftOut_;
}

bool PortListWin::FindPort(int port, PortInfo& info) const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = listed_.find(port);
    if (it != listed_.end()) {
      info = it->second;
      return true;
    }
  }
  // A port that the last listing lacks (tesmar-cli -p COMn, a port plugged in since) is tried by
  // its name: \\.\COMn may open although no list names it (Wine's dosdevices links, which even
  // QueryDosDeviceW does not see). Opening it tells whether it is there; nothing is opened here.
  if (port <= 0 || !key_.dosDevices) return false;
  info = PortInfo();
  info.path = "\\\\.\\COM" + std::to_string(port);
  DosDeviceTarget(cfg::Widen(PortNameOf(port)), info.description);
  return true;
}
