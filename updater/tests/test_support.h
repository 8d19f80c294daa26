// Temporary folders, files and processes for the installer's tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace updater_test {

// A fresh folder under the system's temporary folder (its real path), removed with all it holds.
class TempDir {
 public:
  explicit TempDir(const std::string& base = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);  // "<missing>" when it cannot be read
bool Exists(const std::string& path);           // without following a final link
void MakeDirs(const std::string& path);

// Creates the folders of a path of exactly `length` characters below `base` and returns the path;
// its last component is `leaf` padded with 'x' characters.
std::string PathOfLength(const std::string& base, std::size_t length, const std::string& leaf);

// A host stand-in: a process that is not the installer's child and lives until its stdin closes.
class HostProcess {
 public:
  HostProcess();
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Closes the process's stdin: it ends and stays a zombie (its id taken) until reaped.
  void CloseInput();
  // Closes its stdin and reaps it.
  void End();

 private:
  pid_t pid_ = -1;
  int stdinWrite_ = -1;
};

// A started installer: its stderr collected, its exit awaited with a time limit. `environment` holds
// NAME=value entries set for it on top of the inherited ones.
class UpdaterRun {
 public:
  UpdaterRun(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment = {});
  ~UpdaterRun();
  UpdaterRun(const UpdaterRun&) = delete;
  UpdaterRun& operator=(const UpdaterRun&) = delete;

  // True while the program has not exited (after `ms` milliseconds of looking).
  bool StillRunningAfter(int ms);
  // Waits (at most 20 s, then kills it) and returns the exit code; -1 when it did not exit normally.
  int Wait();
  const std::string& stderrText() const { return stderr_; }

 private:
  void Drain(int timeoutMs);
  pid_t pid_ = -1;
  int stderrRead_ = -1;
  std::string stderr_;
  bool exited_ = false;
  int status_ = 0;
};

// Copies the built installer to `folder`/`name` (the program deletes its own file when it finishes).
std::string CopyUpdater(const std::string& folder, const std::string& name = "updater");

// One past the largest process id of the system: never a live process.
unsigned long UnusedPid();

// The line the installer shows for a message box, as the Linux layer writes it.
std::string SuccessLine(const std::string& text);
std::string FailureLine(unsigned code);

}  // namespace updater_test
