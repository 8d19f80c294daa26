/*
 * Gives the tests temporary folders, file helpers and child processes whose lifetimes are tied to
 * C++ objects. HostProcess runs a process that lasts as long as a pipe stays open, while
 * UpdaterRun starts a program, polls for its exit and collects its stderr in the same loop. A
 * failed setup step throws with the errno text, and destructors remove the folders and reap the
 * children. The remaining helpers build exact path lengths and the expected message lines.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace updater_test {

namespace {

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads errno for the message, so nothing that may change errno can come between the failing call
// and this one.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

TempDir::TempDir(const std::string& base) {
  std::string pattern = (base.empty() ? std::filesystem::temp_directory_path().string() : base) + "/updater-XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable buffer.
  Check(mkdtemp(&pattern[0]) != nullptr, "mkdtemp");
  char real[PATH_MAX];
  Check(realpath(pattern.c_str(), real) != nullptr, "realpath");
  path_ = real;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  Check(static_cast<bool>(out), "write");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

void MakeDirs(const std::string& path) {
  std::filesystem::create_directories(path);
}

// The length must exceed base.size() + 1, because the subtractions are unsigned. With a base of 30
// characters and a length of 259, 228 remain, so one folder of 201 characters with its slash is
// added and the leaf gets 27.
std::string PathOfLength(const std::string& base, std::size_t length, const std::string& leaf) {
  std::string folder = base;
  // Folders of up to 200 characters until the leaf (at least leaf.size() + 1 characters) fits.
  while (length - folder.size() - 1 > 220) {
    folder += "/" + std::string(200, 'd');
    MakeDirs(folder);
  }
  const std::size_t leafLength = length - folder.size() - 1;
  if (leafLength < leaf.size()) throw std::runtime_error("path too short for its leaf");
  return folder + "/" + leaf + std::string(leafLength - leaf.size(), 'x');
}

HostProcess::HostProcess() {
  int fds[2];
  // Close-on-exec keeps the write end out of this child and of later ones. A copy held there would
  // stop cat from seeing end of input. The dup2 copy on descriptor 0 does not inherit the flag.
  Check(pipe2(fds, O_CLOEXEC) == 0, "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("cat"), nullptr};
  const int error = posix_spawnp(&pid_, "cat", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  stdinWrite_ = fds[1];
  // posix_spawnp returns its error instead of setting errno, so it is copied for Check's message.
  errno = error;
  Check(error == 0, "spawn host");
}

HostProcess::~HostProcess() {
  End();
}

void HostProcess::CloseInput() {
  if (stdinWrite_ >= 0) close(stdinWrite_);
  stdinWrite_ = -1;
}

void HostProcess::End() {
  CloseInput();
  // Blocks until cat ends, which is why the input has to be closed first. Resetting the id makes a
  // second End, such as the destructor's, do nothing.
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

UpdaterRun::UpdaterRun(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment) {
  int fds[2];
  Check(pipe2(fds, O_CLOEXEC) == 0, "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The name keeps its '=', so an override of PATH= does not also drop PATHEXT=.
    const std::string name = std::string(*entry).substr(0, std::strcspn(*entry, "=") + 1);
    bool replaced = false;
    for (const std::string& set : environment) replaced = replaced || set.compare(0, name.size(), name) == 0;
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& set : environment) envp.push_back(const_cast<char*>(set.c_str()));
  envp.push_back(nullptr);
  const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or the read end would never report end of file.
  close(fds[1]);
  stderrRead_ = fds[0];
  errno = error;
  Check(error == 0, "spawn updater");
}

UpdaterRun::~UpdaterRun() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (stderrRead_ >= 0) close(stderrRead_);
}

// Waits up to the timeout for one chunk of stderr and closes the pipe at end of file. Reading
// while the child runs keeps it from blocking on a full pipe.
void UpdaterRun::Drain(int timeoutMs) {
  pollfd entry = {stderrRead_, POLLIN, 0};
  if (stderrRead_ < 0 || poll(&entry, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  const ssize_t got = read(stderrRead_, buffer, sizeof buffer);
  if (got > 0) {
    stderr_.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0) {
    close(stderrRead_);
    stderrRead_ = -1;
  }
}

bool UpdaterRun::StillRunningAfter(int ms) {
  const long long end = NowMs() + ms;
  while (!exited_ && NowMs() < end) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    Drain(10);
    // Once the pipe is closed Drain returns at once, so this sleep keeps the loop from spinning.
    if (stderrRead_ < 0) usleep(10000);
  }
  return !exited_;
}

int UpdaterRun::Wait() {
  const long long end = NowMs() + 20000;
  while (!exited_) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (NowMs() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
      return -1;
    }
    Drain(10);
    if (stderrRead_ < 0) usleep(10000);
  }
  // Collects what was still in the pipe at exit. The turns are limited to 50 of at most 100 ms,
  // about 5 s, since a process that inherited stderr could hold the pipe open.
  for (int i = 0; i < 50 && stderrRead_ >= 0; ++i) Drain(100);
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string CopyUpdater(const std::string& folder, const std::string& name) {
  const std::string copy = folder + "/" + name;
  std::filesystem::copy_file(UPDATER_EXE, copy, std::filesystem::copy_options::overwrite_existing);
  Check(chmod(copy.c_str(), 0755) == 0, "chmod");
  return copy;
}

unsigned long UnusedPid() {
  // Stays in force if the file cannot be opened, as reading from a failed stream then leaves the
  // variable alone.
  unsigned long max = 4194304;
  std::ifstream in("/proc/sys/kernel/pid_max");
  in >> max;
  return max + 1;
}

std::string SuccessLine(const std::string& text) {
  return "MessageBoxA type=0x40 caption=\"\" text=\"" + text + "\"\n";
}

std::string FailureLine(unsigned code) {
  return "MessageBoxA type=0x10 caption=NULL text=\"Error installing update!\\nError code: " +
         std::to_string(code) + "\"\n";
}

}  // namespace updater_test
