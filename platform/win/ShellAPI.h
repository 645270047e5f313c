// Shell execution of the stand-in: programs are started with an argument vector
// (never through a shell); documents and folders open with the user's
// applications. Every process started goes to the trace.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_NOASSOC = 31;

// The result is greater than 32 on success, else an SE_ERR_ code.
HINSTANCE ShellExecute(HWND Owner, const char* Verb, const char* File, const char* Parameters,
                       const char* Directory, int ShowCmd);

// Windows' command-line splitting ("a b" "c" -> two arguments; \" inside quotes).
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);
// True for an executable ELF binary or "#!" script (a Linux program).
bool IsProgramFile(const std::string& LinuxPath);
