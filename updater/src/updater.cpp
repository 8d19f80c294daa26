// The update installer's program. Written against the Windows calls and their runtime library; on
// Linux the same names come from the small layer in posix/.
#include "updater.h"

#include <windows.h>
#include <io.h>
#include <direct.h>

#include <cstdint>
#include <cstdio>

static_assert(kAttributeFolder == _A_SUBDIR, "a listing entry is a folder by attribute 0x10");
static_assert(kAttributeLink == FILE_ATTRIBUTE_REPARSE_POINT, "links and junctions carry 0x400");
static_assert(kWaitAccess == (SYNCHRONIZE | PROCESS_QUERY_INFORMATION), "wait access");
static_assert(kMoveFlags == (MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH),
              "move flags");
static_assert(MOVEFILE_DELAY_UNTIL_REBOOT == 4, "deletion at restart");
static_assert(kIconInformation == MB_ICONINFORMATION && kIconError == MB_ICONERROR, "icons");
static_assert(sizeof(((struct _finddata64i32_t*)nullptr)->name) == kPathBufferSize, "entry name buffer");

namespace {

// Command-line separators: bytes 0x01 to 0x20 and 0x80 to 0xFF, compared as signed values.
bool IsSeparator(char c) {
  return static_cast<signed char>(c) <= 0x20;
}

// Writes folder + separator + name into `path`; false when the result would not fit (the buffer is
// then not to be used).
bool JoinPath(char (&path)[kPathBufferSize], const char* folder, const char* name) {
  const int length = std::snprintf(path, sizeof path, "%s%s%s", folder, kPathSeparator, name);
  return length >= 0 && static_cast<std::size_t>(length) < sizeof path;
}

// The first failure of a move walk and its system error code.
struct MoveFailure {
  bool failed = false;
  DWORD code = 0;

  void Keep(DWORD error) {
    if (failed) return;
    failed = true;
    code = error;
  }
};

// Moves the contents of `source` into `destination`, keeping the first failure in `failure`.
// Returns false when the walk stopped: at a file that could not be moved or a path that would not
// fit. A link (a junction or other reparse point) is moved as itself and never entered: what it
// points at may lie anywhere on the machine. One that cannot be moved is left where it is and the
// walk goes on.
bool MoveEntries(const char* source, const char* destination, MoveFailure& failure) {
  char pattern[kPathBufferSize];
  if (!JoinPath(pattern, source, "*")) {
    failure.Keep(kErrorNameTooLong);
    return false;
  }
  struct _finddata64i32_t entry;
  const intptr_t listing = _findfirst64i32(pattern, &entry);
  if (listing == -1) return true;

  bool going = true;
  do {
    if (entry.name[0] == '.') continue;
    char from[kPathBufferSize];
    char to[kPathBufferSize];
    if (!JoinPath(from, source, entry.name) || !JoinPath(to, destination, entry.name)) {
      failure.Keep(kErrorNameTooLong);
      going = false;
    } else if (entry.attrib & kAttributeLink) {
      if (!MoveFileExA(from, to, kMoveFlags)) failure.Keep(GetLastError());
    } else if (entry.attrib & kAttributeFolder) {
      (void)_mkdir(to);
      going = MoveEntries(from, to, failure);
    } else if (!MoveFileExA(from, to, kMoveFlags)) {
      failure.Keep(GetLastError());
      going = false;
    }
  } while (going && _findnext64i32(listing, &entry) == 0);
  _findclose(listing);
  return going;
}

}  // namespace

int SplitCommandLine(char* text, char* words[kCommandWordCount]) {
  char* p = text;
  bool quoted = false;
  int count = 0;
  while (count < kCommandWordCount && *p != '\0') {
    while (*p != '\0' && IsSeparator(*p)) ++p;
    if (*p == '\0') break;
    if (*p == '"') {
      quoted = true;
      ++p;
    }
    words[count++] = p;
    if (*p == '\0') break;
    for (; *p != '\0'; ++p) {
      if (!quoted) {
        if (IsSeparator(*p)) break;
      } else if (*p == '"') {
        quoted = false;
        break;
      }
    }
    if (*p == '\0') break;
    *p++ = '\0';
  }
  return count;
}

DWORD ParseProcessId(const char* word) {
  const char* p = word;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  std::uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > 0xFFFFFFFFu) return 0;
  }
  return negative ? 0 : static_cast<DWORD>(value);
}

bool MoveDirectoryTree(const char* source, const char* destination) {
  MoveFailure failure;
  MoveEntries(source, destination, failure);
  if (!failure.failed) return true;
  // Closing the listings must not replace the code of the failed move.
  SetLastError(failure.code);
  return false;
}

void DeleteDirectoryTree(const char* path) {
  char pattern[kPathBufferSize];
  if (!JoinPath(pattern, path, "*")) return;
  struct _finddata64i32_t entry;
  const intptr_t listing = _findfirst64i32(pattern, &entry);
  if (listing == -1) return;

  do {
    if (entry.name[0] == '.') continue;
    char full[kPathBufferSize];
    if (!JoinPath(full, path, entry.name)) continue;
    if (entry.attrib & kAttributeFolder) {
      // A folder link or junction is removed as a link: its target lies outside the staging tree.
      if (entry.attrib & kAttributeLink) {
        (void)_rmdir(full);
      } else {
        DeleteDirectoryTree(full);
      }
    } else {
      (void)std::remove(full);
    }
  } while (_findnext64i32(listing, &entry) == 0);
  _findclose(listing);
  (void)_rmdir(path);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  char* words[kCommandWordCount] = {nullptr, nullptr, nullptr, nullptr};
  if (commandLine == nullptr) return 0;
  SplitCommandLine(commandLine, words);
  char* const staging = words[0];
  char* const installation = words[1];
  char* const message = words[2];
  if (words[3] == nullptr) return 0;

  const HANDLE process = OpenProcess(kWaitAccess, FALSE, ParseProcessId(words[3]));
  if (process == nullptr) return 1;
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);

  const bool ok = MoveDirectoryTree(staging, installation);
  const DWORD error = ok ? 0 : GetLastError();
  DeleteDirectoryTree(staging);

  if (ok) {
    MessageBoxA(nullptr, message, "", MB_ICONINFORMATION);
  } else {
    char text[kFailureTextSize];
    std::snprintf(text, sizeof text, "Error installing update!\nError code: %u", static_cast<unsigned>(error));
    MessageBoxA(nullptr, text, nullptr, MB_ICONERROR);
  }

  // A path that fills the whole request may have been cut: deleting it could hit another file.
  char self[kPathBufferSize] = {};
  const DWORD length = GetModuleFileNameA(nullptr, self, kOwnPathLimit);
  if (length > 0 && length < kOwnPathLimit) {
    MoveFileExA(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  return 0;
}
