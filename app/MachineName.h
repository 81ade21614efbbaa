#pragma once
// The machine's own name (its host name), as the station names itself in the journal. UTF-8;
// empty when the system tells none.
#include <string>

namespace machine {

std::string Name();

}  // namespace machine
