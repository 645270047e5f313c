// The digital clock of launch windows.
#include <algorithm>

#include "AlarmClock.h"
#include "Initialise.h"
#include "QelLibrary.h"
#include "RegistryEx.h"

namespace {

// The grow loop's bound: a font that does not grow with its size (no fonts at
// all, or one of fixed size) would otherwise be grown for ever.
constexpr int kLargestClockFont = 400;
constexpr int kSmallestClockFont = 6;

}  // namespace

TClock::TClock(TComponent* AOwner, TClockTimer* ATimer) : TGraphicControlEx(AOwner) {
  if (!Parent())
    if (auto* parent = dynamic_cast<TWinControl*>(AOwner)) SetParent(parent);
  SetParentFont(false);
  SetParentColor(false);
  // One font object for the control and its canvas, so that whatever changes
  // the font changes what is painted.
  TFont* own = FFont;
  FFont = Canvas()->Font();
  FFont->Assign(own);
  FFont->OnChange = own->OnChange;
  delete own;
  SetTwelveHour(true);
  SetShowAmPm(true);
  SetWidth(72);
  SetHeight(32);
  BevelWidth = 3;
  SetColor(clBlack);
  SetShowHint(true);
  if (ATimer) {
    Timer = ATimer;
  } else {
    Timer = new TClockTimer(this);
    FOwnsTimer = true;
  }
  Timer->AddClient(this);
  if (!OnDblClick) OnDblClick = ClockDblClick;
  Font()->SetName("Arial");
  Font()->SetStyle(fsBold);
  Font()->SetSize(12);
  Font()->SetColor(clLime);
  FConstructed = true;
  Tick(nullptr);
  UpdateDateHint();
}

TClock::~TClock() {
  if (Timer) Timer->RemoveClient(this);
  Timer = nullptr;
  // The canvas frees the shared font; the control gets one of its own to free.
  if (FFont == Canvas()->Font()) {
    FFont = new TFont;
    Canvas()->Font()->OnChange = nullptr;
  }
}

void TClock::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
  FitClockFont(AWidth, AHeight);
  TGraphicControlEx::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (OnResize) OnResize(this);
}

void TClock::Paint() {
  TRect r = ClientRect();
  Frame3D(Canvas(), r, clBtnShadow, clBtnHighlight, BevelWidth);
  PaintClockText();
}

TAlarmTimer* TClock::GetAlarmTimer() const { return dynamic_cast<TAlarmTimer*>(Timer); }

void TClock::GetDateFormat(std::string& S) {
  TAlarmTimer* t = GetAlarmTimer();
  S = t ? t->DateFormat : std::string();
}

void TClock::SetDateFormat(const std::string& S) {
  if (TAlarmTimer* t = GetAlarmTimer()) t->DateFormat = S;
}

void TClock::MidnightSave() {
  TAlarmTimer* t = GetAlarmTimer();
  if (!t) return;
  t->SaveAlarms();
  if (NetworkServerMode) ExportRegistryHive();
}

void TClock::UpdateDateHint() {
  std::string style, date;
  GetDateFormat(style);
  FormatToday(style, date);
  Hint = date;
}

void TClock::Tick(TObject* Sender) {
  if (Timer) {
    if (Timer->Minute == 0) {
      // Once per hour, on its first tick, in minute and in seconds mode alike.
      if (!HourHandled) {
        UpdateDateHint();
        if (OnTheHour) OnTheHour(this);
        if (Timer && Timer->Hour == 0) {
          if (OnMidnight) OnMidnight(this);
          if (SaveAtMidnight) MidnightSave();
        }
        HourHandled = true;
      }
    } else {
      HourHandled = false;
    }
    // A clock without seconds changes its text once a minute.
    if (Sender && Timer && Timer->SecondsEnabled && !FShowSeconds && Timer->Second != 0) return;
  }
  if (OnTickOver) OnTickOver(this);
  UpdateClockText();
}

void TClock::TimeChanged() {
  if (Timer) {
    Timer->Timer(Timer);
    // The minute boundary moved with the clock: the next tick counts from now,
    // also when the interval came out as it was.
    Timer->Restart();
  }
  UpdateDateHint();
  UpdateClockText();
  PaintClockText();
}

