// A launch window under its registry key "\Windows\<name>".
#include "LaunchWindow.h"

#include "Initialise.h"
#include "LaunchButton.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "RegistryEx.h"

static std::string WindowKey(TLaunchWindow* Window) { return RegistryBaseKey + "\\Windows\\" + Window->Name(); }

void TLaunchWindow::SetFont(TFont* Value) {
  Font()->Assign(Value);
  if (Remnant) Remnant->Font()->Assign(Value);
}

void TLaunchWindow::SetShowTaskMenu(bool Value) { FShowTaskMenu = Value && IsPrimary(); }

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
  Reg->WriteBool("AutoScroll", W->AutoScroll);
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

// The clock ("Clock") is written by the clock's own code once clocks exist;
// until then its subkey is left as it is, so nothing stored is lost.

void SaveWindow(TLaunchWindow* Window, bool Force) {
  if (IsServerRegistry()) return;
  TRegistryEx* reg = nullptr;
  try {
    reg = TRegistryEx::CreateKey(WindowKey(Window), true);
    if ((Options && Options->data.SaveSettings) || Force) {
      Window->SavedToRegistry = true;
      WriteSettings(Window, reg);
      WriteButtons(Window, reg);
    }
  } catch (...) {
    ShowError("Window name : " + Window->Name() + "\r\rSettings not saved correctly.");
  }
  delete reg;
}

static void ReadSettings(TLaunchWindow* W, TRegistryEx* Reg, std::string& Msg) {
  W->SetShowBorderIcons(Reg->ReadBool("ShowBorderIcons", true));
  int style = Reg->ReadInteger("BorderStyle", W->BorderStyle());
  if (style >= bsNone && style <= bsSizeToolWin) W->SetBorderStyle(static_cast<TFormBorderStyle>(style));
  W->SetEdgesShown(Reg->ReadBool("RainbowVisible", W->ColourDepth >= 15));
  W->AutoScroll = Reg->ReadBool("AutoScroll", false);
  W->AutoSnapToEdge = false;
  W->SetTop(Reg->ReadInteger("Top", W->Top()));
  W->SetLeft(Reg->ReadInteger("Left", W->Left()));
  W->SetWidth(Reg->ReadInteger("Width", W->Width()));
  W->SetHeight(Reg->ReadInteger("Height", W->Height()));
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
  W->SetHotKey(static_cast<WORD>(Reg->ReadInteger("HotKey", W->HotKey)));
  W->BaseCaption = Reg->ReadString("Caption", W->BaseCaption);
  W->ShowDateInCaption = Reg->ReadBool("ShowDateInCaption", true);
  W->ShowTimeInCaption = Reg->ReadBool("ShowTimeInCaption", false);
  W->UserNameInCaption = Reg->ReadBool("UserNameInCaption", false);
  TFont font;
  font.Assign(W->Font());
  Reg->ReadFont("Font", &font);
  W->SetFont(&font);
  W->SetShowTaskMenu(Reg->ReadBool("ShowTaskMenu", true) && W->IsPrimary());
  if (Reg->ReadBool("Maximised", false)) PostMessage(W->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  W->Aligned = IsAligned(W);
  if (!SameText(W->GetPictureFile(), bitmap)) {
    Msg = "Launch Window \"" + W->Name() + "\"\rUnable to load background : " + bitmap;
    if (W->IsPictureEmpty() && W->Font()->Color() == W->Color()) {
      W->SetColor(clSilver);
      W->Font()->SetColor(clBlack);
      Msg += "\r\rSome colours have been changed to make items readable.";
    }
  }
}

// Made in stored order, so the control (and overlap) order is the stored one.
static void ReadButtons(TLaunchWindow* W, TRegistryEx* Reg) {
  if (!Reg->KeyOpen) return;  // no window key: no buttons
  if (!Reg->OpenKey("Launch Buttons", false)) {
    Reg->OpenParentKey();  // still at the window key: mark it open again
    return;
  }
  try {
    int n = Reg->ReadInteger("Count", 0);
    std::string key;
    for (int i = 0; i < n; ++i) {
      TwoDigitStr(i, key);
      LoadButton(NewButton(W), Reg, key);
    }
  } catch (...) {
    Reg->OpenParentKey();
    throw;
  }
  Reg->OpenParentKey();
}

void LoadWindow(TLaunchWindow* Window) {
  std::string key = WindowKey(Window);
  TRegistryEx* reg = nullptr;
  std::string msg;
  try {
    reg = new TRegistryEx();
    Window->SavedToRegistry = reg->KeyExists(key);
    reg->OpenKey(key, false);
    ReadSettings(Window, reg, msg);
    ReadButtons(Window, reg);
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
