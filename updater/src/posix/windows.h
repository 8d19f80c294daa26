// The Windows calls the update installer makes, provided over POSIX so that the same program builds
// and runs on Linux. Only what the installer uses is here, with Windows' names, values and results.
#pragma once

#include <cstdint>

typedef std::uint32_t DWORD;
typedef int BOOL;
typedef unsigned int UINT;
typedef void* HANDLE;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HWND;
typedef char* LPSTR;
typedef const char* LPCSTR;

#define WINAPI

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Process access rights and waiting.
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// MoveFileExA flags.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// MessageBoxA types and result.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

// File attributes as the listing reports them.
constexpr unsigned FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr unsigned FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

// System error codes the layer reports.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

// Opens a process to wait for; NULL with the last error set when there is no such process.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// Waits until the process has ended or `milliseconds` have passed (INFINITE: no limit).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Releases a handle from OpenProcess.
BOOL CloseHandle(HANDLE handle);

// Moves (renames) a file; with MOVEFILE_COPY_ALLOWED a move to another device copies the file (mode
// bits and times kept) and removes the original. With no destination and MOVEFILE_DELAY_UNTIL_REBOOT
// the file is deleted now: Linux lets a running program's file go. With MOVEFILE_WRITE_THROUGH a
// copied file is on the disk when the call returns; a renamed one once posix_layer::FlushMoves has
// run, which MessageBoxA does first.
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);

DWORD GetLastError();
void SetLastError(DWORD code);

// Reports the box as one line on standard error, never waiting for anyone; returns IDOK. The line is
// `MessageBoxA type=0xTT caption="..." text="..."` (caption=NULL when none is given), with the
// backslash, the double quote and control bytes written as C escapes.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The running program's path (NULL module only). A path that does not fit is cut to size - 1
// characters and the result is `size` with ERROR_INSUFFICIENT_BUFFER, as on Windows.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// The program's entry, called by the layer's main with a command line of one word for each argument.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
