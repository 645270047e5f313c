// The settings page "Clock & Alarm timer properties": the look of the window's
// clock, acted on at once and put back by Cancel, and the alarms, edited in a
// private copy sorted by time that replaces the alarm timer's list on Done.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "AlarmClock.h"
#include "AutoForms.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

// The alarm fields, as indexes into their ranges.
enum TAlarmField { afMinute, afHour, afDay, afMonth, afYear };
extern const int AlarmFieldMin[5];
extern const int AlarmFieldMax[5];

// The text as a decimal number within the field's range: a text that is no
// number raises the conversion error, a number out of range the silent abort.
int CheckedStrToInt(const std::string& Text, TAlarmField Field);
// Text set with the edit's OnChange detached for the moment.
void SetTextQuietly(TEdit* Edit, const std::string& Text);
// -1, 0 or 1 as A goes off before, with or after B.
int CompareAlarmTimes(const TAlarmItem* A, const TAlarmItem* B);

class TUD_Clock : public TAutoForm {
public:
  TUD_Clock(TComponent* AOwner, TObject* AData);
  ~TUD_Clock() override;

  TCheckBox* ckClockVisible;
  TCheckBox* ckTwelveHour;
  TCheckBox* ckShowAmPm;
  TCheckBox* ckShowSeconds;
  TCheckBox* ckShowDateAsHint;
  TButton* btFaceColor;
  TShape* shFaceColor;
  TButton* btFontColor;
  TShape* shFontColor;
  TButton* btSetDateTime;
  TCheckBox* ckAlarmEnabled;
  TCheckBox* ckSecondsEnabled;
  TLabel* lbDateFormat;
  TEdit* edDateFormat;
  TGroupBox* AlarmGroup;
  TButton* btNewAlarm;
  TButton* btDeleteAlarm;
  TUpDown* udAlarmIndex;
  TLabel* lbAlarmIndex;
  TLabel* lbDay;
  TEdit* edDay;
  TLabel* lbMonth;
  TComboBox* cmMonth;
  TLabel* lbYear;
  TEdit* edYear;
  TLabel* lbHour;
  TEdit* edHour;
  TLabel* lbMin;
  TEdit* edMin;
  TLabel* lbWeekDay;
  TLabel* lbRepeat;
  TComboBox* cmRepeat;
  TLabel* lbReminder;
  TEdit* edReminder;
  TButton* btTest;
  TButton* btSaveAlarms;
  TCheckBox* ckSaveAtMidnight;
  TButton* btOK;
  TButton* btCancel;

  // The clock as the page found it.
  struct TSnapshot {
    bool Visible = false;
    bool TwelveHour = false;
    bool ShowAmPm = false;
    bool ShowSeconds = false;
    bool AlarmEnabled = false;
    bool SecondsEnabled = false;
    bool ShowHint = false;
    bool SaveAtMidnight = false;
    TColor Color = clBlack;
    TColor FontColor = clLime;
  } Snapshot;
  // The page's own copy of the alarms until Done hands it to the timer.
  std::unique_ptr<TAlarmList> AlarmsCopy;
  int AlarmIndex = 0;
  std::string SavedCaption;

  bool CanClose() override;
  void UpLoadData(bool Restore) override;
  void DownLoadData(bool Restore) override;

  // The page's clock; nil for another model, or once the clock has gone.
  TClock* Clock() const;
  TAlarmItem* CurrentAlarm() const;
  void SelectAlarm(int Index);
  void DisplayAlarm();
  // The typed date and time, or 0 when a field is bad (bad fields in red).
  TDateTime EditedDateTime();
  void ShowWeekDay();
  bool StoreAlarm(bool Prompt);
  void NewAlarm();
  void DeleteAlarm();
  void TestAlarm();
  void UpdateAlarmControls();
  void EnableAlarmControls(bool Enable);
  void LoadCheckBoxes();
  void UpdateColourShapes();

  void CheckBoxClick(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void NumericChange(TObject* Sender);
  void edTimeExit(TObject* Sender);
  void edYearEnter(TObject* Sender);
  void edDateFormatEnter(TObject* Sender);
  void edDateFormatChange(TObject* Sender);
  void edDateFormatExit(TObject* Sender);
  void udAlarmIndexClick(TObject* Sender, TUDBtnType Button);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // Reads one field; a bad one turns red and sets Invalid.
  int ReadAlarmField(TEdit* Edit, TAlarmField Field);
  void MarkFieldInvalid(TControl* Control);
  void MarkFieldValid(TControl* Control);
  void MarkDateInvalid();
  int DayOfMonthFromDayBox() const;
  void TakeCopy();
  // Alarms the user left alone take the timer's present state: one that went
  // off meanwhile is not brought back to go off again.
  void FollowTheTimer(TAlarmTimer* Timer);

  bool Invalid = false;
  // Between the date-format field's entry and exit: its text shows in the caption.
  bool DateFormatFocused = false;
  // Each copied alarm's original in the timer's list and its values when copied.
  struct TOrigin {
    const TAlarmItem* Copy = nullptr;
    const TAlarmItem* Original = nullptr;
    TDateTime When = 0;
    unsigned char HowOften = hoNone;
    std::string Reminder;
    int DayOfMonth = 31;
  };
  std::vector<std::unique_ptr<TOrigin>> Origins;
};
