// The update installer: the host starts it with four words (staging folder, installation folder,
// success message, the host's process id) and exits; the installer waits for the host to end, moves
// the staged files into place, removes the staging folder, reports the outcome and schedules its own
// file for deletion at the next restart.
#pragma once

#include <windows.h>

#include <cstddef>

// Number of words the command line can carry; a fifth one is ignored.
constexpr int kCommandWordCount = 4;
// Every path the installer forms fits in a buffer of this size (at most 259 characters).
constexpr std::size_t kPathBufferSize = 260;
// The failure text is formatted into a buffer of this size.
constexpr std::size_t kFailureTextSize = 64;
// Longest own path GetModuleFileNameA is asked for; a result this long may have been cut.
constexpr DWORD kOwnPathLimit = 259;

// Access asked of the host's process: enough to wait for it.
constexpr DWORD kWaitAccess = 0x100400;
// Flags of a staged file's move: replace, copy across volumes, return once it is on the disk.
constexpr DWORD kMoveFlags = 0xB;
// The code reported when a path would not fit in its buffer.
constexpr DWORD kErrorNameTooLong = 206;

constexpr UINT kIconInformation = 0x40;
constexpr UINT kIconError = 0x10;

// Attribute bits of a listing entry.
constexpr unsigned kAttributeFolder = 0x10;
constexpr unsigned kAttributeLink = 0x400;

// Folder separator of the paths the installer forms.
#ifdef _WIN32
constexpr char kPathSeparator[] = "\\";
#else
constexpr char kPathSeparator[] = "/";
#endif

// Cuts up to four words out of `text` in place (ending each with a NUL byte) and stores pointers to
// them in `words`, whose unused slots stay as they are. Returns the number of words found.
int SplitCommandLine(char* text, char* words[kCommandWordCount]);

// The process id of the command line's fourth word: leading decimal digits; 0 when there are none,
// when the number is negative or when it does not fit in 32 bits.
DWORD ParseProcessId(const char* word);

// Moves the contents of `source` into `destination`, recursively, replacing existing files and
// merging existing folders. A source that cannot be listed counts as moved. A link is moved as
// itself, never entered; one that cannot be moved stays and the move goes on past it. Stops at the
// first file that cannot be moved. On failure returns false with the system error code of the first
// failed move as the last error (206 when a path would not fit).
bool MoveDirectoryTree(const char* source, const char* destination);

// Deletes the contents of `path` (entries whose names begin with '.' excepted), recursively, and then
// the folder itself when it has become empty. A link is removed itself, never followed.
void DeleteDirectoryTree(const char* path);
