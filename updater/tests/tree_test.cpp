/*
 * Checks the recursive move and delete of directory trees on a real file system. Each test builds
 * a staging folder and an installation folder inside a temporary one, runs the operation, then
 * looks at both sides: what arrived, what stayed behind and which error code was left. Links point
 * to a folder outside both trees, so a walk that followed one would disturb files the test can
 * inspect. Where a test reads the error code after a clearing call, the value must come from the
 * operation itself.
 */
#include "updater.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using updater_test::Exists;
using updater_test::MakeDirs;
using updater_test::PathOfLength;
using updater_test::ReadFile;
using updater_test::TempDir;
using updater_test::WriteFile;

// The members are initialised in declaration order, so dir has to come before the two paths built
// from it. It is also destroyed last, which removes everything a test created.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(stage);
    MakeDirs(inst);
  }
  TempDir dir;
  const std::string stage = dir / "stage";
  const std::string inst = dir / "inst";
};

TEST_F(TreeTest, MoveReplacesFilesAndMergesFolders) {
  WriteFile(stage + "/game.bin", "new game");
  MakeDirs(stage + "/data/maps");
  WriteFile(stage + "/data/maps/e1m1", "new map");
  WriteFile(stage + "/data/new.pak", "new pak");
  WriteFile(inst + "/game.bin", "old game");
  MakeDirs(inst + "/data");
  WriteFile(inst + "/data/old.pak", "old pak");

  ASSERT_TRUE(MoveDirectoryTree(stage.c_str(), inst.c_str()));
  EXPECT_EQ(ReadFile(inst + "/game.bin"), "new game");
  EXPECT_EQ(ReadFile(inst + "/data/maps/e1m1"), "new map");
  EXPECT_EQ(ReadFile(inst + "/data/new.pak"), "new pak");
  EXPECT_EQ(ReadFile(inst + "/data/old.pak"), "old pak");
  EXPECT_FALSE(Exists(stage + "/game.bin"));
  EXPECT_FALSE(Exists(stage + "/data/maps/e1m1"));
  EXPECT_TRUE(Exists(stage + "/data/maps"));  // folders are left for the delete step
}

TEST_F(TreeTest, MoveSkipsDotNamesAndCountsAMissingSourceAsMoved) {
  WriteFile(stage + "/.hidden", "stays");
  MakeDirs(stage + "/.git");
  WriteFile(stage + "/.git/config", "stays too");
  // Success is expected although two entries stay behind: skipping a dot name is not a failure.
  // The folder .git is skipped whole, so its config file is not moved either.
  ASSERT_TRUE(MoveDirectoryTree(stage.c_str(), inst.c_str()));
  EXPECT_EQ(ReadFile(stage + "/.hidden"), "stays");
  EXPECT_FALSE(Exists(inst + "/.hidden"));
  EXPECT_FALSE(Exists(inst + "/.git"));

  SetLastError(0);
  EXPECT_TRUE(MoveDirectoryTree((dir / "nowhere").c_str(), inst.c_str()));
}

TEST_F(TreeTest, MoveStopsAtTheFailedFileWithItsCode) {
  const struct {
    const char* name;
    const char* destination;  // below the test folder
    DWORD code;
  } cases[] = {
      {"installation folder missing", "missing", 3},
      {"a folder where the file goes", "inst", 5},
  };
  MakeDirs(inst + "/x/sub");  // "x" is a folder in the installation, a file in the staging tree
  WriteFile(stage + "/x", "file");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(MoveDirectoryTree(stage.c_str(), (dir / c.destination).c_str()));
    EXPECT_EQ(GetLastError(), c.code);
    // The file must survive the first failure, because the second case moves the same staging tree
    // again.
    EXPECT_EQ(ReadFile(stage + "/x"), "file");
  }
}

// Compares the stored target text without resolving it, so a link that was replaced by a copy of
// its target fails here. A path that is missing or no link gives false instead of throwing.
bool IsLinkTo(const std::string& path, const std::string& target) {
  std::error_code error;
  return std::filesystem::is_symlink(path, error) && std::filesystem::read_symlink(path, error) == target;
}

