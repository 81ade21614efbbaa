/*
 * Windows' side of the system ports: the Windows port list, and the Win32 serial library over the
 * given ports.
 */
#include "link/PortListWin.h"
#include "link/SystemPorts.h"
#include "link/Win32Serial.h"

std::unique_ptr<PortEnumerator> SystemPortList() { return std::make_unique<PortListWin>(); }

std::unique_ptr<SerialLibrary> SystemSerialLibrary(const PortEnumerator& ports) {
  return std::make_unique<Win32SerialLibrary>(ports);
}
