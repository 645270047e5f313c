/*
 * Implements number, text, file name, date and command line helpers on top of the standard library
 * and Qt. String positions count from 1 with 0 for "not found", and the file name functions build
 * on that through LastDelimiter. Dates are doubles that pass through QDateTime to be taken apart,
 * and FormatDateTime turns the parts into text, calling itself for the formats held in
 * FormatSettings. Parsing goes the other way, through SplitString and TryStrToInt, with
 * EConvertError raised on bad input. FormatSettings, the test clock and the stored command line
 * are shared state without locking.
 */
#include "SysUtils.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

// Read afresh by each formatting or parsing call, so a change affects the next call. The
// separators serve both directions: text written with one separator won't parse after it is
// changed.
TFormatSettings FormatSettings;

// typeid on *this gives the type of the object actually thrown. The demangled name comes from
// malloc, hence std::free as the deleter; if demangling fails the raw type name is returned.
std::string Exception::ClassName() const {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(typeid(*this).name());
}

void Abort() { throw EAbort("Operation aborted"); }

bool IsExactlyAbort(const std::exception& E) { return typeid(E) == typeid(EAbort); }

std::string IntToStr(long long Value) { return std::to_string(Value); }

std::string IntToHex(unsigned long long Value, int Digits) {
  char buf[32];
  // Digits is a minimum width padded with zeros: 255 with 4 gives "00FF", while a longer number is
  // not cut to fit. The buffer limits the result to 31 characters.
  std::snprintf(buf, sizeof buf, "%0*llX", Digits, Value);
  return buf;
}

// Declared early for TryStrToInt; the body stands with the Trim functions.
static bool IsBlank(char c);

