#pragma once
// Reading and replacing the small text files beside the executable, safely: reads are bounded,
// and a file is replaced whole or not at all, without leaving temporary files behind. Paths are
// UTF-8 (converted to UTF-16 on Windows); errors are errno values on every system.
#include <cstddef>
#include <string>

namespace cfg {

// The largest text file that is read or written: far above any real one (they hold a few hundred
// bytes). A larger file counts as one that cannot be read, so that a huge or endless file cannot
// freeze the program or exhaust its memory.
constexpr size_t kMaxFileBytes = 1024 * 1024;

// Reads a whole regular file of at most kMaxFileBytes into bytes. Returns false, with the reason
// as an errno value in *error when given, for a file that cannot be opened, that is no regular
// file (a folder, a FIFO, a device: EISDIR or EINVAL; on Windows also a device's name such as
// "COM1.ini", which is never opened) or that is larger (EFBIG).
bool ReadSmallFile(const std::string& path, std::string& bytes, int* error = nullptr);

// What a path names. ReadSmallFile refuses anything but a regular file, with a reason (EISDIR,
// EINVAL) that says little of what the path is; a message tells it from this. Links are followed.
enum class PathKind { Missing, File, Folder, Fifo, Device, Socket, Other };
PathKind KindOfPath(const std::string& path);

// What stands at a path that a save of the user's choosing is to replace, a link not followed:
// tesmar-cli's --save and the window's 设置文件另存为 replace only a regular file that the user may
// write (or nothing there), and refuse a link or a read-only file rather than put a file in
// its place.
enum class SaveTarget {
  None,      // nothing: the save creates the file
  Regular,   // a regular file that the user may write
  ReadOnly,  // a regular file whose permissions (Windows: its read-only mark) forbid writing it
  Link,      // a symbolic link (Windows: any reparse point)
  Folder,
  Other,     // a device, a FIFO, a socket
};
SaveTarget SaveTargetOf(const std::string& path);

// The one temporary file that a save of path writes before it takes path's place: a hidden
// name beside path.
std::string TemporaryPathOf(const std::string& path);

// Replaces the file whole: the bytes go to path's temporary file, which is flushed to the disk
// and then renamed over path, so a failed or interrupted save leaves the old file as it was; on
// POSIX systems the folder is then synced, and a folder that cannot be synced fails the save
// (before anything changes, when it cannot even be opened: no read permission).
// While it writes, the writer holds an exclusive lock on its temporary file (flock() on POSIX
// systems, LockFileEx() on Windows, where MoveFileExW with write-through does the rename); a
// temporary left by a writer that died is taken over and so disappears with this save. Refuses
// bytes larger than kMaxFileBytes (EFBIG), since they could not be read back, and a temporary
// that another running writer holds (EWOULDBLOCK). Returns false, with the errno value in
// *error when given, on any failure, and in *failedPath the file of the step that failed: the
// temporary file while it is made and written, path for the rename, the folder (ending in the
// separator) when it cannot be opened or synced. A reason told with the wrong file misleads: a
// folder in the temporary file's place is not the file itself being one.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, int* error = nullptr,
                     std::string* failedPath = nullptr);

// Creates the file with these bytes unless a file of that name is there already, which is never
// replaced. The bytes go to path's temporary file first (as a save's do), so that the name never
// stands for a partly written file, and the folder is synced as a save's is. Returns true when
// this call created the file.
bool CreateFileOnce(const std::string& path, const std::string& bytes, int* error = nullptr);

// Removes the temporary file that an interrupted save of path left behind, unless a running
// writer holds it (its lock is still taken). Safe while other copies of the program run.
void RemoveStaleTemporary(const std::string& path);

// The system's reason for an errno value, e.g. "Permission denied".
std::string SystemReason(int error);

// What the user is told about a file that could not be written: the file's full path and the
// system's reason, one to a line.
std::string FailureDetail(const std::string& path, int error);

}  // namespace cfg
