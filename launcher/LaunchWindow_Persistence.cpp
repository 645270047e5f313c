// A launch window under its registry key "\Windows\<name>".
#include "LaunchWindow.h"
#include "TaskMainMenu.h"

#include <algorithm>
#include <vector>

#include "AlarmClock.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "RegistryEx.h"
#include "WinFileFacts.h"

static std::string WindowKey(TLaunchWindow* Window) { return RegistryBaseKey + "\\Windows\\" + Window->Name(); }

void TLaunchWindow::SetFont(TFont* Value) {
  Font()->Assign(Value);
  if (Remnant) Remnant->Font()->Assign(Value);
  if (TaskMenuBar) TaskMenuBar->Refresh();
}

void TLaunchWindow::SetShowTaskMenu(bool Value) {
  if (!Value) {
    delete TaskMenuBar;
    TaskMenuBar = nullptr;
    return;
  }
  if (TaskMenuBar || !IsPrimary()) return;
  TaskMenuBar = new TTaskMenuBar(this);
  ArrangeControls(true);
}

static void WriteSettings(TLaunchWindow* W, TRegistryEx* Reg) {
  TRect r;
  W->GetNormalBounds(r);
  Reg->WriteBool("Maximised", W->WindowState() == wsMaximized);
  Reg->WriteInteger("Top", r.top);
  Reg->WriteInteger("Left", r.left);
  Reg->WriteInteger("Width", r.right - r.left);
  Reg->WriteInteger("Height", r.bottom - r.top);
  Reg->WriteInteger("BorderStyle", W->BorderStyle());
  Reg->WriteBool("RainbowVisible", W->EdgesShown());
  Reg->WriteBool("AutoScroll", W->AutoScroll());
  Reg->WriteBool("ShowBorderIcons", W->ShowBorderIcons);
  Reg->WriteString("BitmapName", W->IsPictureEmpty() ? std::string() : W->GetPictureFile());
  Reg->WriteColor("Color", W->Color());
  Reg->WriteBool("BitmapDisplay", W->ShowPicture());
  Reg->WriteBool("BitmapStretch", W->Stretch());
  Reg->WriteBool("BitmapTile", W->Tile());
  Reg->WriteInteger("HotKey", W->HotKey);
  Reg->WriteString("Caption", W->BaseCaption);
  Reg->WriteBool("AutoHide", W->AutoHide());
  Reg->WriteBool("HideOnEscape", W->HideOnEscape);
  Reg->WriteBool("HideOnLaunch", W->HideOnLaunch);
  Reg->WriteBool("AutoSnapToEdge", W->AutoSnapToEdge);
  Reg->WriteBool("AutoOpen", W->GetAutoOpen());
  Reg->WriteBool("AutoArrange", W->AutoArrange);
  Reg->WriteBool("Justify", W->Justify);
  Reg->WriteBool("ShowDateInCaption", W->ShowDateInCaption);
  Reg->WriteBool("ShowTimeInCaption", W->ShowTimeInCaption);
  Reg->WriteBool("UserNameInCaption", W->UserNameInCaption);
  Reg->WriteBool("ShowTaskMenu", W->GetShowTaskMenu());
  Reg->WriteInteger("RemnantPosition", W->RemnantPosition());
  Reg->WriteInteger("RemnantOffset", W->RemnantOffset());
  Reg->WriteColor("RemnantColor", W->Remnant ? W->Remnant->Color() : clRed);
  Reg->WriteString("RemnantHint", W->Remnant ? W->Remnant->Hint : std::string());
  Reg->WriteFont("Font", W->Font());
}

// Every child control is walked, so no button is ever left out of a save.
static void WriteButtons(TLaunchWindow* W, TRegistryEx* Reg) {
  Reg->OpenKey("Launch Buttons", true);
  try {
    int n = 0;
    std::string key;
    for (int i = 0; i < W->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TLaunchButton*>(W->Controls(i))) {
        TwoDigitStr(n, key);
        SaveButton(b, Reg, key);
        ++n;
      }
    Reg->WriteInteger("Count", n);
    // Keys of buttons deleted since the last save.
    for (int i = n;; ++i) {
      TwoDigitStr(i, key);
      if (!Reg->DeleteKey(key)) break;
    }
  } catch (...) {
    Reg->OpenParentKey();
    throw;
  }
  Reg->OpenParentKey();
}

