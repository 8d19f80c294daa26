// MessageBoxA as one line on standard error. The installer runs without a console or a window, so
// the line must never wait: when standard error cannot take it at once, it is dropped.
#include "layer.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace posix_layer {

void AppendQuoted(std::string& line, const char* text) {
  line += '"';
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '"': line += "\\\""; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      case '\t': line += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\x%02X", c);
          line += escape;
        } else {
          line += static_cast<char>(c);
        }
    }
  }
  line += '"';
}

void WriteLineToStderr(const std::string& line) {
  pollfd entry = {STDERR_FILENO, POLLOUT, 0};
  if (poll(&entry, 1, 0) == 1 && (entry.revents & POLLOUT)) {
    // One write: the line arrives whole or not at all on a pipe with room for it.
    const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written;
  }
}

}  // namespace posix_layer

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  // The user is told of the moves only once they are on the disk.
  posix_layer::FlushMoves();
  char head[40];
  std::snprintf(head, sizeof head, "MessageBoxA type=0x%02X caption=", type);
  std::string line = head;
  if (caption == nullptr) {
    line += "NULL";
  } else {
    posix_layer::AppendQuoted(line, caption);
  }
  line += " text=";
  posix_layer::AppendQuoted(line, text == nullptr ? "" : text);
  line += '\n';
  posix_layer::WriteLineToStderr(line);
  return IDOK;
}
