// The text files on Windows. A lock on one byte of the temporary file (LockFileEx) stands for the
// flock() of POSIX systems: the system drops it when its writer ends, however that happens.
// Every handle shares reading, writing and deleting, so that the lock alone tells a running
// writer, and the writer can rename or delete its file while it holds it.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "config/TextFile.h"
#include "config/Utf16.h"

namespace cfg {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The locked byte lies at 4 GiB, far beyond anything written, so that the lock never stands in
// the way of reading the file itself.
constexpr DWORD kLockOffsetHigh = 1;

bool Fail(int* error, int err) {
  if (error != nullptr) *error = err;
  return false;
}

// The errno value that stands for a Windows error, as the callers know them.
int ErrnoOf(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EWOULDBLOCK;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    default: return EIO;
  }
}

int LastErrno() { return ErrnoOf(GetLastError()); }

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// True when Windows takes the path's last name for a device, in any folder and with any
// extension: "COM1.ini" opens the first serial port. Such a name is never opened as a text file.
bool IsDeviceName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/:");
  std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& c : name) c = Upper(c);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (name == device) return true;
  return name.size() == 4 && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0) &&
         name[3] >= L'1' && name[3] <= L'9';
}

// Reads to the end, but never more than one byte past the limit: the file may grow after it was
// measured. Returns 0 or the errno value.
int ReadBounded(HANDLE h, std::string& bytes) {
  char buffer[64 * 1024];
  bytes.clear();
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) return LastErrno();
    if (n == 0) return 0;
    bytes.append(buffer, n);
    if (bytes.size() > kMaxFileBytes) return EFBIG;
  }
}

bool WriteAll(HANDLE h, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(bytes.size() - done);
    if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr)) return false;
    if (n == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += n;
  }
  return true;
}

bool Truncate(HANDLE h) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

bool TakeLock(HANDLE h) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// A plain file on a disk: no folder, no link or other reparse point, no device.
bool IsPlainFile(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// True when h is the file that the name stands for right now.
bool IsNamedBy(HANDLE h, const std::wstring& name) {
  BY_HANDLE_FILE_INFORMATION held{}, named{};
  if (!GetFileInformationByHandle(h, &held)) return false;
  const HANDLE other =
      CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  const bool same = GetFileInformationByHandle(other, &named) &&
                    held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                    held.nFileIndexHigh == named.nFileIndexHigh &&
                    held.nFileIndexLow == named.nFileIndexLow;
  CloseHandle(other);
  return same;
}

// Removes the file that h holds (not whatever bears its name by then) once h is closed.
void DeleteHeld(HANDLE h) {
  FILE_DISPOSITION_INFO remove{};
  remove.DeleteFile = TRUE;
  SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove);
}

// Opens the temporary file, creating it when missing, and takes its lock for this writer alone.
// The lock must sit on the file that still bears the name: a writer that held it before may have
// renamed it over its target, or a cleaner removed it, between our open and our lock; then the
// name is opened afresh. Returns the handle, or INVALID_HANDLE_VALUE with the errno value.
HANDLE OpenLockedTemporary(const std::wstring& temp, int& err) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    // FILE_FLAG_OPEN_REPARSE_POINT: a link in the temporary file's place is never followed.
    const HANDLE h = CreateFileW(
        temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      err = LastErrno();
      return h;
    }
    if (!TakeLock(h)) {
      err = LastErrno();
      CloseHandle(h);
      return INVALID_HANDLE_VALUE;
    }
    if (IsNamedBy(h, temp)) {
      if (IsPlainFile(h)) return h;
      CloseHandle(h);
      err = EEXIST;  // something that is no file stands in the way
      return INVALID_HANDLE_VALUE;
    }
    CloseHandle(h);
  }
  err = EWOULDBLOCK;
  return INVALID_HANDLE_VALUE;
}