TEST_F(TreeTest, MoveCarriesLinksAsThemselvesAndNeverEntersThem) {
  const std::string outside = dir / "outside";
  MakeDirs(outside + "/sub");
  WriteFile(outside + "/sub/precious", "keep me");
  WriteFile(outside + "/file", "keep me too");
  MakeDirs(stage + "/data");
  ASSERT_EQ(symlink(outside.c_str(), (stage + "/data/folder-link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/file").c_str(), (stage + "/file-link").c_str()), 0);
  WriteFile(stage + "/data/pak0", "pak");

  ASSERT_TRUE(MoveDirectoryTree(stage.c_str(), inst.c_str()));
  EXPECT_TRUE(IsLinkTo(inst + "/data/folder-link", outside));
  EXPECT_TRUE(IsLinkTo(inst + "/file-link", outside + "/file"));
  EXPECT_EQ(ReadFile(inst + "/data/pak0"), "pak");
  EXPECT_EQ(ReadFile(outside + "/sub/precious"), "keep me");
  EXPECT_EQ(ReadFile(outside + "/file"), "keep me too");
}

TEST_F(TreeTest, ALinkThatCannotMoveStaysAndTheMoveGoesOnWithItsCode) {
  const std::string outside = dir / "outside";
  MakeDirs(outside);
  WriteFile(outside + "/precious", "keep me");
  // A link where the installation has a folder: a rename cannot put it there.
  MakeDirs(stage + "/sub");
  MakeDirs(inst + "/sub/data");
  ASSERT_EQ(symlink(outside.c_str(), (stage + "/sub/data").c_str()), 0);
  // The names a and z sort on either side of the link's name, and top lies outside its folder, so
  // a walk that gave up at the link would be likely to leave one of them behind.
  for (const char* name : {"sub/a", "sub/z", "top"}) WriteFile(stage + "/" + name, name);
  MakeDirs(stage + "/other");
  WriteFile(stage + "/other/deep", "deep");

  SetLastError(0);
  EXPECT_FALSE(MoveDirectoryTree(stage.c_str(), inst.c_str()));
  // The code has to outlast the successful moves that may follow the link's failure.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  for (const char* name : {"sub/a", "sub/z", "top"}) EXPECT_EQ(ReadFile(inst + "/" + name), name);
  EXPECT_EQ(ReadFile(inst + "/other/deep"), "deep");
  EXPECT_TRUE(IsLinkTo(stage + "/sub/data", outside));
  EXPECT_EQ(ReadFile(outside + "/precious"), "keep me");
}

TEST_F(TreeTest, PathsOfMoreThan259CharactersAreNeverFormed) {
  // The staging file's joined path is 259 characters (fits) or 260 (does not).
  for (const std::size_t length : {259u, 260u}) {
    SCOPED_TRACE(length);
    TempDir run;
    const std::string deepStage = run / "s";
    // Both folder names have one letter, so a file's source and destination paths have the same
    // length and reach the limit together.
    const std::string deepInst = run / "i";
    MakeDirs(deepStage);
    MakeDirs(deepInst);
    const std::string file = PathOfLength(deepStage, length, "f");
    // Linux accepts much longer paths, so the test can create a file that the tree functions
    // refuse to name.
    WriteFile(file, "payload");
    // The part of the path below the staging folder; the extra 1 skips the slash.
    const std::string name = file.substr(deepStage.size() + 1);

    SetLastError(0);
    const bool moved = MoveDirectoryTree(deepStage.c_str(), deepInst.c_str());
    if (length == 259) {
      EXPECT_TRUE(moved);
      EXPECT_EQ(ReadFile(deepInst + "/" + name), "payload");
    } else {
      EXPECT_FALSE(moved);
      EXPECT_EQ(GetLastError(), kErrorNameTooLong);
      EXPECT_FALSE(Exists(deepInst + "/" + name));

      DeleteDirectoryTree(deepStage.c_str());  // skips the entry it cannot name
      EXPECT_EQ(ReadFile(file), "payload");
    }
  }
}

TEST_F(TreeTest, AFolderTooDeepToListFailsTheMove) {
  // A sub-folder path of 258 characters leaves no room for its listing pattern.
  const std::string sub = PathOfLength(stage, 258, "sub");
  // PathOfLength creates only the folders above the last component, so the folder itself is made
  // here. At 258 characters its own path is within the limit of 259, which leaves the listing as
  // the step that fails.
  MakeDirs(sub);
  EXPECT_FALSE(MoveDirectoryTree(stage.c_str(), inst.c_str()));
  EXPECT_EQ(GetLastError(), kErrorNameTooLong);
}

