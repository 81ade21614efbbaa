/*
 * Linux's side of the system ports: the device port list, which keeps its COM numbers in the
 * default numbers file, and the POSIX serial library over the given ports.
 */
#include "link/PortListLinux.h"
#include "link/PortNumbers.h"
#include "link/PosixSerial.h"
#include "link/SystemPorts.h"

std::unique_ptr<PortEnumerator> SystemPortList() {
  PortSources sources;
  sources.numbersFile = DefaultPortNumbersFile();
  return std::make_unique<PortListLinux>(sources);
}

std::unique_ptr<SerialLibrary> SystemSerialLibrary(const PortEnumerator& ports) {
  return std::make_unique<PosixSerialLibrary>(ports);
}
