// End-to-end runs of the built installer (a fresh copy each time: it deletes its own file) on
// temporary folders, waiting on a real host stand-in.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using updater_test::CopyUpdater;
using updater_test::Exists;
using updater_test::FailureLine;
using updater_test::HostProcess;
using updater_test::MakeDirs;
using updater_test::PathOfLength;
using updater_test::ReadFile;
using updater_test::UpdaterRun;
using updater_test::SuccessLine;
using updater_test::TempDir;
using updater_test::WriteFile;

// Gives each test its own temporary folder with an empty staging folder, an empty installation
// folder and a fresh copy of the installer in a separate bin folder. Tests that run the installer
// more than once must copy it again after a run that deleted it.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(dir / "bin");
    MakeDirs(stage);
    MakeDirs(inst);
    program = CopyUpdater(dir / "bin");
  }

  // Runs the installer on `stagePath` and `instPath` for a host that ends at once (its id stays
  // taken until the run is over), with `more` words after the process id; returns the exit code.
  int InstallWithHost(const std::string& stagePath, const std::string& instPath, const std::string& message,
                      const std::vector<std::string>& more = {}) {
    HostProcess host;
    // The order is the one WinMain reads: staging folder, installation folder, message, process
    // id. Extra words can only follow the id, as they would otherwise shift it out of fourth
    // place.
    std::vector<std::string> args = {stagePath, instPath, message, std::to_string(host.pid())};
    args.insert(args.end(), more.begin(), more.end());
    UpdaterRun run(program, args);
    host.CloseInput();
    const int code = run.Wait();
    output = run.stderrText();
    return code;
  }

  // Must stay above the two paths, whose initializers use it: members are initialized in the order
  // they are declared.
  TempDir dir;
  const std::string stage = dir / "update files";
  const std::string inst = dir / "game dir";
  std::string program;
  std::string output;
};

TEST_F(ProgramTest, MainRoadWaitsForTheHostThenInstalls) {
  WriteFile(stage + "/game.bin", "v2");
  MakeDirs(stage + "/data/new");
  WriteFile(stage + "/data/new/level", "v2 level");
  WriteFile(stage + "/data/pak0", "v2 pak");
  WriteFile(inst + "/game.bin", "v1");
  MakeDirs(inst + "/data");
  WriteFile(inst + "/data/pak0", "v1 pak");
  WriteFile(inst + "/data/config", "player's");

  HostProcess host;
  UpdaterRun run(program, {stage, inst, "Update installed!", std::to_string(host.pid())});
  // Stops the test if the installer has already ended, since the checks that follow only mean
  // something while it is waiting.
  ASSERT_TRUE(run.StillRunningAfter(400)) << run.stderrText();
  EXPECT_EQ(ReadFile(inst + "/game.bin"), "v1");  // nothing moves while the host lives
  EXPECT_EQ(ReadFile(stage + "/game.bin"), "v2");
  EXPECT_TRUE(Exists(program));

  host.CloseInput();
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(run.stderrText(), SuccessLine("Update installed!"));
  EXPECT_EQ(ReadFile(inst + "/game.bin"), "v2");
  EXPECT_EQ(ReadFile(inst + "/data/pak0"), "v2 pak");
  EXPECT_EQ(ReadFile(inst + "/data/new/level"), "v2 level");
  // This file was never staged. It survives because the walk ignores the failure to create a
  // folder that already exists and moves the staged entries into it one by one.
  EXPECT_EQ(ReadFile(inst + "/data/config"), "player's");
  EXPECT_FALSE(Exists(stage));
  EXPECT_FALSE(Exists(program)) << "the installer deletes its own file";
}

