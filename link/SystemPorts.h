#pragma once
// The port list and the serial library of the system that the program runs on: the Linux
// devices with their remembered COM numbers over termios, or the Windows registry's COM ports
// over Win32 comm handles.
#include <memory>

#include "link/PortList.h"
#include "link/SerialLibrary.h"

// The port list that the window shows (on Linux it keeps the numbers in the user's state
// folder, shared by the window and tesmar-cli).
std::unique_ptr<PortEnumerator> SystemPortList();
// The serial library, opening the ports that ports names; ports must outlive it.
std::unique_ptr<SerialLibrary> SystemSerialLibrary(const PortEnumerator& ports);
