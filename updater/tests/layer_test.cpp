// The POSIX layer's Windows calls: the results and codes the installer relies on.
#include "layer.h"

#include "direct.h"
#include "io.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

using updater_test::Exists;
using updater_test::HostProcess;
using updater_test::MakeDirs;
using updater_test::ReadFile;
using updater_test::TempDir;
using updater_test::WriteFile;

// The rejected moves run first and must change nothing, because the successful move and the
// deletion at the end start from the same two files.
TEST(MoveFileExA, ReportsTheCodesAUserWouldSee) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  WriteFile(dir / "other", "y");
  MakeDirs(dir / "folder/inside");
  // A single name of 300 characters is over the 255 bytes Linux file systems usually allow, so the
  // name itself is refused, not the length of the whole path.
  const std::string longName = dir / std::string(300, 'n');
  // Flags 0xB are replace, copy and write-through (0x1 + 0x2 + 0x8), the installer's own
  // kMoveFlags. The last row passes 0x2 alone, so an existing destination has to be refused.
  const struct {
    const char* name;
    std::string from;
    std::string to;
    DWORD flags;
    DWORD code;
  } cases[] = {
      {"missing source", dir / "none", dir / "to", 0xB, ERROR_FILE_NOT_FOUND},
      {"missing destination folder", dir / "file", dir / "no/such/to", 0xB, ERROR_PATH_NOT_FOUND},
      {"a file in the destination's way", dir / "file", dir / "other/to", 0xB, ERROR_PATH_NOT_FOUND},
      {"onto a folder", dir / "file", dir / "folder", 0xB, ERROR_ACCESS_DENIED},
      {"name too long", dir / "file", longName, 0xB, ERROR_FILENAME_EXCED_RANGE},
      {"existing file without replace", dir / "file", dir / "other", 0x2, ERROR_ALREADY_EXISTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two neighbouring rows expect the same code, so without this reset a call that set no code
    // could pass on the one left by the row before.
    SetLastError(0);
    EXPECT_EQ(MoveFileExA(c.from.c_str(), c.to.c_str(), c.flags), FALSE);
    EXPECT_EQ(GetLastError(), c.code);
  }
  EXPECT_EQ(ReadFile(dir / "file"), "x");
  EXPECT_EQ(ReadFile(dir / "other"), "y");

  ASSERT_EQ(MoveFileExA((dir / "file").c_str(), (dir / "other").c_str(), 0xB), TRUE);
  EXPECT_EQ(ReadFile(dir / "other"), "x");
  // A null destination with the delay flag deletes the file during the call, so its absence can be
  // checked right away.
  ASSERT_EQ(MoveFileExA((dir / "other").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT), TRUE);
  EXPECT_FALSE(Exists(dir / "other"));
}

// The link points at a folder but must carry only the link bit. DeleteDirectoryTree then sends it
// to std::remove, and MoveEntries moves it as itself, so neither walk enters the target.
TEST(FindFirst, ReportsFoldersAndNeverALinkAsAFolder) {
  TempDir dir;
  MakeDirs(dir / "folder");
  WriteFile(dir / "file", "x");
  ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "link").c_str()), 0);
  struct _finddata64i32_t entry;
  const std::intptr_t listing = _findfirst64i32((dir / "*").c_str(), &entry);
  ASSERT_NE(listing, -1);
  std::string seen;
  do {
    const std::string name = entry.name;
    if (name == "folder") { EXPECT_EQ(entry.attrib, _A_SUBDIR); }
    if (name == "file") { EXPECT_EQ(entry.attrib, _A_NORMAL); }
    if (name == "link") { EXPECT_EQ(entry.attrib, FILE_ATTRIBUTE_REPARSE_POINT); }
    // The brackets make the later search match whole names: a bare "." would also be found inside
    // "..", while "[.]" is not part of "[..]".
    seen += "[" + name + "]";
  } while (_findnext64i32(listing, &entry) == 0);
  EXPECT_EQ(_findclose(listing), 0);
  for (const char* name : {"[.]", "[..]", "[folder]", "[file]", "[link]"}) {
    EXPECT_NE(seen.find(name), std::string::npos) << name;
  }

  // Both tree walks take -1 as nothing to list, which is why a missing staging folder is not an
  // error for the installer.
  EXPECT_EQ(_findfirst64i32((dir / "missing/*").c_str(), &entry), -1);
  EXPECT_EQ(_findfirst64i32((dir / "folder").c_str(), &entry), -1);  // not a listing pattern
}