TEST_F(ProgramTest, EachArgumentReachesTheProgramAsOneWord) {
  // SplitCommandLine treats bytes 0x01 to 0x20 and 0x80 to 0xFF as separators outside quotes, so
  // these rows pass only if each argument arrives quoted. The empty text arrives as two quotes:
  // the opening one is skipped, the closing one becomes the NUL, and the empty word still counts,
  // leaving the process id fourth.
  const struct {
    const char* name;
    std::string stageName;
    std::string instName;
    std::string message;
    std::string shown;  // the message as the box line writes it
    std::vector<std::string> more;
  } cases[] = {
      {"paths with spaces and tabs", "update\tfiles  2", " game\tdir ", "Update installed, enjoy",
       "Update installed, enjoy", {}},
      {"an empty success text", "stage", "inst", "", "", {}},
      {"bytes 0x80 to 0xFF", "mise \xe0 jour", "jeu\x80\xff", "Termin\xe9\xa0!", "Termin\xe9\xa0!", {}},
      {"separators and control bytes only", "s", "i", " \t\x01 ", " \\t\\x01 ", {}},
      {"a fifth word and more are ignored", "s5", "i5", "done", "done", {"fifth word", "6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = dir / c.stageName;
    const std::string to = dir / c.instName;
    MakeDirs(from);
    MakeDirs(to);
    WriteFile(from + "/game.bin", c.name);
    // The run before this one deleted its own program file, so each row needs a new copy.
    program = CopyUpdater(dir / "bin");
    EXPECT_EQ(InstallWithHost(from, to, c.message, c.more), 0);
    EXPECT_EQ(output, SuccessLine(c.shown));
    EXPECT_EQ(ReadFile(to + "/game.bin"), c.name);
    EXPECT_FALSE(Exists(from));
  }
}

// SplitCommandLine knows no escape for a double quote and ends a quoted word at the first one.
// Such an argument would be cut and the words after it shifted, so the program has to stop before
// it touches a file.
TEST_F(ProgramTest, AnArgumentWithADoubleQuoteIsRefusedBeforeAnything) {
  WriteFile(stage + "/game.bin", "v2");
  HostProcess host;  // alive throughout: a refusal does not wait for it
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"in the success text", {stage, inst, "Update \"done\"", std::to_string(host.pid())},
       "updater: argument 3 holds a double quote, which the command line cannot carry: \"Update \\\"done\\\"\"\n"},
      {"around a path", {"\"" + stage + "\"", inst, "done", std::to_string(host.pid())},
       "updater: argument 1 holds a double quote, which the command line cannot carry: \"\\\"" + stage +
           "\\\"\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdaterRun run(program, c.args);
    // The host is still alive here, so an installer that had gone on to wait for it would not
    // return from this call.
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.stderrText(), c.line);
    EXPECT_EQ(ReadFile(stage + "/game.bin"), "v2");
    EXPECT_TRUE(Exists(program));
  }
}

// Stages three nested folders of four files, each holding its own name; returns the names.
std::vector<std::string> StageTwelveFiles(const std::string& stage) {
  std::vector<std::string> names;
  // The loop variable is a std::string so that adding the file name joins text; two plain
  // character pointers could not be added. Each folder carries its own slash, which gives names
  // such as "a" and "data/maps/d".
  for (const std::string folder : {"", "data/", "data/maps/"}) {
    MakeDirs(stage + "/" + folder);
    for (const char* file : {"a", "b", "c", "d"}) {
      names.push_back(folder + file);
      WriteFile(stage + "/" + names.back(), names.back());
    }
  }
  return names;
}

// The environment that preloads the stop shim with `setting` (a sanitized build lets it come first).
std::vector<std::string> WithStopShim(const std::string& setting) {
  // The variable may be unset, and a std::string must not be built from a null pointer. Options
  // already set are kept, with the extra one added after a colon.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + UPDATER_STOP_SHIM, setting,
          std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
}

