// Preloaded into the installer by the tests that stop it part-way, as a crash would:
//   UPDATER_KILL_AFTER_RENAMES=N  SIGKILL right after the Nth successful rename
//   UPDATER_KILL_AT_FSYNC=N       SIGKILL as the Nth fsync starts
//   UPDATER_FSYNC_LOG=PATH        appends the path of every file or folder it syncs, one a line
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

// Counts a call and stops the process when the count set in `variable` is reached.
void CountAndStop(const char* variable, long& calls) {
  const char* limit = std::getenv(variable);
  if (limit != nullptr && ++calls == std::atol(limit)) kill(getpid(), SIGKILL);
}

void LogSync(int fd) {
  const char* log = std::getenv("UPDATER_FSYNC_LOG");
  if (log == nullptr) return;
  char link[64];
  char path[PATH_MAX + 1];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, PATH_MAX);
  if (length < 0) return;
  path[length] = '\n';
  const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (out < 0) return;
  const ssize_t written = write(out, path, static_cast<size_t>(length) + 1);
  (void)written;
  close(out);
}

long g_renames = 0;
long g_fsyncs = 0;

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  const int result = real(from, to);
  if (result == 0) CountAndStop("UPDATER_KILL_AFTER_RENAMES", g_renames);
  return result;
}

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  CountAndStop("UPDATER_KILL_AT_FSYNC", g_fsyncs);
  LogSync(fd);
  return real(fd);
}
