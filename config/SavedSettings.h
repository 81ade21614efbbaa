#pragma once
// The keys of the saved settings file ("Tesmar.ini"), shared by the window, which writes and
// reads them, and the command-line tool, which takes a module's settings from such a file.
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace cfg {

// One setting of the file, in the order in which the window writes them.
enum class Saved {
  SerialPortNum,
  SerialPortBaud,
  SerialPortData,
  SerialPortParity,
  SerialPortStop,
  ModuleBaud,
  ModuleParity,
  ModuleSpeed,
  ModuleChannelNumber,
  ModuleCarrierFrequency,
  ModuleAddress,
  ModuleTxPower,
};
constexpr size_t kSavedCount = 12;

// The file's key of each setting, indexed by Saved.
constexpr const char* kSavedKeys[kSavedCount] = {
    "SerialPortNum",       "SerialPortBaud",         "SerialPortData", "SerialPortParity",
    "SerialPortStop",      "ModuleBaud",             "ModuleParity",   "ModuleSpeed",
    "ModuleChannelNumber", "ModuleCarrierFrequency", "ModuleAddress",  "ModuleTxPower",
};

constexpr const char* SavedKey(Saved s) { return kSavedKeys[static_cast<size_t>(s)]; }

// The keys in the file's order, as the key-value reader takes them.
inline std::vector<std::string> SavedKeyList() { return {std::begin(kSavedKeys), std::end(kSavedKeys)}; }

}  // namespace cfg
