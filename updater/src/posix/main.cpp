// The program's entry on Linux: builds from the arguments the command line that Windows would hand to
// WinMain (the text after the program's own name), one word for each argument, so that the program's
// splitter gives back exactly the arguments given.
#include "layer.h"

#include <cstring>
#include <string>

namespace {

// The separators of the program's splitter: bytes 0x01 to 0x20 and 0x80 to 0xFF.
bool IsSeparator(char c) {
  return static_cast<signed char>(c) <= 0x20;
}

// Appends `argument` as one word: in double quotes when it is empty or holds a separator, inside
// which the splitter takes every byte but the closing quote as it is.
void AppendWord(std::string& commandLine, const char* argument) {
  bool quote = *argument == '\0';
  for (const char* p = argument; *p != '\0' && !quote; ++p) quote = IsSeparator(*p);
  if (quote) commandLine += '"';
  commandLine += argument;
  if (quote) commandLine += '"';
}

}  // namespace

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    // The splitter has no escape for a double quote: such a word would come back cut or merged.
    if (std::strchr(argv[i], '"') != nullptr) {
      std::string line = "updater: argument " + std::to_string(i) +
                         " holds a double quote, which the command line cannot carry: ";
      posix_layer::AppendQuoted(line, argv[i]);
      line += '\n';
      posix_layer::WriteLineToStderr(line);
      return 1;
    }
    if (i > 1) commandLine += ' ';
    AppendWord(commandLine, argv[i]);
  }
  return WinMain(nullptr, nullptr, &commandLine[0], 1);
}
