/*
 * Edits a clock's look and its alarms on one page. Check boxes and colours act on the live clock
 * at once, and a snapshot taken on loading puts them back on a restore; the date format and the
 * alarms wait for the commit. Alarms are edited in a sorted copy of the timer's list, one at a
 * time: DisplayAlarm fills the fields, and StoreAlarm reads them back through EditedDateTime. On
 * commit FollowTheTimer first brings in what the timer changed meanwhile, then the timer takes
 * over the copy. UpLoadData has to run first, since it makes both the snapshot and the copy.
 */
#include "UD_Clock.h"

#include <algorithm>
#include <cmath>

#include "Initialise.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "UD_FileMenus.h"
#include "UniversalDialog.h"
#include "WinUser.h"

// Inclusive limits indexed by TAlarmField, in the order minute, hour, day, month, year; both
// tables must keep the order of that enum.
const int AlarmFieldMin[5] = {0, 0, 1, 1, 1900};
const int AlarmFieldMax[5] = {59, 23, 31, 12, 2525};

namespace {

// The order matters: the index plus one is the month number, both in the combo box and when
// EditedDateTime matches a typed name.
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// Moments compared to the minute: the fields hold no seconds.
long long MinuteOf(TDateTime D) { return static_cast<long long>(std::floor(D * 1440.0 + 1e-6)); }

// Every button made here reports to ButtonClick, which tells them apart by pointer, so a new
// button also needs a branch there.
TButton* NewButton(TUD_Clock* Form, TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                   int X, int Y, int W, int H = 23) {
  TButton* b = NewPushButton(Form, Parent, Name, Caption, X, Y, W, H);
  b->Hint = Hint;
  b->OnClick = [Form](TObject* Sender) { Form->ButtonClick(Sender); };
  return b;
}

TShape* NewCircle(TUD_Clock* Form, const char* Name, int X, int Y) {
  auto* s = new TShape(Form);
  s->SetName(Name);
  s->SetParent(Form);
  s->SetShape(stCircle);
  s->SetBounds(X, Y, 16, 16);
  return s;
}

TComboBox* NewCombo(TUD_Clock* Form, TWinControl* Parent, const char* Name, TComboBoxStyle Style, int X, int Y,
                    int W) {
  auto* c = new TComboBox(Form);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetStyle(Style);
  c->SetBounds(X, Y, W, 21);
  c->SetTabStop(true);
  return c;
}

}  // namespace

