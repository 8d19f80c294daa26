// OpenProcess / WaitForSingleObject / CloseHandle over pidfd_open and poll, with a /proc polling
// fallback for systems that refuse pidfd_open.
#include "layer.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace {

// Takes one of two forms: with a pidfd, startTime is 0 and unused; with pidfd -1, pid and
// startTime together identify the process.
struct ProcessHandle {
  int pidfd;                     // -1 when the handle polls /proc
  pid_t pid;
  unsigned long long startTime;  // field 22 of /proc/PID/stat, to tell a reused id apart
};

enum class ProcState { Running, Ended };

// Reads the state letter and start time of /proc/PID/stat; false when the process is gone.
bool ReadProcStat(pid_t pid, char* state, unsigned long long* startTime) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return false;
  char line[1024];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return false;
  // The command name sits in parentheses and may itself hold ')' and spaces: fields follow the last.
  const char* p = std::strrchr(line, ')');
  if (p == nullptr) return false;
  ++p;
  // Fields 3 (state) to 22 (start time).
  int field = 2;
  // The last parenthesis closes field 2, so the first word after it is field 3. For "7 (a) b) S 1
  // ..." the state is S.
  while (*p != '\0' && field < 22) {
    while (*p == ' ') ++p;
    ++field;
    if (field == 3) *state = *p;
    if (field == 22) return std::sscanf(p, "%llu", startTime) == 1;
    while (*p != '\0' && *p != ' ') ++p;
  }
  return false;
}

ProcState PollProc(const ProcessHandle& handle) {
  char state = 0;
  unsigned long long start = 0;
  // An unreadable or short record also counts as ended.
  if (!ReadProcStat(handle.pid, &state, &start)) return ProcState::Ended;
  if (start != handle.startTime || state == 'Z' || state == 'X' || state == 'x') return ProcState::Ended;
  return ProcState::Running;
}

long long NowMs() {
  timespec now;
  // Monotonic time, so setting the system clock neither shortens nor extends a wait.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return nullptr;
}

}  // namespace

namespace posix_layer {

HANDLE OpenProcessByProc(pid_t pid) {
  // Signal 0 sends nothing and just probes. A refusal for lack of permission means the process
  // exists, so only ESRCH fails here.
  if (kill(pid, 0) != 0 && errno == ESRCH) return Fail(ERROR_INVALID_PARAMETER);
  char state = 0;
  unsigned long long start = 0;
  if (!ReadProcStat(pid, &state, &start)) return Fail(ERROR_INVALID_PARAMETER);
  ProcessHandle* handle = new (std::nothrow) ProcessHandle{-1, pid, start};
  if (handle == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

}  // namespace posix_layer

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  // Process 0 (and kill's process-group forms) never name one process.
  if (processId == 0 || processId > static_cast<DWORD>(INT_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  const pid_t pid = static_cast<pid_t>(processId);
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    // From here the handle owns the descriptor; if the allocation fails, it has to be closed by
    // hand.
    ProcessHandle* handle = new (std::nothrow) ProcessHandle{static_cast<int>(fd), pid, 0};
    if (handle == nullptr) {
      close(static_cast<int>(fd));
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return handle;
  }
  // Other errors, such as an unsupported or forbidden call, fall through to the /proc form. errno
  // has to be read before another call changes it.
  if (errno == ESRCH || errno == EINVAL) return Fail(ERROR_INVALID_PARAMETER);
#endif
  return posix_layer::OpenProcessByProc(pid);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const ProcessHandle& handle = *static_cast<ProcessHandle*>(object);
  const long long deadline = milliseconds == INFINITE ? -1 : NowMs() + milliseconds;
  for (;;) {
    long long left = deadline < 0 ? -1 : deadline - NowMs();
    // Keeps a passed deadline from giving a negative timeout, which poll would take as waiting
    // forever.
    if (left < 0 && deadline >= 0) left = 0;
    if (handle.pidfd >= 0) {
      pollfd entry = {handle.pidfd, POLLIN, 0};
      // poll takes an int, so a wait of 3000000000 ms first runs for 2147483647; the deadline
      // check below then sends the loop round again for the rest.
      const int timeout = left < 0 ? -1 : static_cast<int>(left < INT_MAX ? left : INT_MAX);
      const int ready = poll(&entry, 1, timeout);
      if (ready > 0) return WAIT_OBJECT_0;
      if (ready < 0 && errno != EINTR) {
        SetLastError(posix_layer::ErrorFromErrno(errno));
        return WAIT_FAILED;
      }
      if (ready == 0 && left >= 0 && NowMs() >= deadline) return WAIT_TIMEOUT;
    } else {
      // Checked before the time left, so a wait of 0 ms still reports an ended process.
      if (PollProc(handle) == ProcState::Ended) return WAIT_OBJECT_0;
      if (left == 0) return WAIT_TIMEOUT;
      long long step = 20;
      // Shortens the last pause: a 50 ms wait sleeps about 20, 20 and 10.
      if (left > 0 && left < step) step = left;
      const timespec pause = {0, static_cast<long>(step) * 1000000L};
      nanosleep(&pause, nullptr);
    }
  }
}

// Frees a handle from either open path. The process itself is not affected, and the handle must
// not be used again.
BOOL CloseHandle(HANDLE object) {
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ProcessHandle* handle = static_cast<ProcessHandle*>(object);
  if (handle->pidfd >= 0) close(handle->pidfd);
  delete handle;
  return TRUE;
}
