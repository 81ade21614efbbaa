#pragma once
// What the tool needs of the operating system: the port list, the serial library, whether
// standard error is a terminal, and the interrupt signals. One source file per system
// (PlatformLinux.cpp); CMake picks it.
#include <memory>

#include "link/PortList.h"
#include "link/SerialLibrary.h"

namespace cli::platform {

// The port list that the window shows.
std::unique_ptr<PortEnumerator> SystemPorts();
// The serial library, opening the ports that ports names.
std::unique_ptr<SerialLibrary> SerialOver(const PortEnumerator& ports);
bool StderrIsTerminal();
// From now on an interrupt or terminate signal only sets a flag that Interrupted() reads, so
// that every port is closed before the program ends. A closed pipe on the output no longer
// ends the program either.
void CatchInterrupts();
bool Interrupted();

}  // namespace cli::platform
