#pragma once
// The standard streams of a program that was started without them.

namespace cfg {

// Opens each of the standard descriptors 0, 1 and 2 that is closed on the null device, so that
// nothing the program opens later takes one of their numbers: a serial port opened as
// descriptor 2 would receive all that is written to standard error (a trace, a warning of the
// toolkit). Each program calls it first thing in main, before anything is opened. False when the
// null device cannot be opened: the program must not go on then.
//
// Windows needs nothing of this (it returns true): a new handle is never given the number of a
// closed standard stream there, a missing standard handle is NULL, which no CreateFile returns,
// and the C library keeps its descriptors 0-2 taken even without a handle behind them, so that
// _open never hands them out.
bool OpenMissingStandardStreams();

}  // namespace cfg