void SaveWindow(TLaunchWindow* Window, bool Force) {
  if (IsServerRegistry()) return;
  TRegistryEx* reg = nullptr;
  try {
    reg = TRegistryEx::CreateKey(WindowKey(Window), true);
    if ((Options && Options->data.SaveSettings) || Force) {
      Window->SavedToRegistry = true;
      WriteSettings(Window, reg);
      WriteButtons(Window, reg);
      SaveClock(Window->Clock, reg, "Clock");
    }
  } catch (...) {
    ShowError("Window name : " + Window->Name() + "\r\rSettings not saved correctly.");
  }
  delete reg;
}

// The name a window holds for a picture once it has loaded it: a file of the
// program directory by its bare name, as GetPictureFile gives it.
static std::string HeldPictureName(const std::string& FileName) {
  std::string dir = ExtractFilePath(FileName);
  if (dir.empty()) return FileName;
  std::string program;
  ProgramDir(program);
  while (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
  while (program.size() > 1 && program.back() == '\\') program.pop_back();
  return AnsiCompareText(dir, program) == 0 ? ExtractFileName(FileName) : FileName;
}

// A stored number outside what its setting can hold reads as the default.
static int ReadInRange(TRegistryEx* Reg, const std::string& Name, int Default, int Low, int High) {
  int v = Reg->ReadInteger(Name, Default);
  return v >= Low && v <= High ? v : Default;
}

// The font subkey; a size or style that no font can have keeps the window's
// own. A negative size is a cell height, as the class library has it; 1638 is
// the largest size the font dialog offers.
static void ReadWindowFont(TLaunchWindow* W, TRegistryEx* Reg) {
  TFont font;
  font.Assign(W->Font());
  Reg->ReadFont("Font", &font);
  if (Reg->OpenKey("Font", false)) {
    int size = Reg->ReadInteger("Size", 1);  // missing or unreadable: ReadFont kept the size
    if (size == 0 || size < -1638 || size > 1638) font.SetSize(W->Font()->Size());
    int style = Reg->ReadInteger("Style", 0);
    if (style < 0 || style > (fsBold | fsItalic | fsUnderline | fsStrikeOut)) font.SetStyle(W->Font()->Style());
  }
  Reg->OpenParentKey();
  W->SetFont(&font);
}

static void ReadSettings(TLaunchWindow* W, TRegistryEx* Reg, std::string& Msg) {
  W->SetShowBorderIcons(Reg->ReadBool("ShowBorderIcons", true));
  int style = Reg->ReadInteger("BorderStyle", W->BorderStyle());
  if (style >= bsNone && style <= bsSizeToolWin) W->SetBorderStyle(static_cast<TFormBorderStyle>(style));
  W->SetEdgesShown(Reg->ReadBool("RainbowVisible", W->ColourDepth >= 15));
  W->SetAutoScroll(Reg->ReadBool("AutoScroll", false));
  W->AutoSnapToEdge = false;
  // Window coordinates are 16-bit numbers on Windows 95.
  W->SetTop(ReadInRange(Reg, "Top", W->Top(), -32768, 32767));
  W->SetLeft(ReadInRange(Reg, "Left", W->Left(), -32768, 32767));
  W->SetWidth(ReadInRange(Reg, "Width", W->Width(), 1, 32767));
  W->SetHeight(ReadInRange(Reg, "Height", W->Height(), 1, 32767));
  W->SetColor(Reg->ReadColor("Color", W->Color()));
  std::string bitmap = Reg->ReadString("BitmapName", W->GetPictureFile());
  W->SetPictureFile(bitmap);
  W->SetShowPicture(Reg->ReadBool("BitmapDisplay", W->ShowPicture()));
  W->SetStretch(Reg->ReadBool("BitmapStretch", W->Stretch()));
  W->SetTile(Reg->ReadBool("BitmapTile", W->Tile()));
  W->SetAutoHide(Reg->ReadBool("AutoHide", false));
  W->HideOnEscape = Reg->ReadBool("HideOnEscape", false);
  W->HideOnLaunch = Reg->ReadBool("HideOnLaunch", false);
  W->AutoSnapToEdge = Reg->ReadBool("AutoSnapToEdge", true);
  W->AutoOpen = Reg->ReadBool("AutoOpen", true);
  W->AutoArrange = Reg->ReadBool("AutoArrange", true);
  W->Justify = Reg->ReadBool("Justify", true);
  int position = Reg->ReadInteger("RemnantPosition", 0);
  W->SetRemnantPosition(position >= rpTopLeft && position <= rpOff ? static_cast<TRemnantPosition>(position)
                                                                   : rpTopLeft);
  W->SetRemnantOffset(Reg->ReadInteger("RemnantOffset", 0));
  if (W->Remnant) {
    W->Remnant->SetColor(Reg->ReadColor("RemnantColor", clRed));
    W->Remnant->Hint = Reg->ReadString("RemnantHint", "");
  }
  W->SetHotKey(static_cast<WORD>(ReadInRange(Reg, "HotKey", W->HotKey, 0, 0xFFFF)));
  W->BaseCaption = Reg->ReadString("Caption", W->BaseCaption);
  W->ShowDateInCaption = Reg->ReadBool("ShowDateInCaption", true);
  W->ShowTimeInCaption = Reg->ReadBool("ShowTimeInCaption", false);
  W->UserNameInCaption = Reg->ReadBool("UserNameInCaption", false);
  ReadWindowFont(W, Reg);
  W->SetShowTaskMenu(Reg->ReadBool("ShowTaskMenu", true) && W->IsPrimary());
  if (Reg->ReadBool("Maximised", false)) PostMessage(W->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  W->Aligned = IsAligned(W);
  if (!SameText(W->GetPictureFile(), HeldPictureName(bitmap))) {
    Msg = "Launch Window \"" + W->Name() + "\"\rUnable to load background : " + bitmap;
    if (W->IsPictureEmpty() && W->Font()->Color() == W->Color()) {
      W->SetColor(clSilver);
      W->Font()->SetColor(clBlack);
      Msg += "\r\rSome colours have been changed to make items readable.";
    }
  }
}

// The numbers of the button keys present ("00".."09", "10", ...), in order.
static std::vector<int> StoredButtonNumbers(TRegistryEx* Reg) {
  std::vector<int> numbers;
  TStringList listed;
  const RegSubKeyValues* read = Reg->SubKeysRead();
  if (!read) Reg->GetKeyNames(&listed);
  const int count = read ? static_cast<int>(read->Count()) : listed.Count();
  for (int i = 0; i < count; ++i)
    if (int n = TwoDigitNumber(read ? read->Name(static_cast<size_t>(i)) : listed.Strings(i)); n >= 0)
      numbers.push_back(n);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Made in stored order, so the control (and overlap) order is the stored one.
// "Count" is trusted only as far as the keys present go: a count that cannot be
// read, or is out of range, neither drops buttons nor makes them for keys that
// are not there.
static void ReadButtons(TLaunchWindow* W, TRegistryEx* Reg) {
  if (!Reg->KeyOpen) return;  // no window key: no buttons
  if (!Reg->OpenKey("Launch Buttons", false)) {
    Reg->OpenParentKey();  // still at the window key: mark it open again
    return;
  }
  try {
    int count = Reg->ReadInteger("Count", -1);
    // All the buttons' values in one pass, instead of a key opened for each.
    Reg->ReadSubKeysAtOnce();
    std::string key;
    for (int n : StoredButtonNumbers(Reg)) {
      if (count >= 0 && n >= count) break;
      TwoDigitStr(n, key);
      LoadButton(NewButton(W), Reg, key);
    }
  } catch (...) {
    Reg->ForgetSubKeys();
    Reg->OpenParentKey();
    throw;
  }
  Reg->ForgetSubKeys();
  Reg->OpenParentKey();
}

void LoadWindow(TLaunchWindow* Window) {
  // Its buttons look at the same few targets over and over.
  TFileFactsScope facts;
  std::string key = WindowKey(Window);
  TRegistryEx* reg = nullptr;
  std::string msg;
  try {
    reg = new TRegistryEx();
    Window->SavedToRegistry = reg->KeyExists(key);
    reg->OpenKey(key, false);
    ReadSettings(Window, reg, msg);
    ReadButtons(Window, reg);
    ReadClock(Window, reg);
    Window->UpdateCaption();
    Window->SetCaption(Window->ComposedCaption);
    if (Window->AutoArrange) Window->ArrangeControls(true);
  } catch (...) {
    ShowExceptionUnlessAbort();
    ShowInformation(Window->Name() + " window : Settings not loaded correctly.");
    Window->Deleting = true;
    bool erase = AskYesNo(Window->Name() +
                          " window : Registry data may be invalid.\rWould you like to delete the registry data for "
                          "this Launch Window ?");
    if (erase) {
      TRegistryEx del;
      del.DeleteKey(key);
    }
    if (Window->IsPrimary()) {
      if (erase) ShowInformation("If you restart the Lumorra, it should run successfully.");
      Application->Terminate();
    } else {
      Window->Release();
    }
  }
  delete reg;
  if (!msg.empty()) ShowInformation(msg);
}
