// The trace file ($LUMORRA_TRACE): one line per message box, process started,
// help request and power call (and button paint, when asked), for a person
// looking into a problem and for tests.
#pragma once
#include <string>
#include <vector>

// Appends "Kind: Text" as one line; line breaks in Text are written as "\n".
void TraceLine(const std::string& Kind, const std::string& Text);
// Paints are many: traced only when $LUMORRA_TRACE_PAINTS is set as well.
bool TracingPaints();
// An argument vector, each element quoted.
std::string TraceArgv(const std::vector<std::string>& Argv);
