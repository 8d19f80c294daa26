// Shared pieces of the POSIX layer that are not Windows calls themselves.
#pragma once

#include "windows.h"

#include <sys/types.h>

#include <string>

namespace posix_layer {

// The Windows system error code a user would see for a failed POSIX call's errno.
DWORD ErrorFromErrno(int error);

// Opens `pid` for waiting without a pidfd: the handle polls /proc/PID/stat and counts the process as
// ended when it is gone, a zombie, or another process with a new start time holds its id. OpenProcess
// falls back to it where pidfd_open is refused.
HANDLE OpenProcessByProc(pid_t pid);

// Makes the write-through renames of MoveFileExA durable: one sync of each folder that received one
// since the last flush. MoveFileExA leaves it to here so that a tree of files costs a sync per
// folder, not per file; MessageBoxA flushes before it shows the outcome of the moves.
void FlushMoves();

// Appends `text` in double quotes, with the backslash, the double quote and control bytes written as
// C escapes, so that it stays on one line.
void AppendQuoted(std::string& line, const char* text);

// Writes `line` to standard error in one write when it can take it at once; drops it otherwise. The
// installer runs without a console, so it must never wait for a reader.
void WriteLineToStderr(const std::string& line);

}  // namespace posix_layer
