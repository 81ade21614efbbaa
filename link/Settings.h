#pragma once
// The seven settings of a module, once: the keys under which the command line, JSON reports and
// the saved settings file know each one, the window's control that shows it, where its bytes
// stand in a settings record, and the one rule by which a text becomes those bytes and the
// bytes a text. The window, tesmar-cli, --from and the saved settings all go through here.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ModuleProfile.h"
#include "config/SavedSettings.h"
#include "link/Protocol.h"

namespace settings {

// In the order of their bytes in a settings record.
enum class Id { SerialRate, Parity, Address, AirRate, Frequency, Channel, Power };
constexpr int kCount = 7;

// What values a setting takes.
enum class Kind {
  Rate,       // one of the serial rates (modlink::kRates), sent as its index
  Parity,     // None, Even or Odd, sent as 0, 1, 2
  Byte,       // a whole number 0..255
  Frequency,  // MHz, sent as two bytes: the kHz above the profile's FreqStart, high byte first
  Power,      // dBm from the profile's list, sent as its place in the list
};

struct Setting {
  Id id;
  Kind kind;
  int pos;              // its first byte in a record (proto::SettingPos)
  const char* key;      // on the command line (--set KEY=...) and in text reports
  const char* jsonKey;  // in JSON reports
  cfg::Saved saved;     // in the saved settings file
  int control;          // the main window's control that shows it
  const char* caption;  // that control's caption in the window
};

const std::array<Setting, kCount>& All();
const Setting& Of(Id id);
// The setting of a --set key, letters in any case; null for no setting's key.
const Setting* OfKey(std::string_view key);
// The module setting that a key of the saved settings file holds; null for the line's keys.
const Setting* OfSaved(cfg::Saved saved);
// "baud, parity, address, air-rate, freq, channel, power"
std::string KeyList();

// True when the value is chosen from a list (a drop-down in the window).
bool Listed(Id id);
// The values of a listed setting as texts, in list order: the rates, the parities, or the
// profile's power list. Empty for the others.
std::vector<std::string> Choices(const ModuleProfile& profile, Id id);

// Reads a text into the setting's bytes of record. False, record untouched, when the text is
// refused. The rule, the same wherever a value comes from (blanks around a number are allowed):
//   rates      a whole decimal number that is one of the rates
//   parity     None, Even or Odd, letters in any case
//   address, channel   a whole decimal number 0..255
//   frequency  decimal MHz, digits with at most one point, in whole kHz (no digit other than 0
//              after the third decimal: the module cannot hold it), whose count of kHz above the
//              profile's FreqStart fits 0..65535
//   power      a whole decimal number of dBm that the profile's list holds
bool Parse(const ModuleProfile& profile, Id id, std::string_view text, proto::Record& record);

// The setting's value in record as text: "9600", "None", "5", "434.500", "20". Empty for a code
// that stands for no value: a rate or parity code outside its table, a power code past the end
// of the profile's list.
std::string Text(const ModuleProfile& profile, Id id, const proto::Record& record);
// The setting's code in record: its byte, or for the frequency the count of kHz.
unsigned Code(Id id, const proto::Record& record);
// The setting's bytes of from copied into to.
void Copy(Id id, const proto::Record& from, proto::Record& to);

// Transmit power: the code of a value in dBm, (dBm - powerStart) / powerStep, or -1 when the
// profile's list does not hold it or its code does not fit a byte.
int PowerCode(const ModuleProfile& profile, int32_t dBm);
// Carrier frequency: freqStart + count / 1000 MHz, as "%.3f" of that plus 0.000001.
std::string FrequencyText(int32_t freqStart, unsigned kHzCount);
// The highest frequency that a count can carry: freqStart + 65.535 MHz.
std::string FrequencyTop(int32_t freqStart);

// A whole record from the seven texts, in Id order (the window's controls). False when a text is
// refused (each refused setting, in order, goes to refused when given) or when the profile
// cannot carry a write at all (a header that leaves no room for the request, a power step of 0;
// refused then stays empty).
using Texts = std::array<std::string, kCount>;
bool RecordOf(const ModuleProfile& profile, const Texts& texts, proto::Record& record,
              std::vector<Id>* refused = nullptr);

// The settings that a write changes; the others stay as the module has them.
struct Changes {
  proto::Record values{};
  std::bitset<kCount> given;

  // Parses and records one value; a later value of a setting replaces an earlier one.
  bool Set(const ModuleProfile& profile, Id id, std::string_view text);
  bool empty() const { return given.none(); }
  proto::Record ApplyTo(const proto::Record& current) const;
};

}  // namespace settings
