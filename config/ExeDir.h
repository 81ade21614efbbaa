#pragma once
#include <string>

// The folder that holds the running executable, as the system reports it, ending in the path
// separator ("/", or "\" on Windows). Every text file and the manual are found there. Falls back
// to the current folder if the system cannot tell.
std::string GetExeDir();

// The given folder with a separator at its end, or GetExeDir() when none is given (tests and
// tools give one; the program does not).
std::string ExeDirOr(const std::string& given);

// The application's name: the executable's file name without its extension.
std::string GetAppName();

// The running executable's full path in UTF-8 (/proc/self/exe on Linux, GetModuleFileNameW on
// Windows); empty when the system cannot tell.
std::string ExecutablePath();
