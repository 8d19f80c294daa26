// MoveFileExA, GetModuleFileNameA and the runtime library's listing and folder calls over POSIX.
#include "layer.h"

#include "direct.h"
#include "io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <set>
#include <string>

namespace {

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// The code a user would see for a failed move: a missing source is "file not found", a missing
// folder on the way to the destination "path not found".
BOOL FailMove(int error, const char* source) {
  if (error == ENOENT) {
    struct stat info;
    return Fail(lstat(source, &info) == 0 ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
  }
  return Fail(posix_layer::ErrorFromErrno(error));
}

std::string ParentOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return ".";
  if (slash == path) return "/";
  return std::string(path, slash);
}

// Makes the renames in `folder` durable.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void SyncParent(const char* path) {
  SyncFolder(ParentOf(path));
}

// Folders that received a write-through rename not yet made durable (see FlushMoves), and the one
// of them that received the last: the files of a folder are moved one after another.
std::set<std::string> g_unsyncedFolders;
const std::string* g_lastUnsynced = nullptr;

// Leaves the sync of a write-through rename into `path` to FlushMoves: the folders of a whole tree
// are synced once each instead of once for every file.
void DeferSync(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (g_lastUnsynced != nullptr && slash != nullptr && slash != path &&
      g_lastUnsynced->compare(0, std::string::npos, path, static_cast<size_t>(slash - path)) == 0) {
    return;
  }
  try {
    g_lastUnsynced = &*g_unsyncedFolders.insert(ParentOf(path)).first;
  } catch (const std::bad_alloc&) {
    SyncParent(path);
  }
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Copies `source` into a fresh file beside `destination` and renames it over the destination, so a
// failure never leaves a half-written destination; then removes the source.
BOOL CopyThenDelete(const char* source, const char* destination, DWORD flags) {
  struct stat info;
  if (lstat(source, &info) != 0) return FailMove(errno, source);
  if (!S_ISREG(info.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);

  const int in = open(source, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return FailMove(errno, source);
  std::string temporary = ParentOf(destination) + "/.moving-XXXXXX";
  const int out = mkostemp(&temporary[0], O_CLOEXEC);
  if (out < 0) {
    const int error = errno;
    close(in);
    return FailMove(error, source);
  }

  int error = 0;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(got))) {
      error = errno;
      break;
    }
  }
  if (error == 0 && fchmod(out, info.st_mode & 07777) != 0) error = errno;
  if (error == 0) {
    const timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(out, times);
  }
  if (error == 0 && (flags & MOVEFILE_WRITE_THROUGH) && fsync(out) != 0) error = errno;
  close(in);
  if (close(out) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), destination) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return FailMove(error, source);
  }
  // The copy must be durable before its original goes: they lie on different file systems, which a
  // crash need not leave in step.
  if (flags & MOVEFILE_WRITE_THROUGH) SyncParent(destination);
  // As on Windows, a copy whose original cannot be removed still counts as moved.
  unlink(source);
  return TRUE;
}

struct Listing {
  DIR* dir;
};

// The listing attributes of `entry`: from the entry type where the file system gives it, else from
// lstat. False when the entry is gone since it was listed.
bool AttributesOf(DIR* dir, const dirent& entry, unsigned* attributes) {
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {
    struct stat info;
    if (fstatat(dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
  }
  *attributes = type == DT_DIR ? _A_SUBDIR : type == DT_LNK ? FILE_ATTRIBUTE_REPARSE_POINT : _A_NORMAL;
  return true;
}

// Fills `data` with the next entry of the listing; false (errno ENOENT) after the last.
bool NextEntry(Listing& listing, struct _finddata64i32_t* data) {
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing.dir);
    if (entry == nullptr) {
      if (errno == 0) errno = ENOENT;
      return false;
    }
    const size_t length = std::strlen(entry->d_name);
    if (length >= sizeof data->name) continue;  // cannot be named in the entry record
    if (!AttributesOf(listing.dir, *entry, &data->attrib)) continue;
    std::memcpy(data->name, entry->d_name, length + 1);
    return true;
  }
}

}  // namespace

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  if (existingFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (newFileName == nullptr) {
    if (!(flags & MOVEFILE_DELAY_UNTIL_REBOOT)) return Fail(ERROR_INVALID_PARAMETER);
    if (unlink(existingFileName) != 0) return FailMove(errno, existingFileName);
    return TRUE;
  }
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED);
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
    struct stat info;
    if (lstat(newFileName, &info) == 0) return Fail(ERROR_ALREADY_EXISTS);
  }
  if (rename(existingFileName, newFileName) == 0) {
    if (flags & MOVEFILE_WRITE_THROUGH) DeferSync(newFileName);
    return TRUE;
  }
  const int error = errno;
  if (error == EXDEV && (flags & MOVEFILE_COPY_ALLOWED)) {
    return CopyThenDelete(existingFileName, newFileName, flags);
  }
  return FailMove(error, existingFileName);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (module != nullptr || fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) {
    SetLastError(posix_layer::ErrorFromErrno(errno));
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (static_cast<size_t>(length) >= size) {
    std::memcpy(fileName, path, size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path, static_cast<size_t>(length));
  fileName[length] = '\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(length);
}

std::intptr_t _findfirst64i32(const char* pattern, struct _finddata64i32_t* data) {
  const size_t length = pattern == nullptr ? 0 : std::strlen(pattern);
  if (length < 2 || std::strcmp(pattern + length - 2, "/*") != 0 || data == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const std::string folder(pattern, length - 2);
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return -1;
  Listing* listing = new (std::nothrow) Listing{dir};
  if (listing == nullptr) {
    closedir(dir);
    errno = ENOMEM;
    return -1;
  }
  if (!NextEntry(*listing, data)) {
    closedir(dir);
    delete listing;
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(listing);
}

int _findnext64i32(std::intptr_t handle, struct _finddata64i32_t* data) {
  if (handle == -1 || handle == 0 || data == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return NextEntry(*reinterpret_cast<Listing*>(handle), data) ? 0 : -1;
}

int _findclose(std::intptr_t handle) {
  if (handle == -1 || handle == 0) {
    errno = EINVAL;
    return -1;
  }
  Listing* listing = reinterpret_cast<Listing*>(handle);
  closedir(listing->dir);
  delete listing;
  return 0;
}

namespace posix_layer {

void FlushMoves() {
  for (const std::string& folder : g_unsyncedFolders) SyncFolder(folder);
  g_unsyncedFolders.clear();
  g_lastUnsynced = nullptr;
}

}  // namespace posix_layer

int _mkdir(const char* path) {
  return mkdir(path, 0777);
}

int _rmdir(const char* path) {
  return rmdir(path);
}
