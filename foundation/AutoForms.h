// The base classes of the program's dialogs: forms that find their help topic by
// themselves and can run modally inside another form, and pages with the page
// protocol through which a host loads, checks and writes back a model.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "Forms.h"
#include "StdCtrls.h"

class TAutoHelpForm : public TForm {
public:
  explicit TAutoHelpForm(TComponent* AOwner);
  ~TAutoHelpForm() override;

  // While ShowModalIn runs: the host's controls it disabled.
  TList* DisabledList = nullptr;
  // After every change of the caption.
  TNotifyEvent OnCaptionChanged;

  // The child help forms, the last first; then the help context: -1 the topic
  // named after the form's class, another number that context; 0 nothing (false).
  bool AutoHelp();
  // Runs this form modally inside Host (0 when Host is nil); also ends, as
  // cancelled, when the application ends or the form or the host goes.
  int ShowModalIn(TForm* Host, const std::string& Caption);
  void Dispatch(TMessage& Message) override;

protected:
  void WMHelp(TMessage& Message);
  void WMSetText(TMessage& Message);
};

class TAutoForm : public TAutoHelpForm {
public:
  // AOwner nil: the application. Data nil disables every control of the page.
  // A page's construction routine ends with DoCreate(): the disabled controls
  // and the edits' handlers are there from then on, however the page was made.
  TAutoForm(TComponent* AOwner, TObject* AData);
  ~TAutoForm() override;

  TObject* Data;
  bool PageActive = false;
  int PageResult = 0;
  bool CloseOnModalResult = true;
  TEdit* ActiveEdit = nullptr;

  // The page protocol: acceptable values (the close query by default); model to
  // controls (Restore: the snapshot back into the model first); controls to
  // model (Restore: the snapshot put back).
  virtual bool CanClose();
  virtual void UpLoadData(bool Restore);
  virtual void DownLoadData(bool Restore);

  int PageModalResult() const;
  void SetPageModalResult(int Value);
  // The form as an ordinary modal dialog.
  int ShowModalDialog();
  // DownLoadData of every owned page, in component order.
  void DownLoadAll(bool Restore);
  // The first owned component of that class or derived from it.
  template <class T>
  T* FindComponentOfClass() const {
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* t = dynamic_cast<T*>(Components(i))) return t;
    return nullptr;
  }
  // For a host that embeds the page: cancel buttons hidden; a default button of
  // height 0 and no tab stop (it still answers Enter).
  void HideDialogButtons();
  // Once the layout is there: controls disabled without data, and the edits'
  // handlers where the layout left them empty.
  void AfterConstruction() override;

private:
  struct DefaultActivate {
    TAutoForm* Form;
    void operator()(TObject*) const;
  };
};
