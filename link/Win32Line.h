#pragma once
// The serial library's line codes and open failures in Win32 terms. Windows only.
#include <windows.h>

#include <string>

#include "link/SerialLibrary.h"

namespace win32line {

// The rate of a baud code (linecode::kBaud1200 ... kBaud38400); 0 for any other code.
DWORD RateOf(int baudCode);

// Binary mode and no flow control of any kind (no RTS/CTS, DTR/DSR or XON/XOFF); DTR and RTS
// stay on. The rate, data bits, parity and stop bits are kept.
void MakeRaw(DCB& dcb);

// Fills the DCB's line for a baud code and a mode word (parity | data bits | stop bits): raw
// (MakeRaw), the rate, data bits, parity (fParity set when there is one) and stop bits. Returns
// false, leaving dcb alone, when the baud code is unknown or the mode word holds a bit or parity
// code outside the library's codes.
bool FillDcb(int baudCode, int mode, DCB& dcb);

// Timeouts with which every read returns at once with what has arrived, and a write gives up
// after writeMs.
COMMTIMEOUTS ReadAtOnce(DWORD writeMs);

// The cause behind a Windows error of CreateFile() on a comm device: the device is not there
// (no such port, or an adapter gone), held by another program, or not open to this user.
SerialLibrary::OpenError OpenErrorOf(DWORD error);

// The system's text for an error (in the system's language), without its final full stop.
std::string ErrorText(DWORD error);

}  // namespace win32line
