/*
 * Brings the library's line codes to Win32 terms: the rate of a baud code, a DCB in raw mode with
 * the mode word's framing, timeouts under which reads return at once while writes are bounded, and
 * the open error kind and system message text of a Win32 error code. FillDcb checks the codes
 * before it writes anything, like the termios side.
 */
#include "link/Win32Line.h"

#include "config/Utf16.h"
#include "link/SerialParams.h"

namespace win32line {

DWORD RateOf(int baudCode) {
  using namespace linecode;
  switch (baudCode) {
    case kBaud1200: return CBR_1200;
    case kBaud2400: return CBR_2400;
    case kBaud4800: return CBR_4800;
    case kBaud9600: return CBR_9600;
    case kBaud19200: return CBR_19200;
    case kBaud38400: return CBR_38400;
    default: return 0;
  }
}

void MakeRaw(DCB& dcb) {
  // DCBlength has to hold the structure's size for SetCommState to accept the DCB.
  dcb.DCBlength = sizeof dcb;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  // DTR and RTS are held on and used for no handshake; CTS and DSR are ignored on output.
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  // Sending goes on after an XOFF; XON/XOFF is off both ways.
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = FALSE;  // a framing or parity error must not stop every later call
}

bool FillDcb(int baudCode, int mode, DCB& dcb) {
  using namespace linecode;
  const DWORD rate = RateOf(baudCode);
  // Both codes are checked before MakeRaw, so a false return leaves dcb untouched.
  if (rate == 0) return false;
  if ((mode & ~(kDataBitsMask | kStopBitsMask | kParityMask)) != 0) return false;
  const int parity = mode & kParityMask;
  if (parity != kParityNone && parity != kParityEven && parity != kParityOdd) return false;

  MakeRaw(dcb);
  dcb.BaudRate = rate;
  // ByteSize is 5 plus the data-bits field, so that field counts the bits above five.
  dcb.ByteSize = static_cast<BYTE>(5 + (mode & kDataBitsMask));
  dcb.StopBits = (mode & kStopBitsMask) == kStop2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.Parity = parity == kParityEven ? EVENPARITY : parity == kParityOdd ? ODDPARITY : NOPARITY;
  // fParity turns on the parity check only when the line has a parity bit.
  dcb.fParity = parity != kParityNone;
  return true;
}

COMMTIMEOUTS ReadAtOnce(DWORD writeMs) {
  COMMTIMEOUTS t{};
  // MAXDWORD with both read timeouts 0: ReadFile returns at once with what has arrived.
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  t.WriteTotalTimeoutMultiplier = 0;
  // The multiplier is 0, so writeMs bounds a whole write whatever its length.
  t.WriteTotalTimeoutConstant = writeMs;
  return t;
}

SerialLibrary::OpenError OpenErrorOf(DWORD error) {
  using OpenError = SerialLibrary::OpenError;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    // The errors of a port or device that is not there all count as Missing.
    case ERROR_DEVICE_NOT_CONNECTED: return OpenError::Missing;
    // Windows answers ERROR_ACCESS_DENIED for a comm port that another program holds: ports
    // are open to every user, and held by one handle at a time.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
    case ERROR_LOCK_VIOLATION: return OpenError::Busy;
    // A missing privilege is Permission; any code not listed is Other.
    case ERROR_PRIVILEGE_NOT_HELD: return OpenError::Permission;
    default: return OpenError::Other;
  }
}

std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // n counts UTF-16 characters; the buffer that the system allocated is freed with LocalFree
  // whether or not it was used.
  std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // The trailing line break, spaces and final period are trimmed, so the text fits into a longer
  // sentence.
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                           wide.back() == L'.'))
    wide.pop_back();
  // When the system has no text for the code, the number itself is given.
  if (wide.empty()) return "Windows error " + std::to_string(error);
  return cfg::Narrow(wide);
}

}  // namespace win32line
