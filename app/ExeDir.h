#pragma once
#include <string>

// The folder that holds the running executable, as the kernel reports it, ending in "/". Every
// text file and the manual are found there. Falls back to "./" if the kernel cannot tell.
std::string GetExeDir();

// The given folder with "/" at its end, or GetExeDir() when none is given (tests and tools give
// one; the program does not).
std::string ExeDirOr(const std::string& given);

// The application's name: the executable's file name without its extension.
std::string GetAppName();
