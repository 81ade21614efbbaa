#pragma once
// What a station's record says beyond its result, the same for every face that shows it: the
// fixed code of its failure, what more there is to say of it, and where its serial number was
// seen before.
#include <string>

#include "config/ModuleProfile.h"
#include "link/Journal.h"
#include "link/Station.h"
#include "res/Texts.h"

namespace station {

// The failure as a fixed code for scripts: "repeat", "duplicate", "swapped", or the port's
// (modlink::ErrorCode); empty when the record is ok.
std::string ErrorCode(const Record& record);
// What more the record's failure has to say, in lang: the refusal (where the serial number was
// seen, which port holds it, which module answered instead), the settings that differ after
// the read-back, or the port's detail. Empty when there is nothing.
std::string Detail(const ModuleProfile& profile, const Record& record, text::Lang lang);
// "2026-12-17 14:00:05 at station line-2, port COM3 (programmed)": a serial number's last
// record, in lang.
std::string SeenText(const journal::Entry& entry, text::Lang lang);

}  // namespace station
