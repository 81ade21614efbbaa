#pragma once
// The machine's own name (its host name): a station's name in the journal unless one is given.
// UTF-8; empty when the system tells none.
#include <string>

namespace machine {

std::string Name();

}  // namespace machine
