// Shared pieces of the POSIX layer that are not Windows calls themselves.
#pragma once

#include "windows.h"

#include <sys/types.h>

namespace posix_layer {

// The Windows system error code a user would see for a failed POSIX call's errno.
DWORD ErrorFromErrno(int error);

// Opens `pid` for waiting without a pidfd: the handle polls /proc/PID/stat and counts the process as
// ended when it is gone, a zombie, or another process with a new start time holds its id. OpenProcess
// falls back to it where pidfd_open is refused.
HANDLE OpenProcessByProc(pid_t pid);

}  // namespace posix_layer