// Both ways of waiting: a pidfd, and polling /proc where pidfd_open is refused.
class WaitTest : public ::testing::TestWithParam<std::function<HANDLE(DWORD)>> {};

// The parameter is the function that opens the process, so the same steps check each way of
// waiting. The handle has to stay usable through three states: running, ended but not reaped, and
// gone.
TEST_P(WaitTest, WaitsUntilTheProcessEnds) {
  HostProcess host;
  const HANDLE process = GetParam()(static_cast<DWORD>(host.pid()));
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(process, 100), WAIT_TIMEOUT);
  host.CloseInput();  // ended, not yet reaped
  // An ended process keeps its id until its parent reaps it, so checking only that the id exists
  // would run into the timeout here.
  EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
  host.End();  // gone
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(CloseHandle(process), TRUE);
}

TEST_P(WaitTest, RefusesProcessesThatDoNotExist) {
  const DWORD unused = static_cast<DWORD>(updater_test::UnusedPid());
  SetLastError(0);
  EXPECT_EQ(GetParam()(unused), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The second opener calls OpenProcessByProc directly, so polling is also tested on machines where
// pidfd_open works.
INSTANTIATE_TEST_SUITE_P(
    Layer, WaitTest,
    ::testing::Values([](DWORD pid) { return OpenProcess(0x100400, FALSE, pid); },
                      [](DWORD pid) { return posix_layer::OpenProcessByProc(static_cast<pid_t>(pid)); }));

// As a signed pid_t, 0x80000000 and 0xFFFFFFFF are negative. Zero matters most: ParseProcessId
// returns it for a word it cannot use, and this refusal turns that into the installer's exit code
// 1.
TEST(OpenProcess, RefusesIdsThatNameNoSingleProcess) {
  for (const DWORD pid : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    SetLastError(0);
    EXPECT_EQ(OpenProcess(0x100400, FALSE, pid), nullptr) << pid;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(GetModuleFileNameA, GivesTheProgramPathOrACutOneWithTheFullSize) {
  char real[PATH_MAX];
  ASSERT_NE(realpath("/proc/self/exe", real), nullptr);
  const std::string path = real;
  char buffer[PATH_MAX];
  EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), path.size());
  EXPECT_EQ(std::string(buffer), path);

  // With a size equal to the path's length, a 20-character path would come back as 19 characters
  // and a NUL, with 20 as the result. WinMain relies on this when it treats a result equal to the
  // limit as possibly cut.
  const DWORD size = static_cast<DWORD>(path.size());  // one short of room for the NUL
  EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, size), size);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(buffer), path.substr(0, size - 1));
}

TEST(MessageBoxA, WritesOneEscapedLineToStandardError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int saved = dup(2);
  dup2(fds[1], 2);
  EXPECT_EQ(MessageBoxA(nullptr, "a \"b\" c:\\d\n\x01\ttab", "", MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Error installing update!\nError code: 5", nullptr, MB_ICONERROR), IDOK);
  dup2(saved, 2);
  close(saved);
  // Standard error has already been restored, so this closes the last write end of the pipe. The
  // read loop below would otherwise never see the end of the data.
  close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(fds[0]);
  EXPECT_EQ(text,
            "MessageBoxA type=0x40 caption=\"\" text=\"a \\\"b\\\" c:\\\\d\\n\\x01\\ttab\"\n"
            "MessageBoxA type=0x10 caption=NULL text=\"Error installing update!\\nError code: 5\"\n");
}

TEST(MessageBoxA, NeverWaitsOnAFullPipe) {
  int fds[2];
  // The pipe starts non-blocking so that the filling loop ends with a failed write once no room is
  // left.
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  const std::string filler(1 << 16, 'f');
  while (write(fds[1], filler.data(), filler.size()) > 0) {
  }
  // The flag belongs to the open pipe, not to one descriptor, so standard error is blocking too
  // after dup2. The read end stays open until after the call, which keeps the pipe full rather
  // than broken.
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) & ~O_NONBLOCK);  // a full pipe that would block
  const int saved = dup(2);
  dup2(fds[1], 2);
  EXPECT_EQ(MessageBoxA(nullptr, "dropped", "", MB_ICONINFORMATION), IDOK);  // returns at once
  dup2(saved, 2);
  close(saved);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
