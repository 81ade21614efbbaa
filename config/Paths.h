#pragma once
// How this system writes paths. Paths are UTF-8 strings on every system (on Windows the file
// functions convert them to UTF-16); a folder handed around ends in a separator.
#include <cstddef>
#include <string>

namespace cfg {

// The separator that this system writes: '/', or '\\' on Windows.
extern const char kPathSeparator;
// Every character that ends a folder's name in a path: "/", or "\\/" on Windows.
extern const char kPathSeparators[];

// True for a path that does not depend on the current folder: "/..." on POSIX systems, a drive
// with its root ("C:\...") or a network share ("\\server\...") on Windows.
bool IsAbsolutePath(const std::string& path);

// The index of the path's last separator; npos when it has none.
size_t LastSeparator(const std::string& path);

// The folder with a separator at its end; the system's own is added where one is missing.
std::string WithSeparator(std::string folder);

}  // namespace cfg
