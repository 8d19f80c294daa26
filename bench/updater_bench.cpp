// Moving a staged update of 10,000 small files in 100 folders into an empty installation folder:
// the installer, run as the host runs it (it waits for a live host process that ends at once), beside
// a plain walk of renames over a copy of the same tree, on a disk folder and on a memory file system.
// Only the run itself is timed: building the tree (and writing it to the disk), copying the program
// and removing the results are not.
//   updater_bench [--disk=DIR] [--memory=DIR] [--program=LABEL=PATH ...] [benchmark flags]
// Every --program runs beside this build's installer (e.g. a build of another revision); give
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true to interleave the runs.
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

using updater_test::HostProcess;
using updater_test::MakeDirs;
using updater_test::TempDir;
using updater_test::WriteFile;

// The staged update: folders "f00" to "f99" of files "file00" to "file99", 40 bytes each, written
// through to the disk as a downloaded update would be long before it is installed.
void BuildTree(const std::string& stage) {
  const std::string content(40, 'u');
  char name[32];
  for (int folder = 0; folder < kFolders; ++folder) {
    std::snprintf(name, sizeof name, "/f%02d", folder);
    const std::string path = stage + name;
    MakeDirs(path);
    for (int file = 0; file < kFilesPerFolder; ++file) {
      std::snprintf(name, sizeof name, "/file%02d", file);
      WriteFile(path + name, content);
    }
  }
  const int fd = open(stage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    syncfs(fd);
    close(fd);
  }
}

bool AllInstalled(const std::string& inst) {
  char last[32];
  std::snprintf(last, sizeof last, "/f%02d/file%02d", kFolders - 1, kFilesPerFolder - 1);
  struct stat info;
  return stat((inst + "/f00/file00").c_str(), &info) == 0 && stat((inst + last).c_str(), &info) == 0;
}

// The reference: makes each folder and renames each file into place, nothing more.
void RenameWalk(const std::string& source, const std::string& destination) {
  DIR* dir = opendir(source.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string from = source + "/" + entry->d_name;
    const std::string to = destination + "/" + entry->d_name;
    if (entry->d_type == DT_DIR) {
      mkdir(to.c_str(), 0777);
      RenameWalk(from, to);
    } else {
      rename(from.c_str(), to.c_str());
    }
  }
  closedir(dir);
}

// Starts `program` with `args`, its message box line going to /dev/null; -1 when it cannot start.
pid_t StartInstaller(const std::string& program, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

bool ExitsWithZero(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Installer(benchmark::State& state, const std::string& program, const std::string& base) {
  for (auto _ : state) {
    TempDir run(base);
    BuildTree(run / "stage");
    MakeDirs(run / "inst");
    const std::string copy = run / "updater";  // the installer deletes its own file
    std::filesystem::copy_file(program, copy);
    HostProcess host;
    const auto start = std::chrono::steady_clock::now();
    // The installer opens the live host, which then ends at once.
    const pid_t pid = StartInstaller(copy, {run / "stage", run / "inst", "Installed", std::to_string(host.pid())});
    host.CloseInput();
    const bool exited = ExitsWithZero(pid);
    state.SetIterationTime(SecondsSince(start));
    if (!exited || !AllInstalled(run / "inst")) {
      state.SkipWithError("the installer did not install the tree");
      break;
    }
  }
}

void Walk(benchmark::State& state, const std::string& base) {
  for (auto _ : state) {
    TempDir run(base);
    BuildTree(run / "stage");
    MakeDirs(run / "inst");
    const auto start = std::chrono::steady_clock::now();
    RenameWalk(run / "stage", run / "inst");
    state.SetIterationTime(SecondsSince(start));
    if (!AllInstalled(run / "inst")) {
      state.SkipWithError("the walk did not move the tree");
      break;
    }
  }
}

std::string FileSystemOf(const std::string& folder) {
  struct statfs info;
  if (statfs(folder.c_str(), &info) != 0) return "?";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    default: return "other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<std::pair<std::string, std::string>> bases = {{"disk", UPDATER_BENCH_DISK}, {"memory", "/dev/shm"}};
  std::vector<std::pair<std::string, std::string>> programs = {{"this", UPDATER_EXE}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--disk=", 0) == 0) {
      bases[0].second = arg.substr(7);
    } else if (arg.rfind("--memory=", 0) == 0) {
      bases[1].second = arg.substr(9);
    } else if (arg.rfind("--program=", 0) == 0 && arg.find('=', 10) != std::string::npos) {
      const std::size_t split = arg.find('=', 10);
      programs.emplace_back(arg.substr(10, split - 10), arg.substr(split + 1));
    } else {
      std::fprintf(stderr, "updater_bench: unknown argument %s\n", argv[i]);
      return 64;
    }
  }
  for (const auto& [kind, base] : bases) {
    const std::string label = kind + ":" + FileSystemOf(base);
    for (const auto& [name, program] : programs) {
      benchmark::RegisterBenchmark(("installer/" + name + "/" + label).c_str(), Installer, program, base)
          ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    }
    benchmark::RegisterBenchmark(("rename_walk/" + label).c_str(), Walk, base)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
