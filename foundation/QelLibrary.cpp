// The library's state, its start and end, and the exception and focus helpers.
#include "QelLibrary.h"

#include <exception>

#include "Controls.h"
#include "Forms.h"
#include "MessageBoxes.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinUser.h"

char LibPathBuffer[LibPathBufferSize];

DWORD MainThreadId = 0;
IMalloc* ShellMalloc = nullptr;
bool ModalBusy = false;
bool WindowActivated = false;
bool FatalErrorFlag = false;

namespace {
bool gStarted = false;

void InitFailed(int Err) { FatalError("Library Initialisation : Err = " + IntToStr(Err)); }
}  // namespace

bool LibraryStarted() { return gStarted; }

void InitLibrary() {
  if (gStarted) return;
  HWND app = Application ? Application->Handle() : 0;
  MainThreadId = app ? GetWindowThreadProcessId(app, nullptr) : GetCurrentThreadId();
  // Nothing further is done after a failure: the program ends, and the ID
  // lists below would need the allocator.
  if (SHGetMalloc(&ShellMalloc) != S_OK) {
    ShellMalloc = nullptr;
    InitFailed(1);
    return;
  }
  if (CoInitialize(nullptr) != S_OK) {
    InitFailed(2);
    return;
  }
  LoadPseudoFolderCaches();
  gStarted = true;
}

void DoneLibrary() {
  if (!gStarted) return;
  FreePseudoFolderCaches();
  FreeIconCaches();
  CoUninitialize();
  gStarted = false;
}

HWND GetMainFormHandle() {
  if (!Application || !Application->MainForm()) return 0;
  return Application->MainForm()->Handle();
}

void ShowExceptionUnlessAbort() {
  std::exception_ptr p = std::current_exception();
  if (!p) return;
  auto show = [](Exception& E) {
    if (Application)
      Application->ShowException(E);
    else
      ::MessageBox(0, E.Message().c_str(), "Error", MB_OK | MB_ICONERROR);
  };
  try {
    std::rethrow_exception(p);
  } catch (Exception& E) {
    if (!IsExactlyAbort(E)) show(E);
  } catch (std::exception& e) {
    Exception E(e.what());
    show(E);
  } catch (...) {
    Exception E("Unknown exception");
    show(E);
  }
}

void SetFocusSafe(TWinControl* Control) {
  if (!Control) return;
  try {
    Control->SetFocus();
  } catch (...) {
    // a hidden or disabled control cannot take the focus
  }
}