// Value is written on success and left untouched on failure. The whole text has to be a number:
// "12a", a lone sign and an empty or blank string return false.
bool TryStrToInt(std::string_view S, int& Value) {
  // Blanks around the number are looked past, not copied away.
  std::string_view t = S;
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  if (t.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (t[i] == '-' || t[i] == '+') { neg = t[i] == '-'; ++i; }
  if (i >= t.size()) return false;
  // A sign may come before either hex prefix, "$" or "0x".
  if (t[i] == '$' || (t[i] == '0' && i + 1 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'X'))) {
    i += t[i] == '$' ? 1 : 2;
    // Eight digits fill 32 bits, so v cannot overflow below. Leading zeros count towards the
    // eight.
    if (i >= t.size() || t.size() - i > 8) return false;
    uint32_t v = 0;
    for (; i < t.size(); ++i) {
      char c = t[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    int32_t r = static_cast<int32_t>(v);
    // Hex wraps instead of failing: "$FFFFFFFF" gives -1, and "-$1" is negated in unsigned
    // arithmetic and gives -1 too.
    Value = neg ? static_cast<int32_t>(0u - v) : r;
    return true;
  }
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    v = v * 10 + (t[i] - '0');
    // Stops long input before v can overflow. The limit is one above the largest int so that
    // "-2147483648" gets through; the check after the sign is applied turns down a positive
    // 2147483648.
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  Value = static_cast<int>(v);
  return true;
}

int StrToInt(const std::string& S) {
  int v = 0;
  if (!TryStrToInt(S, v)) throw EConvertError("'" + S + "' is not a valid integer value");
  return v;
}

int StrToIntDef(std::string_view S, int Default) {
  int v = 0;
  return TryStrToInt(S, v) ? v : Default;
}

// Formats twice: the first pass only measures, the second writes into a string of that size. A
// va_list can't be read twice, so the measuring pass uses a copy. A formatting error gives an
// empty string.
std::string FormatV(const char* Fmt, va_list Args) {
  va_list copy;
  va_copy(copy, Args);
  int n = std::vsnprintf(nullptr, 0, Fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  // The extra 1 lets vsnprintf write its terminator onto the string's own closing '\0'.
  std::vsnprintf(out.data(), out.size() + 1, Fmt, Args);
  return out;
}

std::string Format(const char* Fmt, ...) {
  va_list args;
  va_start(args, Fmt);
  std::string out = FormatV(Fmt, args);
  va_end(args);
  return out;
}

std::string UpperCase(const std::string& S) {
  std::string r = S;
  for (char& c : r) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(const std::string& S) {
  std::string r = S;
  for (char& c : r) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

int CompareStr(const std::string& A, const std::string& B) {
  int c = A.compare(B);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ASCII letters folded, bytes otherwise: the same as comparing the upper-cased
// copies, without making them (sorting large folders compares a lot).
int CompareText(const std::string& A, const std::string& B) {
  // Compared as unsigned, so bytes from 128 up sort after ASCII. Folding upwards also matters for
  // order: "_" (95) sorts after "a", which counts as 65.
  auto up = [](char C) { return static_cast<unsigned char>(C >= 'a' && C <= 'z' ? C - 32 : C); };
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = up(A[i]), b = up(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  // With equal beginnings the shorter text comes first.
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}
bool SameText(const std::string& A, const std::string& B) { return CompareText(A, B) == 0; }

// The Ansi family treats strings as UTF-8 and converts to QString and back, which costs a copy per
// argument but folds letters beyond ASCII.
static QString Q(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())); }
static std::string S8(const QString& S) { return S.toUtf8().toStdString(); }

std::string AnsiUpperCase(const std::string& S) { return S8(Q(S).toUpper()); }
std::string AnsiLowerCase(const std::string& S) { return S8(Q(S).toLower()); }
int AnsiCompareText(const std::string& A, const std::string& B) {
  int c = QString::compare(Q(A), Q(B), Qt::CaseInsensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
bool AnsiSameText(const std::string& A, const std::string& B) { return AnsiCompareText(A, B) == 0; }
int AnsiCompareStr(const std::string& A, const std::string& B) {
  int c = QString::compare(Q(A), Q(B), Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The cast matters where char is signed: bytes of UTF-8 letters would be negative there and be
// trimmed as blanks. Control characters such as tab and line breaks count as blank.
static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimLeft(const std::string& S) {
  size_t i = 0;
  while (i < S.size() && IsBlank(S[i])) ++i;
  return S.substr(i);
}
std::string TrimRight(const std::string& S) {
  size_t n = S.size();
  while (n > 0 && IsBlank(S[n - 1])) --n;
  return S.substr(0, n);
}
std::string Trim(const std::string& S) { return TrimLeft(TrimRight(S)); }

// Copy("abcdef", 3, 2) gives "cd". An Index below 1 is moved to 1 without shortening Count, and a
// Count past the end takes what is left.
std::string Copy(const std::string& S, int Index, int Count) {
  if (Index < 1) Index = 1;
  if (Count <= 0 || Index > static_cast<int>(S.size())) return std::string();
  return S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

int Pos(const std::string& Sub, const std::string& S) {
  // find would report an empty Sub at offset 0, making the answer 1; here it counts as not found.
  if (Sub.empty()) return 0;
  size_t p = S.find(Sub);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

void Delete(std::string& S, int Index, int Count) {
  // A position outside the text leaves the string alone, where Copy and Insert move a low Index to
  // 1.
  if (Index < 1 || Index > static_cast<int>(S.size()) || Count <= 0) return;
  S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

void Insert(const std::string& Sub, std::string& S, int Index) {
  if (Index < 1) Index = 1;
  // Size plus 1 is the place after the last character, so a larger Index appends.
  if (Index > static_cast<int>(S.size()) + 1) Index = static_cast<int>(S.size()) + 1;
  S.insert(static_cast<size_t>(Index - 1), Sub);
}

int Length(const std::string& S) { return static_cast<int>(S.size()); }

char CharAt(const std::string& S, int Index) {
  return Index >= 1 && Index <= static_cast<int>(S.size()) ? S[static_cast<size_t>(Index - 1)] : '\0';
}

// The 1-based result is also the length of the text up to and including the delimiter, which is
// how the file name functions use it. In "C:\dir\a.txt" the last backslash gives 7: the first 7
// characters are the path, and the name starts at offset 7.
int LastDelimiter(const std::string& Delimiters, const std::string& S) {
  size_t p = S.find_last_of(Delimiters);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string ExtractFileDrive(const std::string& FileName) {
  if (FileName.size() >= 2 && FileName[1] == ':') return FileName.substr(0, 2);
  if (FileName.size() >= 2 && FileName[0] == '\\' && FileName[1] == '\\') {
    // \\server\share: up to the backslash after the share.
    size_t j = 0;
    int slashes = 0;
    for (size_t i = 2; i < FileName.size(); ++i) {
      if (FileName[i] == '\\') {
        ++slashes;
        if (slashes == 2) { j = i; break; }
      }
    }
    // "\\server\share\dir" gives "\\server\share". With a single backslash after the server the
    // whole text is the drive, and with none there is no drive.
    if (slashes == 2) return FileName.substr(0, j);
    if (slashes == 1) return FileName;
  }
  return std::string();
}

std::string ExtractFilePath(const std::string& FileName) {
  int i = LastDelimiter("\\:", FileName);
  return FileName.substr(0, static_cast<size_t>(i));
}

std::string ExtractFileDir(const std::string& FileName) {
  int i = LastDelimiter("\\:", FileName);
  // Drops the closing backslash, so "C:\dir\a.txt" gives "C:\dir". It stays after a colon or
  // another backslash: "C:\a.txt" gives "C:\", since "C:" alone would mean the drive's current
  // directory.
  if (i > 1 && FileName[static_cast<size_t>(i - 1)] == '\\' &&
      FileName[static_cast<size_t>(i - 2)] != '\\' && FileName[static_cast<size_t>(i - 2)] != ':')
    --i;
  return FileName.substr(0, static_cast<size_t>(i));
}

std::string ExtractFileName(const std::string& FileName) {
  int i = LastDelimiter("\\:", FileName);
  return FileName.substr(static_cast<size_t>(i));
}

std::string ExtractFileExt(const std::string& FileName) {
  // Backslash and colon are searched for too, so that a dot in a folder name isn't taken for the
  // extension: "C:\a.b\file" has none. The dot is part of the result.
  int i = LastDelimiter(".\\:", FileName);
  if (i > 0 && FileName[static_cast<size_t>(i - 1)] == '.') return FileName.substr(static_cast<size_t>(i - 1));
  return std::string();
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  int i = LastDelimiter(".\\:", FileName);
  // With no extension to replace, i is set one past the end, so the substr below keeps the whole
  // name and Extension is appended. Extension has to bring its own dot.
  if (i == 0 || FileName[static_cast<size_t>(i - 1)] != '.') i = static_cast<int>(FileName.size()) + 1;
  return FileName.substr(0, static_cast<size_t>(i - 1)) + Extension;
}

std::string IncludeTrailingBackslash(const std::string& S) {
  return !S.empty() && S.back() == '\\' ? S : S + "\\";
}
std::string ExcludeTrailingBackslash(const std::string& S) {
  return !S.empty() && S.back() == '\\' ? S.substr(0, S.size() - 1) : S;
}

// Dates: the class library's day count from 30/12/1899.
static const QDate kEpoch(1899, 12, 30);

// The floor picks the day and the rest counts forward from its midnight, also before the epoch:
// -0.25 is 18:00 on 29/12/1899.
static QDateTime ToQ(TDateTime D) {
  double days = std::floor(D);
  double frac = std::fabs(D - days);
  QDate date = kEpoch.addDays(static_cast<qint64>(days));
  qint64 ms = static_cast<qint64>(std::llround(frac * 86400000.0));
  // Rounding can reach a full day, which no QTime can hold; the last millisecond of the same day
  // is used instead.
  if (ms >= 86400000) ms = 86399999;
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

static TDateTime FromQ(const QDateTime& T) {
  return static_cast<double>(kEpoch.daysTo(T.date())) + T.time().msecsSinceStartOfDay() / 86400000.0;
}

// Zero means the system clock, so the epoch's own midnight can't be set as a test moment.
static TDateTime TestNow = 0;
void SetNowForTest(TDateTime Value) { TestNow = Value; }
TDateTime Now() { return TestNow != 0 ? TestNow : FromQ(QDateTime::currentDateTime()); }
TDateTime Date() { return std::floor(Now()); }
// Now is read once, so the day subtracted belongs to the same moment.
TDateTime Time() { TDateTime n = Now(); return n - std::floor(n); }

TDateTime EncodeDate(int Year, int Month, int Day) {
  QDate d(Year, Month, Day);
  // Rejects days the calendar doesn't have, such as 31 April.
  if (!d.isValid()) throw EConvertError("Invalid argument to date encode");
  return static_cast<double>(kEpoch.daysTo(d));
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
    throw EConvertError("Invalid argument to time encode");
  // Milliseconds since midnight over those in a day: 12:30 is 45000000 / 86400000, about 0.5208.
  // The largest sum, 86399999, fits an int.
  return (((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / 86400000.0;
}

void DecodeDate(TDateTime D, int& Year, int& Month, int& Day) {
  QDate d = ToQ(D).date();
  Year = d.year(); Month = d.month(); Day = d.day();
}

void DecodeTime(TDateTime D, int& Hour, int& Min, int& Sec, int& MSec) {
  QTime t = ToQ(D).time();
  Hour = t.hour(); Min = t.minute(); Sec = t.second(); MSec = t.msec();
}

// Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0 and so into 1, and
// Monday into 2.
int DayOfWeek(TDateTime D) { return ToQ(D).date().dayOfWeek() % 7 + 1; }

// Starts on Sunday to match DayOfWeek less 1. These names are fixed English and don't follow the
// system's language.
static const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
static const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static const char* const kLongMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                          "August", "September", "October", "November", "December"};

// The class library's format letters: d m y h n s, "m" after "h" meaning minutes,
// "c", "ddddd", "t", "tt", "am/pm", "/" and ":" the separators, quoted literals.
std::string FormatDateTime(const std::string& Fmt, TDateTime D) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(D, y, mo, d);
  DecodeTime(D, h, mi, s, ms);
  int dow = DayOfWeek(D) - 1;
  std::string out;
  // Tells minutes from months for "m". Other date and time letters clear it, while separators,
  // quoted text and plain characters leave it, so "hh:mm" still reads as minutes.
  bool lastWasHour = false;
  bool twelveHour = false;
  {
    std::string u = UpperCase(Fmt);
    // Looked for before the walk, because the marker usually stands after the hours it affects.
    twelveHour = u.find("AM/PM") != std::string::npos || u.find("A/P") != std::string::npos;
  }
  auto two = [](int v) { char b[8]; std::snprintf(b, sizeof b, "%02d", v); return std::string(b); };
  size_t i = 0;
  while (i < Fmt.size()) {
    char c = Fmt[i];
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < Fmt.size() && std::tolower(static_cast<unsigned char>(Fmt[i + run])) == lc) ++run;
    if (c == '"' || c == '\'') {
      size_t j = Fmt.find(c, i + 1);
      if (j == std::string::npos) j = Fmt.size();
      // The quotes are dropped and the text between them copied. Without a closing quote the rest
      // of the format is literal.
      out += Fmt.substr(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    if (lc == 'a' && UpperCase(Fmt.substr(i, 5)) == "AM/PM") {
      // "am/pm" shows itself, in the case it was written in.
      out += h < 12 ? Fmt.substr(i, 2) : Fmt.substr(i + 3, 2);
      i += 5;
      continue;
    }
    switch (lc) {
      case 'd':
        if (run == 1) out += std::to_string(d);
        else if (run == 2) out += two(d);
        else if (run == 3) out += kShortDays[dow];
        else if (run == 4) out += kLongDays[dow];
        else if (run == 5) out += FormatDateTime(FormatSettings.ShortDateFormat, D);
        else out += FormatDateTime(FormatSettings.LongDateFormat, D);
        lastWasHour = false;
        break;
      case 'm':
        // At 15:07 on 3 April, "hh:mm" gives 15:07 and "dd/mm" gives 03/04. Three or more letters
        // mean the month's name even after hours.
        if (lastWasHour && run <= 2) out += run == 1 ? std::to_string(mi) : two(mi);
        else if (run == 1) out += std::to_string(mo);
        else if (run == 2) out += two(mo);
        else if (run == 3) out += kShortMonths[mo - 1];
        else out += kLongMonths[mo - 1];
        lastWasHour = false;
        break;
      case 'y':
        out += run <= 2 ? two(y % 100) : std::to_string(y);
        lastWasHour = false;
        break;
      case 'h': {
        int hh = h;
        // Midnight and noon both show as 12, and 13 as 1.
        if (twelveHour) { hh = h % 12; if (hh == 0) hh = 12; }
        out += run == 1 ? std::to_string(hh) : two(hh);
        lastWasHour = true;
        break;
      }
      case 'n':
        out += run == 1 ? std::to_string(mi) : two(mi);
        lastWasHour = false;
        break;
      case 's':
        out += run == 1 ? std::to_string(s) : two(s);
        lastWasHour = false;
        break;
      case 't':
        out += FormatDateTime(run == 1 ? FormatSettings.ShortTimeFormat : FormatSettings.LongTimeFormat, D);
        lastWasHour = false;
        break;
      case 'c':
        out += FormatDateTime(FormatSettings.ShortDateFormat, D);
        // A whole day number, meaning midnight, shows the date alone.
        if (D - std::floor(D) != 0) out += " " + FormatDateTime(FormatSettings.LongTimeFormat, D);
        lastWasHour = false;
        break;
      case '/':
        // The character comes from the settings, not from the format; a run of separators is
        // repeated in full.
        out.append(run, FormatSettings.DateSeparator);
        break;
      case ':':
        out.append(run, FormatSettings.TimeSeparator);
        break;
      default:
        out.append(Fmt, i, run);
        break;
    }
    i += run;
  }
  return out;
}

std::string DateToStr(TDateTime D) { return FormatDateTime(FormatSettings.ShortDateFormat, D); }
std::string TimeToStr(TDateTime D) { return FormatDateTime(FormatSettings.LongTimeFormat, D); }

// Returns one part more than there are separators: "a,,b" gives "a", an empty part and "b", and an
// empty text gives one empty part. The callers' checks on the number of parts rely on this.
std::vector<std::string> SplitString(const std::string& S, char Sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = S.find(Sep, start);
    out.push_back(S.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

// Dates in the short format "dd/MM/yyyy" order (day, month, year), times "hh:mm[:ss]".
TDateTime StrToDate(const std::string& S) {
  std::vector<std::string> parts = SplitString(Trim(S), FormatSettings.DateSeparator);
  if (parts.size() != 3) throw EConvertError("'" + S + "' is not a valid date");
  int d, m, y;
  if (!TryStrToInt(parts[0], d) || !TryStrToInt(parts[1], m) || !TryStrToInt(parts[2], y))
    throw EConvertError("'" + S + "' is not a valid date");
  // Years of two digits fall between 1950 and 2049: 49 becomes 2049 and 50 becomes 1950.
  if (y < 100) y += y < 50 ? 2000 : 1900;
  QDate q(y, m, d);
  if (!q.isValid()) throw EConvertError("'" + S + "' is not a valid date");
  return static_cast<double>(kEpoch.daysTo(q));
}

TDateTime StrToTime(const std::string& S) {
  std::vector<std::string> parts = SplitString(Trim(S), FormatSettings.TimeSeparator);
  if (parts.size() < 2 || parts.size() > 3) throw EConvertError("'" + S + "' is not a valid time");
  // The seconds stay 0 when the text has just hours and minutes.
  int h, m, s = 0;
  if (!TryStrToInt(parts[0], h) || !TryStrToInt(parts[1], m) || (parts.size() == 3 && !TryStrToInt(parts[2], s)))
    throw EConvertError("'" + S + "' is not a valid time");
  // Numbers out of range, such as hour 24, are turned down by EncodeTime with its own message.
  return EncodeTime(h, m, s, 0);
}

// Built on first use, so it can be called while other globals are still being initialised.
static std::vector<std::string>& CommandLine() {
  static std::vector<std::string> args;
  return args;
}

void SetCommandLine(int Argc, char** Argv) {
  // Copies the strings and replaces what an earlier call stored.
  CommandLine().assign(Argv, Argv + Argc);
}

// The program's name at index 0 isn't counted. The test for empty keeps the answer at 0 instead of
// -1 before SetCommandLine has run.
int ParamCount() { return CommandLine().empty() ? 0 : static_cast<int>(CommandLine().size()) - 1; }

std::string ParamStr(int Index) {
  // An index outside the list gives an empty string, which looks the same as an argument that is
  // empty; ParamCount tells them apart.
  if (Index < 0 || Index >= static_cast<int>(CommandLine().size())) return std::string();
  return CommandLine()[static_cast<size_t>(Index)];
}
