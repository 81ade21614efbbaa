// The text files on POSIX systems: flock() stands for a running writer, link() creates a file
// without replacing one.
#include "config/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cfg {

namespace {

bool Fail(int* error, int err) {
  if (error != nullptr) *error = err;
  return false;
}

// The reason a file of this kind cannot be read as text; 0 for a regular file of fitting size.
int Unreadable(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (st.st_size > static_cast<off_t>(kMaxFileBytes)) return EFBIG;
  return 0;
}

// Reads to the end, but never more than one byte past the limit: the file may grow after it was
// measured. Returns 0 or the errno value.
int ReadBounded(int fd, std::string& bytes) {
  char buffer[64 * 1024];
  bytes.clear();
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > kMaxFileBytes) return EFBIG;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Opens the folder that holds path, whose fsync() makes a new or renamed name in it durable.
int OpenFolderOf(const std::string& path) {
  return ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// True when fd is the file that the name stands for right now.
bool IsNamedBy(int fd, const std::string& name) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Opens the temporary file, creating it when missing, and takes its lock for this writer alone.
// The lock must sit on the file that still bears the name: a writer that held it before may have
// renamed it over its target, or a cleaner removed it, between our open and our lock; then the
// name is opened afresh. Returns the descriptor, or -1 with errno set.
int OpenLockedTemporary(const std::string& temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd =
        ::open(temp.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    if (IsNamedBy(fd, temp)) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
      ::close(fd);
      errno = EEXIST;  // something that is no file stands in the way
      return -1;
    }
    ::close(fd);
  }
  errno = EWOULDBLOCK;
  return -1;
}

// Opens path's temporary file under its lock and fills it with the bytes, flushed to the disk,
// with the given permissions. Returns the descriptor, which holds the lock, or -1 with errno set
// (a temporary that was opened goes again, still under our lock).
int FillLockedTemporary(const std::string& temp, const std::string& bytes, mode_t mode) {
  const int fd = OpenLockedTemporary(temp);
  if (fd < 0) return -1;
  if (::ftruncate(fd, 0) == 0 && ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) &&
      ::fsync(fd) == 0) {
    return fd;
  }
  const int err = errno;
  ::unlink(temp.c_str());
  ::close(fd);
  errno = err;
  return -1;
}

// Fills path's temporary file with the bytes under its lock and puts it in place: renamed over
// path when replace is set, otherwise linked to path, which never replaces a name that exists.
// Then the folder is synced, so that the new name survives a power cut. The folder is opened
// before anything changes: one that cannot be synced (no read permission) fails the write while
// the old file still stands. A failed sync fails the write too, although the new file is then in
// place. Returns false with the errno value in *error and the file of the step that failed in
// *failedPath (the folder, the temporary file, or path for the rename) on any failure.
bool PlaceThroughTemporary(const std::string& path, const std::string& bytes, mode_t mode,
                           bool replace, int* error, std::string* failedPath) {
  const auto failAt = [&](const std::string& where, int err) {
    if (failedPath != nullptr) *failedPath = where;
    return Fail(error, err);
  };
  if (bytes.size() > kMaxFileBytes) return failAt(path, EFBIG);
  const int dir = OpenFolderOf(path);
  if (dir < 0) return failAt(FolderOf(path), errno);
  const std::string temp = TemporaryPathOf(path);
  const int fd = FillLockedTemporary(temp, bytes, mode);
  int err = fd < 0 ? errno : 0;
  std::string where = temp;
  if (fd >= 0) {
    const bool placed = replace ? std::rename(temp.c_str(), path.c_str()) == 0
                                : ::link(temp.c_str(), path.c_str()) == 0;
    if (!placed) {
      err = errno;
      where = path;
    }
    // Still under our lock: no other writer has the temporary.
    if (!placed || !replace) ::unlink(temp.c_str());
    ::close(fd);  // drops the lock
  }
  if (err == 0 && ::fsync(dir) != 0) {
    err = errno;
    where = FolderOf(path);
  }
  ::close(dir);
  return err == 0 || failAt(where, err);
}

}  // namespace

bool ReadSmallFile(const std::string& path, std::string& bytes, int* error) {
  // Look before opening: opening a device or a FIFO may have effects or wait for a writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(error, errno);
  if (const int err = Unreadable(st)) return Fail(error, err);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Fail(error, errno);
  // The name may have been pointed elsewhere since the look: check what was opened.
  int err = ::fstat(fd, &st) != 0 ? errno : Unreadable(st);
  if (err == 0) err = ReadBounded(fd, bytes);
  ::close(fd);
  if (err != 0) {
    bytes.clear();
    return Fail(error, err);
  }
  return true;
}

SaveTarget SaveTargetOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return SaveTarget::None;  // the write tells what is wrong
  if (S_ISLNK(st.st_mode)) return SaveTarget::Link;
  if (S_ISDIR(st.st_mode)) return SaveTarget::Folder;
  if (!S_ISREG(st.st_mode)) return SaveTarget::Other;
  // No write permission for anyone, or none for this user: root, who may write it all the same,
  // is stopped by the first, as the file's owner meant (a file of /proc is such a one).
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return SaveTarget::ReadOnly;
  if (::access(path.c_str(), W_OK) != 0 && errno == EACCES) return SaveTarget::ReadOnly;
  return SaveTarget::Regular;
}

PathKind KindOfPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? PathKind::Missing : PathKind::Other;
  if (S_ISREG(st.st_mode)) return PathKind::File;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  if (S_ISFIFO(st.st_mode)) return PathKind::Fifo;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return PathKind::Device;
  if (S_ISSOCK(st.st_mode)) return PathKind::Socket;
  return PathKind::Other;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, int* error,
                     std::string* failedPath) {
  // Keep the old file's permissions; a new file gets the usual ones.
  struct stat st {};
  const mode_t mode = (::stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
  return PlaceThroughTemporary(path, bytes, mode, true, error, failedPath);
}

bool CreateFileOnce(const std::string& path, const std::string& bytes, int* error) {
  return PlaceThroughTemporary(path, bytes, 0644, false, error, nullptr);
}

void RemoveStaleTemporary(const std::string& path) {
  const std::string temp = TemporaryPathOf(path);
  const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  // A running writer holds the lock: leave its file alone. Ours, the file must still bear the
  // name, or we would remove another writer's fresh one.
  struct stat st {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      IsNamedBy(fd, temp)) {
    ::unlink(temp.c_str());
  }
  ::close(fd);
}

std::string SystemReason(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);  // the GNU version returns the text
}

}  // namespace cfg