TEST_F(TreeTest, DeleteRemovesTheTreeButKeepsDotNamesAndTheirFolder) {
  MakeDirs(stage + "/a/b/c");
  WriteFile(stage + "/a/b/c/deep", "x");
  WriteFile(stage + "/top", "x");
  MakeDirs(stage + "/keep");
  WriteFile(stage + "/keep/.dot", "x");

  DeleteDirectoryTree(stage.c_str());
  EXPECT_FALSE(Exists(stage + "/a"));
  EXPECT_FALSE(Exists(stage + "/top"));
  EXPECT_EQ(ReadFile(stage + "/keep/.dot"), "x");

  // With the dot file gone nothing holds the folders any more, so a second delete removes keep and
  // then the staging folder itself.
  std::remove((stage + "/keep/.dot").c_str());
  DeleteDirectoryTree(stage.c_str());
  EXPECT_FALSE(Exists(stage));
  DeleteDirectoryTree(stage.c_str());  // a missing folder: nothing to do
}

TEST_F(TreeTest, DeleteRemovesLinksAndNeverWhatTheyPointAt) {
  const std::string outside = dir / "outside";
  MakeDirs(outside + "/sub");
  WriteFile(outside + "/sub/precious", "keep me");
  WriteFile(outside + "/file", "keep me too");
  ASSERT_EQ(symlink(outside.c_str(), (stage + "/folder-link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/file").c_str(), (stage + "/file-link").c_str()), 0);
  // A check that follows links would report this one as missing. If the delete skipped it for that
  // reason, the staging folder would not be empty and could not be removed.
  ASSERT_EQ(symlink((dir / "dangling").c_str(), (stage + "/dangling-link").c_str()), 0);

  DeleteDirectoryTree(stage.c_str());
  EXPECT_FALSE(Exists(stage));
  EXPECT_EQ(ReadFile(outside + "/sub/precious"), "keep me");
  EXPECT_EQ(ReadFile(outside + "/file"), "keep me too");
}

// A rename cannot cross file systems, so this move has to copy the file and remove the source. The
// test needs /dev/shm to be on a different device from the temporary folder and is skipped
// otherwise.
TEST_F(TreeTest, MoveToAnotherDeviceCopiesWithModeAndTime) {
  struct stat tmpInfo, shmInfo;
  if (stat("/dev/shm", &shmInfo) != 0 || stat(dir.path().c_str(), &tmpInfo) != 0 ||
      shmInfo.st_dev == tmpInfo.st_dev) {
    GTEST_SKIP() << "no second file system to move across";
  }
  TempDir shm("/dev/shm");
  const std::string source = shm / "stage";
  MakeDirs(source + "/bin");
  // 200000 bytes are 48 blocks of 4096 and 3392 more, so a copy in blocks of that size ends with a
  // partial one.
  WriteFile(source + "/bin/tool", std::string(200000, 'z'));
  ASSERT_EQ(chmod((source + "/bin/tool").c_str(), 0750), 0);
  // The first entry is the access time, the second the modification time. They differ, so a copy
  // that mixed them up would fail the check below. They are set after the write, which would
  // otherwise change the modification time.
  const timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (source + "/bin/tool").c_str(), times, 0), 0);
  MakeDirs(inst + "/bin");
  // An older file already stands at the destination, so the copy must replace its content and also
  // take the mode from the source.
  WriteFile(inst + "/bin/tool", "old");

  ASSERT_TRUE(MoveDirectoryTree(source.c_str(), inst.c_str()));
  EXPECT_EQ(ReadFile(inst + "/bin/tool"), std::string(200000, 'z'));
  struct stat info;
  ASSERT_EQ(stat((inst + "/bin/tool").c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_EQ(info.st_mtime, 1200000000);
  EXPECT_FALSE(Exists(source + "/bin/tool"));
  int entries = 0;  // no temporary file is left beside the installed one
  for (const auto& entry : std::filesystem::directory_iterator(inst + "/bin")) {
    ++entries;
    (void)entry;
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
