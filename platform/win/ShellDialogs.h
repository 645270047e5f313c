// The shell's own windows of the stand-in: the properties sheet of a file,
// folder, shortcut, drive, printer or Recycle Bin item (the "Properties" verb),
// the "Open With" chooser (the "OpenAs" verb), and the Quick View viewer.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "WinTypes.h"

// One line of a sheet's page: a label and its value; both empty for a
// separator line.
struct TSheetRow {
  std::string Label;
  std::string Value;
};

struct TSheetPage {
  std::string Caption;  // "General", "Shortcut", ...
  std::vector<TSheetRow> Rows;
};

// What a properties sheet shows. Attributes and a shortcut's fields can be
// changed; OK or Apply writes the changes.
struct TPropertySheet {
  std::string Title;  // "note.txt Properties"
  std::string Name;   // beside the icon at the top of the first page
  std::vector<TSheetPage> Pages;
  bool HasAttributes = false;  // Read-only, Hidden, Archive (System shown, not changed)
  DWORD Attributes = 0;
  bool IsShortcut = false;  // the Shortcut page's Target, Start in and Shortcut key
  std::string Target;
  std::string WorkDir;
  WORD HotKey = 0;  // low byte the virtual key, high byte HOTKEYF_ modifiers
};

// The value of the first row labelled Label on any page; "" when there is none.
std::string SheetValue(const TPropertySheet& Sheet, const std::string& Label);
// A hot key as the sheet writes it: "None", "Ctrl + Alt + A", "F5".
std::string HotKeyText(WORD HotKey);

// Tests: the sheet is handed to Responder instead of being shown. It may edit
// Edited (a copy of the sheet) and return true for OK, false for Cancel.
using TPropertySheetResponder = std::function<bool(const TPropertySheet& Sheet, TPropertySheet& Edited)>;
void SetPropertySheetResponderForTest(const TPropertySheetResponder* Responder);
// Tests: the sheets shown as windows are shown for a screenshot too; the last
// one still open is saved as a PNG to File. False when none is open.
bool GrabPropertySheetForTest(const std::string& File);
// Tests: closes every open sheet window without writing.
void ClosePropertySheetsForTest();

// One program that the "Open With" chooser offers.
struct TOpenWithProgram {
  std::string Id;    // the desktop entry's id
  std::string Name;  // as listed
  bool ForType = false;  // registered for the file's type
};
// Tests: the chooser's programs and the file's type description are handed
// to Responder, which sets Chosen (an index, -1 cancels) and Always (make it
// the type's default program), or Other: a program file picked with
// "Other..." (a Windows or Linux path), which then takes the place of Chosen.
using TOpenWithResponder = std::function<void(const std::string& File, const std::string& TypeName,
                                              const std::vector<TOpenWithProgram>& Programs, int& Chosen,
                                              bool& Always, std::string& Other)>;
void SetOpenWithResponderForTest(const TOpenWithResponder* Responder);

// QUIKVIEW.EXE: a window showing a file (a Windows path, or a Linux path
// beginning with "/") as text or picture, with "Open File for Editing".
// Returns the program's exit code.
int RunQuickView(const std::string& File);
