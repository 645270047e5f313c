/*
 * Appends one-line records to a file named by the environment, opening and closing it for each
 * record, so no descriptor is held between calls.
 */
#include "Trace.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// "\r\n", a lone "\r" and a lone "\n" each become one "\n" mark. Backslashes are doubled, so a
// backslash followed by n in the text stays distinct from a line break.
static std::string Escape(const std::string& S) {
  std::string out;
  for (size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (c == '\r') {
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
      out += "\\n";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

void TraceLine(const std::string& Kind, const std::string& Text) {
  const char* path = std::getenv("LUMORRA_TRACE");
  if (!path || !*path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string line = "[" + std::to_string(getpid()) + "] " + Kind + ": " + Escape(Text) + "\n";
  // One write with O_APPEND keeps lines of several processes whole.
  ssize_t n = write(fd, line.data(), line.size());
  (void)n;
  close(fd);
}

bool TracingPaints() {
  // Read once per process, whereas TraceLine looks at its variable on every call.
  static const bool on = std::getenv("LUMORRA_TRACE_PAINTS") && std::getenv("LUMORRA_TRACE");
  return on;
}

std::string TraceArgv(const std::vector<std::string>& Argv) {
  std::string out;
  for (size_t i = 0; i < Argv.size(); ++i) {
    if (i) out += ' ';
    out += '"' + Argv[i] + '"';
  }
  return out;
}
