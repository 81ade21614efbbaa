#include <windows.h>

#include <string>

#include "config/RunPlaces.h"
#include "config/Paths.h"
#include "config/Utf16.h"

bool FolderWritable(const std::string& dir) {
  // The access rights are only known by trying: a hidden file of a name of this process's own,
  // gone again when closed.
  const std::string probe = cfg::WithSeparator(dir) + ".tesmar-write-test-" +
                            std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(GetTickCount64());
  const HANDLE h = CreateFileW(
      cfg::Widen(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(cfg::Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
