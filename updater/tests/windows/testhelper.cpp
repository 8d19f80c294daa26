// Helper of the installer's tests under wine.
//   testhelper host          prints its process id, then lives until its standard input closes
//   testhelper hold PID      holds a handle to process PID (so the id names it even after it has
//                            ended) and prints "held", until its standard input closes
//   testhelper dismiss MS    waits up to MS milliseconds for a message box, prints
//                            caption="..." text="..." (newlines as \n) and presses its OK button;
//                            exit code 0, or 2 when no box came
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void WaitForInputEnd() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
}

int Host() {
  std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
  std::fflush(stdout);
  WaitForInputEnd();
  return 0;
}

int Hold(DWORD pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  WaitForInputEnd();
  CloseHandle(process);
  return 0;
}

std::string Escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      out += "\\n";
    } else if (*p != '\r') {
      out += *p;
    }
  }
  return out;
}

BOOL CALLBACK FindButton(HWND child, LPARAM found) {
  char className[32] = {};
  GetClassNameA(child, className, sizeof className);
  if (lstrcmpiA(className, "Button") == 0) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindText(HWND child, LPARAM found) {
  char className[32] = {};
  GetClassNameA(child, className, sizeof className);
  char text[512] = {};
  GetWindowTextA(child, text, sizeof text);
  if (lstrcmpiA(className, "Static") == 0 && text[0] != '\0') {
    *reinterpret_cast<std::string*>(found) = text;
    return FALSE;
  }
  return TRUE;
}

int Dismiss(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    // A box is read once it is shown: before that its texts and buttons may not be set yet.
    const HWND box = FindWindowA("#32770", nullptr);
    bool hasButton = false;
    if (box != nullptr && IsWindowVisible(box)) EnumChildWindows(box, FindButton, reinterpret_cast<LPARAM>(&hasButton));
    if (hasButton) {
      char caption[256] = {};
      GetWindowTextA(box, caption, sizeof caption);
      std::string text;
      EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&text));
      std::printf("caption=\"%s\" text=\"%s\"\n", Escaped(caption).c_str(), Escaped(text.c_str()).c_str());
      std::fflush(stdout);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(50);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "host") == 0) return Host();
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return Hold(std::strtoul(argv[2], nullptr, 10));
  if (argc == 3 && std::strcmp(argv[1], "dismiss") == 0) return Dismiss(std::strtoul(argv[2], nullptr, 10));
  std::fprintf(stderr, "usage: testhelper host | hold PID | dismiss MILLISECONDS\n");
  return 64;
}
