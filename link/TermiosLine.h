#pragma once
// The serial library's line codes in termios terms.
#include <termios.h>

namespace termline {

// The termios speed of a baud code (linecode::kBaud1200 ... kBaud38400); B0 for any other code.
speed_t SpeedOf(int baudCode);

// Raw mode: no echo, no line editing, no character translation, no flow control, the modem lines
// ignored, and a read returns at once with whatever has arrived.
void MakeRaw(termios& t);

// Raw mode with the speed of baudCode and the data bits, stop bits and parity of the mode word
// (parity | data bits | stop bits). Returns false, leaving t alone, when the baud code is unknown
// or the mode word holds a bit or parity code outside the library's codes.
bool Apply(int baudCode, int mode, termios& t);

}  // namespace termline