// Writes the bytes into path's temporary file under its lock, written through and flushed, and
// moves it to path with the given MoveFileExW flags while the lock is held. On a failure the
// temporary goes, still under our lock, so that no other writer has it; *failedPath names the
// file of the step that failed (the temporary file, or path for the move).
bool WriteThroughTemporary(const std::string& path, const std::string& bytes, DWORD moveFlags,
                           int* error, std::string* failedPath) {
  const std::string tempPath = TemporaryPathOf(path);
  const auto failAt = [&](const std::string& where, int err) {
    if (failedPath != nullptr) *failedPath = where;
    return Fail(error, err);
  };
  if (bytes.size() > kMaxFileBytes) return failAt(path, EFBIG);
  const std::wstring target = Widen(path);
  const std::wstring temp = Widen(tempPath);
  int err = 0;
  const HANDLE h = OpenLockedTemporary(temp, err);
  if (h == INVALID_HANDLE_VALUE) return failAt(tempPath, err);
  const bool written = Truncate(h) && WriteAll(h, bytes) && FlushFileBuffers(h);
  const bool ok = written && MoveFileExW(temp.c_str(), target.c_str(), moveFlags);
  if (!ok) {
    err = LastErrno();
    DeleteHeld(h);
  }
  CloseHandle(h);  // drops the lock
  return ok || failAt(written ? path : tempPath, err);
}

}  // namespace

bool ReadSmallFile(const std::string& path, std::string& bytes, int* error) {
  const std::wstring wide = Widen(path);
  // Look before opening: a device name opens the device.
  if (IsDeviceName(wide)) return Fail(error, EINVAL);
  WIN32_FILE_ATTRIBUTE_DATA look{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &look))
    return Fail(error, LastErrno());
  if ((look.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Fail(error, EISDIR);
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail(error, LastErrno());
  // The name may have been pointed elsewhere since the look: check what was opened.
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  int err = 0;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info))
    err = EINVAL;
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    err = EISDIR;
  else if (!GetFileSizeEx(h, &size) || size.QuadPart > static_cast<LONGLONG>(kMaxFileBytes))
    err = EFBIG;
  if (err == 0) err = ReadBounded(h, bytes);
  CloseHandle(h);
  if (err != 0) {
    bytes.clear();
    return Fail(error, err);
  }
  return true;
}

SaveTarget SaveTargetOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return SaveTarget::None;  // the write tells the rest
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return SaveTarget::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return SaveTarget::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return SaveTarget::Other;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return SaveTarget::ReadOnly;
  return SaveTarget::Regular;
}

PathKind KindOfPath(const std::string& path) {
  const std::wstring wide = Widen(path);
  // The device namespace: a named pipe, or any other device such as \\.\COM3.
  if (wide.rfind(L"\\\\.\\pipe\\", 0) == 0) return PathKind::Fifo;
  if (IsDeviceName(wide) || wide.rfind(L"\\\\.\\", 0) == 0) return PathKind::Device;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return LastErrno() == ENOENT ? PathKind::Missing : PathKind::Other;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
}

// Not ReplaceFileW: it refuses a file that is still open (ERROR_SHARING_VIOLATION), and the
// writer must hold its lock until the rename is done.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, int* error,
                     std::string* failedPath) {
  return WriteThroughTemporary(path, bytes, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH,
                               error, failedPath);
}

// Without MOVEFILE_REPLACE_EXISTING the move never replaces a name that exists.
bool CreateFileOnce(const std::string& path, const std::string& bytes, int* error) {
  return WriteThroughTemporary(path, bytes, MOVEFILE_WRITE_THROUGH, error, nullptr);
}

void RemoveStaleTemporary(const std::string& path) {
  const std::wstring temp = Widen(TemporaryPathOf(path));
  const HANDLE h = CreateFileW(temp.c_str(), GENERIC_READ | DELETE, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  // A running writer holds the lock: leave its file alone. Ours, the file must still bear the
  // name, or we would remove another writer's fresh one.
  if (TakeLock(h) && IsPlainFile(h) && IsNamedBy(h, temp)) DeleteHeld(h);
  CloseHandle(h);
}

std::string SystemReason(int error) {
  // The C library of Windows has no text of its own for these.
  switch (error) {
    case EWOULDBLOCK: return "Resource temporarily unavailable";
    case ENAMETOOLONG: return "File name too long";
    default: return std::strerror(error);
  }
}

}  // namespace cfg