// Fails in two ways: EConvertError for text that is no whole decimal number, and the silent EAbort
// for a number outside the field's limits. For a day, "+7" gives 7, "" and "-" raise
// EConvertError, and "32" aborts. Callers have to catch both.
int CheckedStrToInt(const std::string& Text, TAlarmField Field) {
  // Decimal only: "$1F" is no day of the month.
  size_t start = !Text.empty() && (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
  if (start == Text.size() || !std::all_of(Text.begin() + static_cast<std::ptrdiff_t>(start), Text.end(),
                                           [](char c) { return c >= '0' && c <= '9'; }))
    throw EConvertError("'" + Text + "' is not a valid integer value");
  int v = StrToInt(Text);
  if (v < AlarmFieldMin[Field] || v > AlarmFieldMax[Field]) Abort();
  return v;
}

// Takes OnChange off while the text is set, so that filling a field from code does not run the
// handler meant for typing.
void SetTextQuietly(TEdit* Edit, const std::string& Text) {
  TNotifyEvent change = Edit->OnChange;
  Edit->OnChange = nullptr;
  Edit->SetText(Text);
  Edit->OnChange = change;
}

// Orders by moment only; alarms at the same moment compare as equal.
int CompareAlarmTimes(const TAlarmItem* A, const TAlarmItem* B) {
  if (A->When < B->When) return -1;
  return A->When > B->When ? 1 : 0;
}

TUD_Clock::TUD_Clock(TComponent* AOwner, TObject* AData) : TAutoForm(AOwner, AData) {
  SetName("UD_Clock");
  SetCaption("Clock & Alarm timer properties");
  SetBorderStyle(bsDialog);
  SetClientWidth(500);
  SetClientHeight(250);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  HelpContext = -1;
  SetShowHint(true);

  ckClockVisible = NewCheck(this, this, "ckClockVisible", "Clock Visible",
                            "If checked, the launch window clock will be visible.", 8, 8, 150);
  ckTwelveHour = NewCheck(this, this, "ckTwelveHour", "Twelve Hour", "If clear, time is displayed in 24-hour format.",
                          8, 26, 150);
  ckShowAmPm = NewCheck(this, this, "ckShowAmPm", "Show Am/Pm",
                        "If checked, designate twelve-hour time as morning or afternoon/evening.", 8, 44, 150);
  ckShowSeconds = NewCheck(this, this, "ckShowSeconds", "Show Seconds",
                           "If checked, show seconds as well as hours and minutes.", 8, 62, 150);
  ckShowDateAsHint = NewCheck(this, this, "ckShowDateAsHint", "Show Date as Hint",
                              "If checked, today's date will be displayed as a tooltip.", 8, 80, 150);
  btFaceColor = NewButton(this, this, "btFaceColor", "Face Colour ...", "Click to choose the colour of the clock face.",
                          8, 102, 110);
  shFaceColor = NewCircle(this, "shFaceColor", 126, 106);
  btFontColor = NewButton(this, this, "btFontColor", "Font Colour ...",
                          "Click to choose the colour of the font or clock hands.", 8, 130, 110);
  shFontColor = NewCircle(this, "shFontColor", 126, 134);
  btSetDateTime = NewButton(this, this, "btSetDateTime", "Set Date/Time ...",
                            "Click to change the computer's current time and date settings.", 8, 158, 110);
  lbDateFormat = NewLabel(this, this, "lbDateFormat", "Date Format", 8, 188);
  edDateFormat = NewEdit(this, this, "edDateFormat", "ww=long weekday, mm=long month, yyyy=long year, $=US, %=posh ",
                         8, 202, 150);
  edDateFormat->SetCharCase(ecLowerCase);
  edDateFormat->SetText("ww mm yyyy $%");

  ckAlarmEnabled = NewCheck(this, this, "ckAlarmEnabled", "Enable Alarms",
                            "Unless checked, the alarm system will be inactive.", 168, 8, 110);
  ckSecondsEnabled = NewCheck(this, this, "ckSecondsEnabled", "Enable Seconds",
                              "Unless checked, the alarm timer will use an interval of one minute.", 290, 8, 120);

  AlarmGroup = NewGroupBox(this, this, "AlarmGroup", " Alarm Timer  ", 168, 28, 324, 152);
  AlarmGroup->Hint = "Enter alarm requirements";
  btNewAlarm = NewButton(this, AlarmGroup, "btNewAlarm", "New", "Click to create a new alarm.", 8, 18, 56);
  btDeleteAlarm = NewButton(this, AlarmGroup, "btDeleteAlarm", "Delete", "Click to delete this alarm.", 68, 18, 56);
  udAlarmIndex = new TUpDown(this);
  udAlarmIndex->SetName("udAlarmIndex");
  udAlarmIndex->SetParent(AlarmGroup);
  udAlarmIndex->SetBounds(132, 18, 16, 23);
  udAlarmIndex->SetMin(0);
  udAlarmIndex->SetMax(1000);
  udAlarmIndex->Wrap = false;
  lbAlarmIndex = NewLabel(this, AlarmGroup, "lbAlarmIndex", "", 154, 23);
  btTest = NewButton(this, AlarmGroup, "btTest", "Test",
                     "Click to view the message as it will be displayed when the alarm occurs.", 252, 18, 64);
  lbDay = NewLabel(this, AlarmGroup, "lbDay", "Alarm", 8, 48);
  edDay = NewEdit(this, AlarmGroup, "edDay", "", 8, 62, 44);
  lbMonth = NewLabel(this, AlarmGroup, "lbMonth", "Month", 56, 48);
  cmMonth = NewCombo(this, AlarmGroup, "cmMonth", csDropDown, 56, 62, 92);
  for (const char* m : kMonths) cmMonth->Items()->Add(m);
  lbYear = NewLabel(this, AlarmGroup, "lbYear", "Year", 152, 48);
  edYear = NewEdit(this, AlarmGroup, "edYear", "", 152, 62, 44);
  lbHour = NewLabel(this, AlarmGroup, "lbHour", "Hour", 200, 48);
  edHour = NewEdit(this, AlarmGroup, "edHour", "", 200, 62, 30);
  edHour->SetText("00");
  lbMin = NewLabel(this, AlarmGroup, "lbMin", "Min", 234, 48);
  edMin = NewEdit(this, AlarmGroup, "edMin", "", 234, 62, 30);
  edMin->SetText("00");
  lbWeekDay = NewLabel(this, AlarmGroup, "lbWeekDay", "Day", 270, 66);
  lbRepeat = NewLabel(this, AlarmGroup, "lbRepeat", "Repeat", 8, 96);
  cmRepeat = NewCombo(this, AlarmGroup, "cmRepeat", csDropDownList, 56, 92, 110);
  for (const char* r : {"None", "Hourly", "Daily", "Weekly", "Fortnightly", "Monthly", "Yearly"})
    cmRepeat->Items()->Add(r);
  lbReminder = NewLabel(this, AlarmGroup, "lbReminder", "Message", 8, 124);
  edReminder = NewEdit(this, AlarmGroup, "edReminder", "Enter a message to be displayed when this alarm occurs.", 56,
                       120, 260);

  btSaveAlarms = NewButton(this, this, "btSaveAlarms", "Save alarm data NOW",
                           "Click to save these alarm settings immediately.", 168, 188, 150, 25);
  ckSaveAtMidnight = NewCheck(this, this, "ckSaveAtMidnight", "Save at midnight",
                              "If checked, alarm data will be saved and all registry data exported to a file.", 328,
                              192, 120);
  btCancel = NewButton(this, this, "btCancel", "Cancel", "", 336, 218, 75, 25);
  btCancel->Cancel = true;
  btOK = NewButton(this, this, "btOK", "OK", "", 417, 218, 75, 25);
  btOK->SetDefault(true);

  // These handlers are attached after the first texts are set, so filling the fields above runs
  // none of them.
  for (TCheckBox* c : {ckClockVisible, ckTwelveHour, ckShowAmPm, ckShowSeconds, ckShowDateAsHint, ckAlarmEnabled,
                       ckSecondsEnabled, ckSaveAtMidnight})
    c->OnClick = [this](TObject* Sender) { CheckBoxClick(Sender); };
  for (TEdit* e : {edDay, edYear, edHour, edMin})
    e->OnChange = [this](TObject* Sender) { NumericChange(Sender); };
  cmMonth->OnChange = [this](TObject* Sender) { NumericChange(Sender); };
  // Leaving the box evaluates it once more, because a typed month is not selected in the list
  // while the box has the focus.
  cmMonth->OnExit = [this](TObject* Sender) { NumericChange(Sender); };
  for (TEdit* e : {edHour, edMin})
    e->OnExit = [this](TObject* Sender) { edTimeExit(Sender); };
  edYear->OnEnter = [this](TObject* Sender) { edYearEnter(Sender); };
  edDateFormat->OnEnter = [this](TObject* Sender) { edDateFormatEnter(Sender); };
  edDateFormat->OnChange = [this](TObject* Sender) { edDateFormatChange(Sender); };
  edDateFormat->OnExit = [this](TObject* Sender) { edDateFormatExit(Sender); };
  udAlarmIndex->OnClick = [this](TObject* Sender, TUDBtnType Button) { udAlarmIndexClick(Sender, Button); };

  // The clock may go while the page lives (its window drops it): the page then
  // lets go of it instead of calling a freed one.
  if (TClock* c = Clock()) c->FreeNotification(this);
  DoCreate();
}

// DestroyContents runs while the object is still a whole TUD_Clock, so virtual calls it causes
// still reach this class's overrides and its live members.
TUD_Clock::~TUD_Clock() { DestroyContents(); }

void TUD_Clock::Notification(TComponent* AComponent, TOperation Operation) {
  TAutoForm::Notification(AComponent, Operation);
  // Compared by address only. With Data null, Clock() returns null and the methods that need the
  // clock leave early.
  if (Operation == opRemove && AComponent && static_cast<TObject*>(AComponent) == Data) Data = nullptr;
}

// Null when there is no data or when it is not a TClock; callers have to check.
TClock* TUD_Clock::Clock() const { return dynamic_cast<TClock*>(Data); }

// ---- The page protocol

void TUD_Clock::UpLoadData(bool Restore) {
  TClock* c = Clock();
  if (!c) return;
  if (Restore) {
    // Puts the snapshot back into the clock first, so that the controls below are loaded from the
    // restored values. It also drops the alarm copy, which TakeCopy then makes anew.
    DownLoadData(true);
  } else {
    // Holds just the properties the page changes on the live clock. The date format and the alarms
    // are left out because they are written only on commit.
    TSnapshot& s = Snapshot;
    s.Visible = c->Visible();
    s.TwelveHour = c->TwelveHour();
    s.ShowAmPm = c->ShowAmPm();
    s.ShowSeconds = c->ShowSeconds();
    s.AlarmEnabled = c->AlarmEnabled();
    s.SecondsEnabled = c->SecondsEnabled();
    s.ShowHint = c->ShowHint();
    s.SaveAtMidnight = c->SaveAtMidnight;
    s.Color = c->Color();
    s.FontColor = c->FontColor();
  }
  std::string format;
  c->GetDateFormat(format);
  SetTextQuietly(edDateFormat, format);
  LoadCheckBoxes();
  UpdateColourShapes();
  // The copy has to exist before SelectAlarm can show its first alarm, and UpdateAlarmControls
  // needs it to decide what to enable.
  TakeCopy();
  SelectAlarm(0);
  UpdateAlarmControls();
}

// With Restore set it puts the snapshot back and drops the alarm edits; otherwise it commits.
// Without a clock a restore still frees the copy, and a commit does nothing.
void TUD_Clock::DownLoadData(bool Restore) {
  TClock* c = Clock();
  if (!c) {
    if (Restore) {
      Origins.clear();
      AlarmsCopy.reset();
    }
    return;
  }
  auto* window = dynamic_cast<TLaunchWindow*>(c->Owner());
  if (Restore) {
    const TSnapshot& s = Snapshot;
    // Compared before SetVisible overwrites the clock's present state.
    bool visibility = c->Visible() != s.Visible;
    c->SetVisible(s.Visible);
    c->SetTwelveHour(s.TwelveHour);
    c->SetShowAmPm(s.ShowAmPm);
    c->SetShowSeconds(s.ShowSeconds);
    c->SetColor(s.Color);
    c->SetFontColor(s.FontColor);
    c->SetSecondsEnabled(s.SecondsEnabled);
    c->SetAlarmEnabled(s.AlarmEnabled);
    c->SetShowHint(s.ShowHint);
    c->SaveAtMidnight = s.SaveAtMidnight;
    // The window was arranged for the clock shown or hidden: again for how it was.
    if (visibility && window && window->AutoArrange) window->ArrangeControls(true);
    Origins.clear();
    AlarmsCopy.reset();
    return;
  }
  c->SetDateFormat(edDateFormat->Text());
  c->UpdateDateHint();
  if (window) window->UpdateCaption();
  TAlarmTimer* t = c->GetAlarmTimer();
  if (!t) return;
  // Once handed over the list is the timer's: a second commit has none to give.
  if (AlarmsCopy) {
    // The order counts. The fields on show go into the copy first, so that FollowTheTimer sees an
    // edit as an edit; it needs Origins, which are cleared only after it; then release gives up
    // ownership, leaving AlarmsCopy null.
    StoreAlarm(true);
    FollowTheTimer(t);
    Origins.clear();
    t->SetAlarms(AlarmsCopy.release());
  }
  t->AlarmsEnabled = ckAlarmEnabled->Checked();
}

// With no alarm on show there is nothing to check. Otherwise the fields must be stored, or the
// user must accept in the warning that they go back to the stored values.
bool TUD_Clock::CanClose() {
  if (!CurrentAlarm()) return true;
  return StoreAlarm(true);
}

// Makes the working copy, and for each alarm an origin: which timer item it came from and the
// values it had. FollowTheTimer later uses these to tell edited alarms from untouched ones.
void TUD_Clock::TakeCopy() {
  Origins.clear();
  AlarmsCopy.reset();
  AlarmIndex = 0;
  TClock* c = Clock();
  TAlarmTimer* t = c ? c->GetAlarmTimer() : nullptr;
  if (!t) return;
  AlarmsCopy.reset(CopyAlarmList(t->Alarms));
  // Pairs copy and original by index, so it must come before the sort below. The sort moves only
  // the owning pointers, so the item addresses kept in the origins stay good.
  for (size_t i = 0; i < AlarmsCopy->size(); ++i) {
    const TAlarmItem* copy = (*AlarmsCopy)[i].get();
    auto o = std::make_unique<TOrigin>();
    o->Copy = copy;
    o->Original = (*t->Alarms)[i].get();
    o->When = copy->When;
    o->HowOften = copy->HowOften;
    o->Reminder = copy->Reminder;
    o->DayOfMonth = copy->DayOfMonth;
    Origins.push_back(std::move(o));
  }
  // Stable, so alarms at the same moment keep the order they had in the timer's list.
  std::stable_sort(AlarmsCopy->begin(), AlarmsCopy->end(),
                   [](const std::unique_ptr<TAlarmItem>& A, const std::unique_ptr<TAlarmItem>& B) {
                     return CompareAlarmTimes(A.get(), B.get()) < 0;
                   });
}

// Merges the timer's changes into the copy before it replaces the timer's list. An alarm the user
// left alone takes the timer's present values or goes if the timer dropped it; an edited one stays
// as edited, and a new one has no origin and is not touched. If the timer moved an untouched daily
// alarm on to tomorrow, the commit thus does not set it back to today.
void TUD_Clock::FollowTheTimer(TAlarmTimer* Timer) {
  if (!AlarmsCopy || !Timer->Alarms) return;
  for (const auto& o : Origins) {
    // Not found means that the item is no longer in the copy, so there is nothing to update.
    auto copy = std::find_if(AlarmsCopy->begin(), AlarmsCopy->end(),
                             [&](const std::unique_ptr<TAlarmItem>& I) { return I.get() == o->Copy; });
    if (copy == AlarmsCopy->end()) continue;
    TAlarmItem* a = copy->get();
    // StoreAlarm drops the seconds, so moments are compared by minute: 09:30:15 stored back as
    // 09:30:00 still counts as untouched. The day of the month counts only for monthly alarms,
    // since StoreAlarm sets it to 31 for the others.
    bool untouched = MinuteOf(a->When) == MinuteOf(o->When) && a->HowOften == o->HowOften &&
                     a->Reminder == o->Reminder &&
                     (a->HowOften != hoMonthly || ValidDayOfMonth(a) == o->DayOfMonth);
    if (!untouched) continue;
    auto original = std::find_if(Timer->Alarms->begin(), Timer->Alarms->end(),
                                 [&](const std::unique_ptr<TAlarmItem>& I) { return I.get() == o->Original; });
    if (original == Timer->Alarms->end()) {
      // It went off and is done with.
      AlarmsCopy->erase(copy);
      // The erase freed the item that a points to, so nothing below may run for it.
      continue;
    }
    const TAlarmItem* now = original->get();
    a->When = now->When;
    a->HowOften = now->HowOften;
    a->Reminder = now->Reminder;
    a->DayOfMonth = ValidDayOfMonth(now);
    a->Unreadable = now->Unreadable;
    a->StoredWhen = now->StoredWhen;
  }
}

// ---- Showing and reading the alarm

TAlarmItem* TUD_Clock::CurrentAlarm() const {
  // The index can be -1 after the last alarm is deleted, and the copy is null after a commit; both
  // give null here.
  if (!AlarmsCopy || AlarmIndex < 0 || AlarmIndex >= static_cast<int>(AlarmsCopy->size())) return nullptr;
  return (*AlarmsCopy)[static_cast<size_t>(AlarmIndex)].get();
}

// Keeps the index inside the list: with three alarms, 5 becomes 2 and -1 becomes 0. An empty list
// is left out because the upper limit would be -1, below the lower one, which std::clamp does not
// allow. The fields are filled again in either case.
void TUD_Clock::SelectAlarm(int Index) {
  if (AlarmsCopy && !AlarmsCopy->empty())
    AlarmIndex = std::clamp(Index, 0, static_cast<int>(AlarmsCopy->size()) - 1);
  DisplayAlarm();
}

void TUD_Clock::DisplayAlarm() {
  TAlarmItem* a = CurrentAlarm();
  // With no alarm to show, the date and time fields get the present moment; StoreAlarm stores
  // nothing then.
  TDateTime when = a ? a->When : Now();
  // A repeat value beyond hoYearly has no entry in the box and is shown as None.
  int how = a && a->HowOften <= hoYearly ? static_cast<int>(a->HowOften) : static_cast<int>(hoNone);
  cmRepeat->SetItemIndex(how);
  SetTextQuietly(edReminder, a ? a->Reminder : std::string());
  int y, m, d, h, n, s, ms;
  DecodeDate(when, y, m, d);
  DecodeTime(when, h, n, s, ms);
  cmMonth->SetItemIndex(m - 1);
  std::string two;
  TwoDigitStr(h, two);
  SetTextQuietly(edHour, two);
  TwoDigitStr(n, two);
  SetTextQuietly(edMin, two);
  SetTextQuietly(edYear, IntToStr(y));
  std::string day = IntToStr(d);
  // A monthly alarm wanted on day 29 or later can fall earlier in a short month, so both days are
  // shown: one for the 31st that falls on 28 February reads "28/31". Up to 28 the wanted day
  // exists in every month.
  if (a && how == hoMonthly && ValidDayOfMonth(a) > 28) day += "/" + IntToStr(ValidDayOfMonth(a));
  SetTextQuietly(edDay, day);
  // The texts were set quietly, so the fields are checked and coloured once here, when all of them
  // belong to the same alarm.
  ShowWeekDay();
  if (AlarmsCopy)
    lbAlarmIndex->SetCaption(AlarmsCopy->empty() ? std::string("0 / 0")
                                                 : IntToStr(AlarmIndex + 1) + " of " + IntToStr(AlarmsCopy->size()));
}

void TUD_Clock::MarkFieldInvalid(TControl* Control) { Control->Font()->SetColor(clRed); }

// The normal colour is taken from the form's font, so it undoes the red of MarkFieldInvalid.
void TUD_Clock::MarkFieldValid(TControl* Control) { Control->Font()->SetColor(Font()->Color()); }

void TUD_Clock::MarkDateInvalid() {
  MarkFieldInvalid(edDay);
  MarkFieldInvalid(edYear);
  MarkFieldInvalid(cmMonth);
}

// Returns 0 for a bad field, but 0 is also a good minute or hour, so the caller must look at
// Invalid. This method only sets that flag; EditedDateTime clears it before the first field.
int TUD_Clock::ReadAlarmField(TEdit* Edit, TAlarmField Field) {
  std::string text = Edit->Text();
  if (Field == afDay) {
    // Only the part before the slash is the date's day: "28/31" reads as 28. With the slash in
    // front, as in "/31", the text stays whole and fails as a number.
    size_t slash = text.find('/');
    if (slash != std::string::npos && slash != 0) text = text.substr(0, slash);
  }
  try {
    int v = CheckedStrToInt(text, Field);
    MarkFieldValid(Edit);
    return v;
  } catch (const EConvertError&) {
  } catch (const EAbort&) {
  }
  MarkFieldInvalid(Edit);
  Invalid = true;
  return 0;
}

// Turns the fields into a moment and colours each by whether it is good. All are read even after
// one fails, so every bad field turns red at once. The result 0 means invalid; it cannot be a real
// entry, because day 0 of TDateTime lies in 1899 and the years start at 1900.
TDateTime TUD_Clock::EditedDateTime() {
  Invalid = false;
  int hour = ReadAlarmField(edHour, afHour);
  int minute = ReadAlarmField(edMin, afMinute);
  int day = ReadAlarmField(edDay, afDay);
  int year = ReadAlarmField(edYear, afYear);
  int month = 0;
  if (cmMonth->ItemIndex() >= 0) {
    month = cmMonth->ItemIndex() + 1;
  } else {
    // Typed text is tried as a month name in any case, then as a number: "march" and "3" both give
    // 3, while "13" leaves month 0 and marks the box.
    std::string typed = Trim(cmMonth->Text());
    for (int i = 0; i < 12 && !month; ++i)
      if (SameText(typed, kMonths[i])) month = i + 1;
    if (!month) {
      try {
        month = CheckedStrToInt(typed, afMonth);
      } catch (const EConvertError&) {
      } catch (const EAbort&) {
      }
    }
    // Not while the user types in the box: "1" would become "January" before
    // the "0" of "10" comes. Leaving the box selects it.
    if (month && !cmMonth->Focused()) cmMonth->SetItemIndex(month - 1);
  }
  if (month)
    MarkFieldValid(cmMonth);
  else {
    MarkFieldInvalid(cmMonth);
    Invalid = true;
  }
  if (Invalid) return 0;
  TDateTime date;
  try {
    // Each field can be within its limits and the date still not exist, such as 31 April. No
    // single field is to blame, so the three date fields turn red.
    date = EncodeDate(year, month, day);
  } catch (const EConvertError&) {
    MarkDateInvalid();
    return 0;
  }
  TDateTime result = date + EncodeTime(hour, minute, 0, 0);
  // A moment gone by is kept, only shown in red.
  if (result < Now()) {
    // A past day marks the date fields; an earlier time today marks only hour and minute. Seconds
    // count as 0, so at 14:30:20 an entry of 14:30 today is already past.
    if (date < ::Date()) {
      MarkDateInvalid();
    } else {
      MarkFieldInvalid(edHour);
      MarkFieldInvalid(edMin);
    }
  }
  return result;
}

// Also the way the fields are checked again: EditedDateTime recolours them even where the label
// does not change.
void TUD_Clock::ShowWeekDay() {
  TDateTime when = EditedDateTime();
  lbWeekDay->SetCaption(when == 0 ? std::string("Day") : FormatDateTime("ddd", when));
}

// Reads the day a monthly alarm aims at, after the slash if there is one: "28/31" gives 31 and
// "15" gives 15. Text that is no number gives 31.
int TUD_Clock::DayOfMonthFromDayBox() const {
  std::string text = edDay->Text();
  size_t slash = text.find('/');
  if (slash != std::string::npos) text = text.substr(slash + 1);
  int v;
  return TryStrToInt(Trim(text), v) ? v : 31;
}

// Writes the fields into the alarm on show. False means nothing was stored: there is no alarm, or
// the fields are invalid. With Prompt the user is warned first, and OK brings back the stored
// values and returns true, so callers may go on; any other answer keeps the typed text. Without
// Prompt invalid fields fail silently.
bool TUD_Clock::StoreAlarm(bool Prompt) {
  TAlarmItem* a = CurrentAlarm();
  if (!a) return false;
  TDateTime when = EditedDateTime();
  if (when == 0) {
    if (!Prompt) return false;
    if (ShowWarning("The alarm data is invalid") == IDOK) {
      DisplayAlarm();
      return true;
    }
    return false;
  }
  // A time that could not be read becomes the one typed over it.
  if (a->Unreadable && MinuteOf(when) != MinuteOf(a->When)) {
    a->Unreadable = false;
    a->StoredWhen.clear();
  }
  a->When = when;
  a->Reminder = edReminder->Text();
  // An ItemIndex of -1, nothing selected, becomes 0, the first entry, None.
  a->HowOften = static_cast<unsigned char>(std::max(0, cmRepeat->ItemIndex()));
  a->DayOfMonth = a->HowOften == hoMonthly ? DayOfMonthFromDayBox() : 31;
  return true;
}

// ---- Editing the list

void TUD_Clock::NewAlarm() {
  // StoreAlarm also returns false for an empty list, and that must not stop the first alarm from
  // being made. Past this line AlarmsCopy is not null.
  if (!StoreAlarm(true) && (!AlarmsCopy || !AlarmsCopy->empty())) return;
  // Kept so that a failure after the push_back can take the new item off again.
  size_t count = AlarmsCopy->size();
  try {
    AlarmsCopy->push_back(std::make_unique<TAlarmItem>());
    // The new alarm goes at the end, not in order of time, and becomes the current one, which
    // UpdateAlarmControls then shows again.
    SelectAlarm(static_cast<int>(AlarmsCopy->size()) - 1);
    // The fields are enabled first: the first alarm of an empty list is typed at once too.
    UpdateAlarmControls();
    SetFocusSafe(edDay);
  } catch (...) {
    if (AlarmsCopy->size() > count) AlarmsCopy->resize(count);
    ShowError("Failed to create new Alarm");
  }
}

void TUD_Clock::DeleteAlarm() {
  TAlarmItem* a = CurrentAlarm();
  if (a) {
    // The origin goes before the item. Left behind, it would hold the address of a freed alarm,
    // and a new one made at that address could be taken for the old.
    Origins.erase(std::remove_if(Origins.begin(), Origins.end(),
                                 [a](const std::unique_ptr<TOrigin>& O) { return O->Copy == a; }),
                  Origins.end());
    AlarmsCopy->erase(AlarmsCopy->begin() + AlarmIndex);
    // The next alarm moves into the freed place. Deleting the last of three, index 2, gives min(2,
    // 1) = 1; deleting the only one gives -1.
    AlarmIndex = std::min(AlarmIndex, static_cast<int>(AlarmsCopy->size()) - 1);
  }
  UpdateAlarmControls();
}

void TUD_Clock::TestAlarm() {
  // Stored without a warning, so the test uses what is typed; if that is invalid, the alarm is
  // tested as last stored.
  StoreAlarm(false);
  TClock* c = Clock();
  TAlarmTimer* t = c ? c->GetAlarmTimer() : nullptr;
  if (!t) {
    MessageBeep(0);
    return;
  }
  try {
    t->AlarmFired(CurrentAlarm(), false);
  } catch (...) {
    MessageBeep(0);
  }
}

void TUD_Clock::udAlarmIndexClick(TObject*, TUDBtnType Button) {
  if (!StoreAlarm(true)) return;
  // btNext steps towards the start of the list and the other button towards its end; SelectAlarm
  // stops at both ends.
  SelectAlarm(Button == btNext ? AlarmIndex - 1 : AlarmIndex + 1);
}

// ---- The check boxes and the enabling

void TUD_Clock::LoadCheckBoxes() {
  TClock* c = Clock();
  if (!c) return;
  // Set quietly, because CheckBoxClick would write to the clock and change other boxes while only
  // some of them are loaded.
  SetCheckedQuietly(ckClockVisible, c->Visible());
  SetCheckedQuietly(ckTwelveHour, c->TwelveHour());
  SetCheckedQuietly(ckShowAmPm, c->ShowAmPm());
  SetCheckedQuietly(ckShowSeconds, c->ShowSeconds());
  SetCheckedQuietly(ckAlarmEnabled, c->AlarmEnabled());
  SetCheckedQuietly(ckSecondsEnabled, c->SecondsEnabled());
  SetCheckedQuietly(ckShowDateAsHint, c->ShowHint());
  SetCheckedQuietly(ckSaveAtMidnight, c->SaveAtMidnight);
}

void TUD_Clock::UpdateColourShapes() {
  TClock* c = Clock();
  if (!c) return;
  shFaceColor->Brush()->SetColor(c->Color());
  shFontColor->Brush()->SetColor(c->FontColor());
}

// Writes the box's value to the live clock and keeps the boxes consistent: am/pm needs twelve-hour
// time and excludes seconds, and shown seconds need the seconds enabled.
void TUD_Clock::CheckBoxClick(TObject* Sender) {
  TClock* c = Clock();
  auto* box = dynamic_cast<TCheckBox*>(Sender);
  if (!c || !box) return;
  bool v = box->Checked();
  // The boxes set here run their own handlers in turn.
  if (box == ckAlarmEnabled) {
    c->SetAlarmEnabled(v);
  } else if (box == ckSaveAtMidnight) {
    c->SaveAtMidnight = v;
  } else if (box == ckShowDateAsHint) {
    c->SetShowHint(v);
  } else if (box == ckSecondsEnabled) {
    c->SetSecondsEnabled(v);
    if (!v) ckShowSeconds->SetChecked(false);
  } else if (box == ckShowSeconds) {
    c->SetShowSeconds(v);
    if (v) ckShowAmPm->SetChecked(false);
    else ckSecondsEnabled->SetChecked(false);
  } else if (box == ckTwelveHour) {
    c->SetTwelveHour(v);
    if (!v) ckShowAmPm->SetChecked(false);
  } else if (box == ckShowAmPm) {
    // Ticking am/pm sets off a chain: it ticks Twelve Hour and clears Show Seconds, and if that
    // was ticked, its own handler clears Enable Seconds too.
    c->SetShowAmPm(v);
    if (v) {
      ckTwelveHour->SetChecked(true);
      ckShowSeconds->SetChecked(false);
    }
  } else if (box == ckClockVisible) {
    c->SetVisible(v);
    if (auto* w = dynamic_cast<TLaunchWindow*>(c->Owner()); w && w->AutoArrange) w->ArrangeControls(true);
  }
  // UpdateAlarmControls fills the alarm fields again from the copy, so what is typed has to be
  // stored first or it would be lost.
  StoreAlarm(false);
  UpdateAlarmControls();
}

// Sets what can be used from the state of the clock, its window and the alarm copy, then shows the
// current alarm again, which overwrites unsaved text in the fields.
void TUD_Clock::UpdateAlarmControls() {
  TClock* c = Clock();
  if (!c) return;
  ckAlarmEnabled->SetEnabled(c->GetAlarmTimer() != nullptr);
  ckShowSeconds->SetEnabled(ckSecondsEnabled->Checked());
  auto* w = dynamic_cast<TLaunchWindow*>(c->Owner());
  // The clock can be hidden or shown only from a launch window that holds more than one control.
  ckClockVisible->SetEnabled(w && w->ControlCount() > 1);
  ckSaveAtMidnight->SetVisible(NetworkServerMode);
  EnableAlarmControls(ckAlarmEnabled->Checked() && AlarmsCopy);
  SelectAlarm(AlarmIndex);
}

void TUD_Clock::EnableAlarmControls(bool Enable) {
  bool some = Enable && AlarmsCopy && !AlarmsCopy->empty();
  // Switches the whole group, New included, so New has to be set after the loop: with an empty
  // list it is the one control left on.
  for (int i = 0; i < AlarmGroup->ControlCount(); ++i) AlarmGroup->Controls(i)->SetEnabled(some);
  btNewAlarm->SetEnabled(Enable);
  if (Enable && !some) {
    SetFocusSafe(btNewAlarm);
    // A page not shown yet takes the focus when it shows: New then has it.
    if (!btNewAlarm->Focused()) SetActiveControl(btNewAlarm);
  }
}

// ---- Buttons and fields

void TUD_Clock::ButtonClick(TObject* Sender) {
  TClock* c = Clock();
  if (!c) return;
  if (Sender == btOK) {
    ClickDialogDone(this);
    return;
  }
  if (Sender == btCancel) {
    SetPageModalResult(mrCancel);
    return;
  }
  try {
    if (Sender == btFaceColor) {
      // Goes straight to the live clock; the snapshot puts the old colour back on a restore.
      c->SetColor(ChooseColourOpt(c->Color()));
    } else if (Sender == btFontColor) {
      c->SetFontColor(ChooseColourOpt(c->FontColor()));
    } else if (Sender == btSetDateTime) {
      OpenDateTimePanel();
    } else if (Sender == btNewAlarm) {
      NewAlarm();
    } else if (Sender == btDeleteAlarm) {
      DeleteAlarm();
    } else if (Sender == btTest) {
      TestAlarm();
    } else if (Sender == btSaveAlarms) {
      // What the timer has now: the page's edits reach it only with Done.
      if (TAlarmTimer* t = c->GetAlarmTimer()) t->SaveAlarms();
    }
  } catch (const EAbort&) {
    // A colour dialog cancelled: nothing changes.
  }
  UpdateColourShapes();
}

// Runs at each keystroke to recolour the fields and the weekday; it stores nothing.
void TUD_Clock::NumericChange(TObject*) { ShowWeekDay(); }

void TUD_Clock::edTimeExit(TObject* Sender) {
  ActiveEdit = nullptr;
  auto* e = dynamic_cast<TEdit*>(Sender);
  // Pads a single character, "7" to "07"; the value is the same, so no change handler needs to
  // run.
  if (e && e->Text().size() == 1) SetTextQuietly(e, "0" + e->Text());
}

void TUD_Clock::edYearEnter(TObject*) {
  ActiveEdit = edYear;
  // Selects the last digit of a four-digit year, the "4" of "2024", so typing replaces just that
  // one.
  edYear->SetSelStart(3);
  edYear->SetSelLength(1);
}

void TUD_Clock::edDateFormatEnter(TObject* Sender) {
  ActiveEdit = edDateFormat;
  // The caption is saved before the preview below writes over it; edDateFormatExit puts it back.
  SavedCaption = Caption();
  DateFormatFocused = true;
  edDateFormatChange(Sender);
}

void TUD_Clock::edDateFormatChange(TObject*) {
  // Shows today's date in the typed format as the form's caption, but only while the field has the
  // focus; at other times there is no saved caption to return to.
  if (!DateFormatFocused) return;
  std::string today;
  FormatToday(edDateFormat->Text(), today);
  SetCaption(today);
}

void TUD_Clock::edDateFormatExit(TObject*) {
  ActiveEdit = nullptr;
  if (!DateFormatFocused) return;
  DateFormatFocused = false;
  SetCaption(SavedCaption);
  SavedCaption.clear();
}
