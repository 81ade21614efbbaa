#include "link/PortListWin.h"

// clang-format off
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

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
  if (!ReadKey(key_, found)) return 0;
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
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = listed_.find(port);
  if (it == listed_.end()) return false;
  info = it->second;
  return true;
}
