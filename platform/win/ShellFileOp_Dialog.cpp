// The dialogs of the shell's file operation: the question before replacing
// and the progress window of long work.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

#include "WinUser.h"
#include "private/ShellFileOp.h"
#include "private/WinInternal.h"

namespace fileop {

namespace {


}  // namespace

// Each button maps to a message box code, so callers read both branches alike: Replace gives
// IDYES, Skip IDNO, and Cancel, Escape or closing the window IDCANCEL.
int AskConflict(HWND Owner, const std::string& Caption, const std::string& Text) {
  // QMessageBox needs a QApplication; without one, or with a test responder set, the question goes
  // through MessageBox.
  if (MessageBoxResponderSetForTest() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return MessageBox(Owner, Text.c_str(), Caption.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(Caption));
  // Keeps markup-like characters in the text from being rendered as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(winpriv::BoxLines(Text)));
  box.setIcon(QMessageBox::Question);
  QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
  QPushButton* skip = box.addButton(QStringLiteral("&Skip"), QMessageBox::RejectRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(replace);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == replace) return IDYES;
  if (box.clickedButton() == skip) return IDNO;
  return IDCANCEL;
}

struct Progress::Impl {
  QString Title;
  std::uint64_t Total = 0;
  QElapsedTimer Clock;
  // Clock reading, in milliseconds, when Step last ran events.
  qint64 LastEvents = 0;
  // Null until Step creates it; it has no parent, so the destructor deletes it.
  QProgressDialog* Dialog = nullptr;
};

Progress::Progress(HWND, const std::string& Title, std::uint64_t Total) : P(new Impl) {
  P->Title = QString::fromStdString(Title);
  P->Total = Total;
  P->Clock.start();
}

Progress::~Progress() {
  delete P->Dialog;
  delete P;
}

bool Progress::Shown() const { return P->Dialog != nullptr; }

// False means the user has cancelled; stopping the work is left to the caller.
bool Progress::Step(const std::string& Name, std::uint64_t Done) {
  if (!QCoreApplication::instance()) return true;
  qint64 now = P->Clock.elapsed();
  // Events every tenth of a second are enough for timers to go on.
  if (now - P->LastEvents < 100) return !(P->Dialog && P->Dialog->wasCanceled());
  P->LastEvents = now;
  // Work that ends within a second opens no window.
  if (!P->Dialog && now > 1000 && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    P->Dialog = new QProgressDialog();
    P->Dialog->setWindowTitle(P->Title);
    P->Dialog->setMinimumDuration(0);
    // With these on, reaching 1000 would reset and hide the window while steps may still follow.
    P->Dialog->setAutoClose(false);
    P->Dialog->setAutoReset(false);
    P->Dialog->setRange(0, 1000);
    P->Dialog->setWindowModality(Qt::ApplicationModal);
    P->Dialog->setMinimumWidth(360);
    P->Dialog->show();
  }
  if (P->Dialog) {
    P->Dialog->setLabelText(QString::fromStdString(Name));
    // Done 300 of Total 1200 gives 250; a zero Total stays at 0 instead of dividing by it.
    int permille = P->Total ? static_cast<int>(Done * 1000 / P->Total) : 0;
    P->Dialog->setValue(permille > 1000 ? 1000 : permille);
  }
  // Delivers a click on Cancel, hence the fresh check below; other handlers may also run here,
  // inside Step.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return !(P->Dialog && P->Dialog->wasCanceled());
}

}  // namespace fileop