// The installer is killed at a chosen rename or at its first fsync. The folders are flushed only
// when the outcome is about to be shown, so the fsync row expects all twelve files moved.
TEST_F(ProgramTest, AStopBetweenTheMovesAndTheirFlushLosesNoFile) {
  const struct {
    const char* name;
    std::string setting;
    std::size_t moved;
  } cases[] = {
      {"after the first move", "UPDATER_KILL_AFTER_RENAMES=1", 1},
      {"half way", "UPDATER_KILL_AFTER_RENAMES=6", 6},
      {"after the last move", "UPDATER_KILL_AFTER_RENAMES=12", 12},
      {"as the flush starts", "UPDATER_KILL_AT_FSYNC=1", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A killed run leaves files in both trees, so each row starts again from empty ones.
    std::filesystem::remove_all(stage);
    std::filesystem::remove_all(inst);
    MakeDirs(inst);
    const std::vector<std::string> names = StageTwelveFiles(stage);
    program = CopyUpdater(dir / "bin");
    HostProcess host;
    UpdaterRun run(program, {stage, inst, "done", std::to_string(host.pid())}, WithStopShim(c.setting));
    host.CloseInput();
    EXPECT_EQ(run.Wait(), -1) << "stopped by the signal";
    EXPECT_EQ(run.stderrText(), "") << "the outcome is shown only after the flush";
    std::size_t moved = 0;
    for (const std::string& name : names) {
      const bool installed = Exists(inst + "/" + name);
      // Exactly one of the two places must hold the file: neither would mean it was lost, both
      // that the move was only half done.
      EXPECT_NE(installed, Exists(stage + "/" + name)) << name;
      EXPECT_EQ(ReadFile((installed ? inst : stage) + "/" + name), name);
      moved += installed;
    }
    // Only the number is compared, because the order in which a folder lists its entries is not
    // fixed.
    EXPECT_EQ(moved, c.moved);
  }
}

// Twelve files go into three folders, so three lines are expected in the log, not twelve. A folder
// synced twice would add a line and fail the comparison.
TEST_F(ProgramTest, EachFolderThatReceivedFilesIsSyncedOnce) {
  StageTwelveFiles(stage);
  const std::string log = dir / "fsync.log";
  HostProcess host;
  UpdaterRun run(program, {stage, inst, "done", std::to_string(host.pid())},
                 WithStopShim("UPDATER_FSYNC_LOG=" + log));
  host.CloseInput();
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(run.stderrText(), SuccessLine("done"));
  std::istringstream lines(ReadFile(log));
  std::vector<std::string> synced;
  for (std::string line; std::getline(lines, line);) synced.push_back(line);
  // Sorting removes any dependence on the order in which the folders were flushed.
  std::sort(synced.begin(), synced.end());
  EXPECT_EQ(synced, (std::vector<std::string>{inst, inst + "/data", inst + "/data/maps"}));
}

// Both tree walks skip every name that begins with a dot, not just "." and "..". The file is
// therefore neither moved nor deleted, the final _rmdir fails on a folder that is not empty, and
// that result is ignored, so the run still reports success.
TEST_F(ProgramTest, ADotFileStaysWithItsStagingFolder) {
  WriteFile(stage + "/.lock", "x");
  WriteFile(stage + "/readme", "new");
  EXPECT_EQ(InstallWithHost(stage, inst, "done"), 0);
  EXPECT_EQ(output, SuccessLine("done"));
  EXPECT_EQ(ReadFile(inst + "/readme"), "new");
  EXPECT_FALSE(Exists(inst + "/.lock"));
  EXPECT_EQ(ReadFile(stage + "/.lock"), "x");
  EXPECT_FALSE(Exists(stage + "/readme"));
}

// The listing fails to open, MoveEntries returns with no failure recorded, and the run takes the
// success path, including the deletion of its own file.
TEST_F(ProgramTest, AMissingStagingFolderIsASuccess) {
  EXPECT_EQ(InstallWithHost(dir / "no update here", inst, "Nothing to do"), 0);
  EXPECT_EQ(output, SuccessLine("Nothing to do"));
  EXPECT_FALSE(Exists(program));
}

// Code 3 is a missing path and code 5 is access denied, from moving a file onto a folder.
TEST_F(ProgramTest, AFailedMoveShowsItsCodeAndStillDeletesTheStagingFolder) {
  const struct {
    const char* name;
    std::string installation;
    unsigned code;
  } cases[] = {
      {"missing installation folder", dir / "not installed", 3},
      {"a folder in the way of a file", inst, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row's run deleted the staging folder, so it is built again here.
    MakeDirs(stage);
    WriteFile(stage + "/game.bin", "v2");
    MakeDirs(inst + "/game.bin/sub");
    program = CopyUpdater(dir / "bin");
    // The exit code is 0 even though the move failed. WinMain returns 1 only when it cannot open
    // the host's process; a failed move shows only in the message.
    EXPECT_EQ(InstallWithHost(stage, c.installation, "unused"), 0);
    EXPECT_EQ(output, FailureLine(c.code));
    EXPECT_FALSE(Exists(stage));
    EXPECT_FALSE(Exists(program));
  }
}

// A path of 260 characters needs 261 bytes with its NUL: JoinPath gets 260 from snprintf, which is
// not below the buffer size, and reports 206. DeleteDirectoryTree meets the same limit and skips
// the entry, so the file stays.
TEST_F(ProgramTest, AStagedPathThatDoesNotFitFailsWith206AndIsLeftAlone) {
  const std::string file = PathOfLength(stage, 260, "long");
  WriteFile(file, "x");
  EXPECT_EQ(InstallWithHost(stage, inst, "unused"), 0);
  EXPECT_EQ(output, FailureLine(206));
  EXPECT_EQ(ReadFile(file), "x");
}

// Three words leave the fourth slot null, which ends the run with 0. The last two rows both parse
// to 0, "host" for want of digits and 4294967296 for being one above the 32-bit maximum;
// OpenProcess refuses 0, and the result is 1.
TEST_F(ProgramTest, ExitsAtOnceWithoutAFourthWordOrAProcessToWaitFor) {
  WriteFile(stage + "/game.bin", "v2");
  const struct {
    const char* name;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"no words", {}, 0},
      {"three words", {stage, inst, "msg"}, 0},
      {"an unknown process", {stage, inst, "msg", std::to_string(updater_test::UnusedPid())}, 1},
      {"a non-numeric process id", {stage, inst, "msg", "host"}, 1},
      {"an id beyond 32 bits", {stage, inst, "msg", "4294967296"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdaterRun run(program, c.args);
    EXPECT_EQ(run.Wait(), c.code);
    EXPECT_EQ(run.stderrText(), "");
    EXPECT_EQ(ReadFile(stage + "/game.bin"), "v2");
    EXPECT_TRUE(Exists(program));
  }
}

// At 258 characters the result is below the limit of 259 and the file is deleted. At 259 the
// buffer holds only 258 characters and the result is 259, so the deletion is skipped.
TEST_F(ProgramTest, DeletesItsOwnFileOnlyWhenItsPathWasNotCut) {
  // GetModuleFileNameA is asked for 259 characters: a 258-character path is whole, a 259 one may be cut.
  for (const std::size_t length : {258u, 259u}) {
    SCOPED_TRACE(length);
    const std::string copy = PathOfLength(dir / "bin", length, "updater");
    MakeDirs(copy.substr(0, copy.rfind('/')));
    program = CopyUpdater(copy.substr(0, copy.rfind('/')), copy.substr(copy.rfind('/') + 1));
    // The test depends on hitting the boundary exactly, so a helper that built a path of another
    // length must stop it.
    ASSERT_EQ(program.size(), length);
    // The first pass removes the staging folder, so the second runs without one, which still
    // counts as success.
    EXPECT_EQ(InstallWithHost(stage, inst, "ok"), 0);
    EXPECT_EQ(output, SuccessLine("ok"));
    EXPECT_EQ(Exists(program), length == 259) << "a cut path is never deleted";
  }
}

}  // namespace
