// A second process for the window and session tests.
//   helper_window register NAME            prints the registered number of NAME
//   helper_window serve CLASS CAPTION OUT  lists a window; writes each message it
//                                          gets to OUT; "rename" (WM_USER+1) renames
//                                          it to "Renamed"; WM_CLOSE ends it
//   helper_window claim OUT                one of several starts: the first lists
//                                          "TClaim"/"First" and stays 3 s; the
//                                          others find it, post to it and end
//   helper_window session OUT              a form, a box open inside Run; SIGTERM
//                                          ends it (the results are written to OUT)
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

#include "Forms.h"
#include "WinBase.h"
#include "WinUser.h"

namespace {

std::string gOut;

void Note(const std::string& Line) {
  std::ofstream out(gOut, std::ios::app);
  out << Line << "\n";
}

int Register(const char* Name) {
  std::printf("%u\n", RegisterWindowMessage(Name));
  return 0;
}

int Serve(int argc, char** argv) {
  QApplication app(argc, argv);
  gOut = argv[4];
  HWND h = 0;
  h = CreateWindowHandle(argv[2], argv[3], true, [&](HWND Wnd, UINT Msg, WPARAM W, LPARAM L) -> LRESULT {
    if (Msg == WM_SETTEXT) return 0;
    Note(std::to_string(Msg) + " " + std::to_string(W) + " " + std::to_string(L));
    if (Msg == WM_USER + 1) SetWindowText(Wnd, "Renamed");
    if (Msg == WM_CLOSE) QApplication::quit();
    return 0;
  });
  // Ready once it takes its messages: the window is listed for others by then.
  QTimer::singleShot(0, &app, [] { Note("ready"); });
  app.exec();
  DestroyWindowHandle(h);
  return 0;
}

int Claim(int argc, char** argv) {
  QApplication app(argc, argv);
  gOut = argv[2];
  HWND found = FindWindow("TClaim", "First");
  if (found) {
    PostMessage(found, WM_USER + 7, GetCurrentProcessId(), 0);
    return 1;
  }
  HWND h = CreateWindowHandle("TClaim", "First", true, [](HWND, UINT Msg, WPARAM W, LPARAM) -> LRESULT {
    if (Msg == WM_USER + 7) Note("from " + std::to_string(W));
    return 0;
  });
  QTimer::singleShot(3000, &app, [] { QApplication::quit(); });
  app.exec();
  DestroyWindowHandle(h);
  return 0;
}

class TSessionForm : public TForm {
public:
  explicit TSessionForm(TComponent* AOwner) : TForm(AOwner) { SetCaption("Session"); }
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_ENDSESSION) {
      Note("endsession " + std::to_string(Message.WParam));
      return;
    }
    TForm::Dispatch(Message);
  }
  ~TSessionForm() override { Note("form freed"); }
};

void BoxFromTimer(HWND, UINT, std::uintptr_t Id, DWORD) {
  KillTimer(0, Id);
  Note("box open");
  int r = MessageBox(0, "Question?", "Session", MB_YESNOCANCEL);
  Note("box " + std::to_string(r));
  int again = MessageBox(0, "Another?", "Session", MB_OKCANCEL);
  Note("second box " + std::to_string(again));
  TForm modal(nullptr);
  Note("modal " + std::to_string(modal.ShowModal()));
}

int Session(int argc, char** argv) {
  gOut = argv[2];
  InitApplication(argc, argv);
  TSessionForm* form = nullptr;
  Application->CreateForm(form);
  form->Show();
  SetTimer(0, 0, 50, BoxFromTimer);
  Application->Run();
  Note("run returned");
  DoneApplication();
  Note("done");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "register" && argc == 3) return Register(argv[2]);
  if (mode == "serve" && argc == 5) return Serve(argc, argv);
  if (mode == "claim" && argc == 3) return Claim(argc, argv);
  if (mode == "session" && argc == 3) return Session(argc, argv);
  std::fprintf(stderr, "usage: helper_window register|serve|claim|session ...\n");
  return 2;
}
