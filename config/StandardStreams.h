#pragma once
// The standard streams of a program that was started without them.

namespace cfg {

// Opens each of the standard descriptors 0, 1 and 2 that is closed on the null device, so that
// nothing the program opens later takes one of their numbers: a serial port opened as
// descriptor 2 would receive all that is written to standard error (a trace, a warning of the
// toolkit). Each program calls it first thing in main, before anything is opened. False when the
// null device cannot be opened: the program must not go on then.
//
// Windows needs nothing of this (it returns true): handles are not numbered like descriptors,
// so no CreateFile gives a port the number of a missing standard stream; a missing standard
// handle is NULL, which no CreateFile returns; and a C stream without a handle behind it (its
// descriptor -2) writes nowhere, never through a descriptor that _open hands out later.
bool OpenMissingStandardStreams();

}  // namespace cfg
