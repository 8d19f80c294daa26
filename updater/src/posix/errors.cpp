// Last-error state and the errno to system error code mapping.
#include "layer.h"

#include <cerrno>

namespace {

// A plain global: one value for the whole process, where Windows keeps one for each thread.
DWORD g_lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() {
  return g_lastError;
}

void SetLastError(DWORD code) {
  g_lastError = code;
}

namespace posix_layer {

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    // A missing folder on the path also gives ENOENT, so a caller that must tell the two apart
    // checks the path itself, as the failed-move code in files.cpp does.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL:
    case ESRCH: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EIO: return ERROR_IO_DEVICE;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    // Not zero, so an errno without a case of its own still reads as a failure.
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace posix_layer
