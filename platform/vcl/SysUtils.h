// The class library's run-time helpers: exceptions, conversions, strings, file names.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class Exception : public std::exception {
public:
  explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
  ~Exception() override = default;
  const std::string& Message() const { return FMessage; }
  void SetMessage(const std::string& Value) { FMessage = Value; }
  const char* what() const noexcept override { return FMessage.c_str(); }
  int HelpContext = 0;
  // The name of the most derived class ("EAbort", "EConvertError", ...).
  std::string ClassName() const;

private:
  std::string FMessage;
};

// The silent abort: ends an operation without a message.
class EAbort : public Exception { public: using Exception::Exception; };
class EConvertError : public Exception { public: using Exception::Exception; };
class EOutOfMemory : public Exception { public: using Exception::Exception; };
class EInOutError : public Exception { public: using Exception::Exception; int ErrorCode = 0; };
class EListError : public Exception { public: using Exception::Exception; };
class EStringListError : public Exception { public: using Exception::Exception; };
class EComponentError : public Exception { public: using Exception::Exception; };
class EInvalidOperation : public Exception { public: using Exception::Exception; };
class EOSError : public Exception { public: using Exception::Exception; unsigned ErrorCode = 0; };

// Raises the silent abort.
[[noreturn]] void Abort();

// True when the exception is exactly EAbort, not a descendant.
bool IsExactlyAbort(const std::exception& E);

// Conversions. StrToInt takes decimal with an optional sign, or "$" and hex digits
// (wrapping to 32 bits, as the platform's did); anything else raises EConvertError.
std::string IntToStr(long long Value);
std::string IntToHex(unsigned long long Value, int Digits);
int StrToInt(const std::string& S);
int StrToIntDef(std::string_view S, int Default);
bool TryStrToInt(std::string_view S, int& Value);

// printf-style formatting with the class library's name.
std::string Format(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* Fmt, va_list Args);

// Case: ASCII for the plain family, Unicode-aware for the Ansi family.
std::string UpperCase(const std::string& S);
std::string LowerCase(const std::string& S);
int CompareText(const std::string& A, const std::string& B);
bool SameText(const std::string& A, const std::string& B);
int CompareStr(const std::string& A, const std::string& B);
std::string AnsiUpperCase(const std::string& S);
std::string AnsiLowerCase(const std::string& S);
int AnsiCompareText(const std::string& A, const std::string& B);
bool AnsiSameText(const std::string& A, const std::string& B);
int AnsiCompareStr(const std::string& A, const std::string& B);

std::string Trim(const std::string& S);
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);

// 1-based helpers for the algorithms that count from 1.
std::string Copy(const std::string& S, int Index, int Count);
int Pos(const std::string& Sub, const std::string& S);
void Delete(std::string& S, int Index, int Count);
void Insert(const std::string& Sub, std::string& S, int Index);
int Length(const std::string& S);
// The character at a 1-based position, or '\0' outside the text.
char CharAt(const std::string& S, int Index);

// File names in Windows form (backslashes, drive letters, \\server\share drives).
std::string ExtractFilePath(const std::string& FileName);
std::string ExtractFileDir(const std::string& FileName);
std::string ExtractFileDrive(const std::string& FileName);
std::string ExtractFileName(const std::string& FileName);
std::string ExtractFileExt(const std::string& FileName);
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
std::string IncludeTrailingBackslash(const std::string& S);
std::string ExcludeTrailingBackslash(const std::string& S);
int LastDelimiter(const std::string& Delimiters, const std::string& S);

// Dates and times: days since 30/12/1899, the fraction the time of day.
using TDateTime = double;
TDateTime Now();
// Tests: Now, Date and Time read this moment instead of the system clock; 0 the clock again.
void SetNowForTest(TDateTime Value);
TDateTime Date();
TDateTime Time();
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
void DecodeDate(TDateTime D, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime D, int& Hour, int& Min, int& Sec, int& MSec);
int DayOfWeek(TDateTime D);  // 1 = Sunday
std::string FormatDateTime(const std::string& Fmt, TDateTime D);
std::string DateToStr(TDateTime D);
std::string TimeToStr(TDateTime D);
TDateTime StrToDate(const std::string& S);
TDateTime StrToTime(const std::string& S);

// The format settings; the program fixes the short ones at start.
struct TFormatSettings {
  std::string ShortDateFormat = "dd/MM/yyyy";
  std::string LongDateFormat = "dddd, d MMMM yyyy";
  std::string ShortTimeFormat = "hh:mm";
  std::string LongTimeFormat = "hh:mm:ss";
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
};
extern TFormatSettings FormatSettings;

std::vector<std::string> SplitString(const std::string& S, char Sep);

// The command line: ParamStr(1) .. ParamStr(ParamCount()); ParamStr(0) the program.
void SetCommandLine(int Argc, char** Argv);
int ParamCount();
std::string ParamStr(int Index);