void TClock::UpdateClockText() {
  if (!Timer) return;
  int h = Timer->Hour;
  if (FTwelveHour) {
    if (h > 12)
      h -= 12;
    else if (h == 0)
      h = 12;
  }
  std::string two;
  TwoDigitStr(Timer->Minute, two);
  std::string text = IntToStr(h) + ":" + two;
  if (FTwelveHour && FShowAmPm) {
    text += Timer->Hour < 12 ? " am" : " pm";
  } else if (FShowSeconds) {
    TwoDigitStr(Timer->Second, two);
    text += " " + two;
  }
  SetClockText(text);
}

void TClock::SetClockText(const std::string& S) {
  if (S == Caption()) return;
  SetCaption(S);
  if (Showing()) PaintClockText();
}

void TClock::PaintClockText() {
  // Outside a paint the face is painted by asking for one at once.
  if (!Canvas()->HandleAllocated()) {
    if (Showing()) Repaint();
    return;
  }
  TRect r = ClientRect();
  r.left += BevelWidth;
  r.top += BevelWidth;
  r.right -= BevelWidth;
  r.bottom -= BevelWidth;
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(r);
  DrawText(Canvas()->Handle(), Caption().c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TClock::FitClockFont(int W, int H) {
  if (!FConstructed) return;
  if (FFitHeld) {
    FFitPending = true;
    return;
  }
  const std::string sample = FShowSeconds || (FShowAmPm && FTwelveHour) ? "24:00 pm" : "24:00";
  const int availW = W - 2 * BevelWidth;
  const int availH = H - 2 * BevelWidth;
  TCanvas* c = Canvas();
  // Every size tried loads a font: the walk starts from the size the text's
  // extent at the present size points to, so it takes a step or two.
  const int w = c->TextWidth(sample), h = c->TextHeight(sample);
  if (w > 0 && h > 0) {
    double scale = std::min(double(availW) / w, double(availH) / h);
    int guess = static_cast<int>(Font()->Size() * std::max(0.0, scale));
    guess = std::clamp(guess, std::min(kSmallestClockFont, Font()->Size()), kLargestClockFont);
    if (guess != Font()->Size()) Font()->SetSize(guess);
  }
  while (Font()->Size() < kLargestClockFont && c->TextWidth(sample) <= availW && c->TextHeight(sample) <= availH) {
    int before = Font()->Size();
    Font()->SetSize(before + 1);
    if (Font()->Size() <= before) break;
  }
  while (Font()->Size() > kSmallestClockFont &&
         (c->TextWidth(sample) > availW || c->TextHeight(Caption()) > availH)) {
    int before = Font()->Size();
    Font()->SetSize(before - 1);
    if (Font()->Size() >= before) break;
  }
}

void TClock::SetTwelveHour(bool Value) {
  if (Value == FTwelveHour) return;
  FTwelveHour = Value;
  FitClockFont(Width(), Height());
  Tick(nullptr);
}

void TClock::SetShowAmPm(bool Value) {
  if (Value == FShowAmPm) return;
  FShowAmPm = Value;
  FitClockFont(Width(), Height());
  Tick(nullptr);
}

void TClock::SetShowSeconds(bool Value) {
  if (Value == FShowSeconds) return;
  FShowSeconds = Value;
  if (Timer) {
    // The timer is shared: it keeps ticking each second while any of its
    // clocks shows seconds.
    bool others = false;
    if (!Value && Timer->Clients)
      for (TClock* c : *Timer->Clients)
        if (c != this && c->ShowSeconds()) others = true;
    if (!others) Timer->SetSecondsEnabled(Value);
  }
  FitClockFont(Width(), Height());
  Tick(nullptr);
}

TColor TClock::FontColor() const { return Font()->Color(); }

void TClock::SetFontColor(TColor C) { Font()->SetColor(C); }

// A clock with a plain timer of its own gets no alarm timer: its alarms would
// have no key of their own to live in.
bool TClock::AlarmEnabled() const {
  TAlarmTimer* t = GetAlarmTimer();
  return t && t->AlarmsEnabled;
}

void TClock::SetAlarmEnabled(bool Value) {
  if (TAlarmTimer* t = GetAlarmTimer()) t->AlarmsEnabled = Value;
}

bool TClock::SecondsEnabled() const { return Timer && Timer->SecondsEnabled; }

void TClock::SetSecondsEnabled(bool Value) {
  if (Timer) Timer->SetSecondsEnabled(Value);
}

void SaveClock(TClock* Clock, TRegistryEx* Registry, const std::string& KeyName) {
  try {
    Registry->OpenKey(KeyName, true);
    Registry->WriteBool("Create", Clock != nullptr);
    if (Clock) {
      Registry->WriteBool("Visible", Clock->Visible());
      Registry->WriteBool("TwelveHour", Clock->TwelveHour());
      Registry->WriteBool("ShowAmPm", Clock->ShowAmPm());
      Registry->WriteBool("ShowSeconds", Clock->ShowSeconds());
      Registry->WriteBool("ShowDateAsHint", Clock->ShowHint());
      Registry->WriteBool("SaveAtMidnight", Clock->SaveAtMidnight);
      Registry->WriteInteger("Top", Clock->Top());
      Registry->WriteInteger("Left", Clock->Left());
      Registry->WriteInteger("Width", Clock->Width());
      Registry->WriteInteger("Height", Clock->Height());
      Registry->WriteColor("Color", Clock->Color());
      Registry->WriteColor("FontColor", Clock->FontColor());
    }
  } catch (...) {
    Registry->OpenParentKey();
    throw;
  }
  Registry->OpenParentKey();
}

// Window coordinates are 16-bit numbers on Windows 95: a stored position or
// size beyond them reads as its default, so that no sum of them overflows.
static int ReadCoordinate(TRegistryEx* Registry, const std::string& Name, int Default) {
  int v = Registry->ReadInteger(Name, Default);
  return v >= -32768 && v <= 32767 ? v : Default;
}

bool LoadClock(TClock* Clock, TRegistryEx* Registry, const std::string& KeyName, bool CreateDefault) {
  if (!Clock) return false;
  // Below a key that is not there, the subkey is not there either: defaults.
  const bool below = Registry->KeyOpen;
  if (below) Registry->OpenKey(KeyName, false);
  bool create = false;
  struct HeldFit {
    TClock* C;
    explicit HeldFit(TClock* AClock) : C(AClock) { C->FFitHeld = true; }
    ~HeldFit() { C->FFitHeld = false; }
  };
  try {
    HeldFit held(Clock);
    create = Registry->ReadBool("Create", CreateDefault);
    if (create) {
      Clock->SetVisible(Registry->ReadBool("Visible", true));
      Clock->SetTwelveHour(Registry->ReadBool("TwelveHour", true));
      Clock->SetShowAmPm(Registry->ReadBool("ShowAmPm", false));
      Clock->SetShowSeconds(Registry->ReadBool("ShowSeconds", false));
      Clock->SetShowHint(Registry->ReadBool("ShowDateAsHint", true));
      Clock->SaveAtMidnight = Registry->ReadBool("SaveAtMidnight", NetworkServerMode);
      Clock->SetWidth(ReadCoordinate(Registry, "Width", 72));
      Clock->SetHeight(ReadCoordinate(Registry, "Height", 36));
      Clock->SetTop(ReadCoordinate(Registry, "Top", 0));
      Clock->SetLeft(ReadCoordinate(Registry, "Left", 0));
      Clock->SetColor(Registry->ReadColor("Color", Clock->Color()));
      Clock->SetFontColor(Registry->ReadColor("FontColor", Clock->FontColor()));
    }
  } catch (...) {
    Clock->FFitPending = false;
    if (below) Registry->OpenParentKey();
    throw;
  }
  if (below) Registry->OpenParentKey();
  if (Clock->FFitPending) {
    Clock->FFitPending = false;
    Clock->FitClockFont(Clock->Width(), Clock->Height());
  }
  Clock->Tick(nullptr);
  return create;
}

void OpenDateTimePanel() { ExecuteFile("", "TimeDate.cpl", ""); }

void ClockDblClick(TObject*) { OpenDateTimePanel(); }
