// The program's entry on Linux: the arguments joined by single spaces form the command line that
// Windows would hand to WinMain (the text after the program's own name), quotes included.
#include "windows.h"

#include <string>

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(nullptr, nullptr, &commandLine[0], 1);
}
