// The runtime library's folder listing, over opendir/readdir: an entry's kind comes from the listing
// itself where the file system gives it, else from lstat. A symbolic link is reported as a link
// (FILE_ATTRIBUTE_REPARSE_POINT), never as a folder, whatever it points at. Only the attributes and
// the name are filled: the installer reads nothing else.
#pragma once

#include <cstdint>

constexpr unsigned _A_NORMAL = 0x00;
constexpr unsigned _A_SUBDIR = 0x10;

struct _finddata64i32_t {
  unsigned attrib;
  char name[260];
};

// Starts a listing of `pattern`, which is a folder path followed by "/*"; -1 with errno set when the
// folder cannot be listed. The first entry is stored in `data`.
std::intptr_t _findfirst64i32(const char* pattern, struct _finddata64i32_t* data);
// The next entry; 0, or -1 (errno ENOENT) after the last one.
int _findnext64i32(std::intptr_t handle, struct _finddata64i32_t* data);
int _findclose(std::intptr_t handle);
