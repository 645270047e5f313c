// A file menu's lines: where each lies, which line is at a point, and the
// painting of a line by its state and kind.
#include <algorithm>

#include "File_Menu_Forms.h"
#include "QelControls.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinFileFacts.h"

TFileMenuItem* TFileMenu::ItemAtLine(int Line, TFileMenuItem* Start) {
  TFileMenuItem* i = Start ? Start : (Items ? Items->First : nullptr);
  if (!i) return nullptr;
  while (i->Index < Line && i->next) i = i->next;
  while (i->Index > Line && i->prev) i = i->prev;
  return i;
}

TFileMenuItem* TFileMenu::ItemAtY(int Y, TFileMenuItem* Start) {
  return ItemAtLine((Y - 4 + FPosition) / std::max(1, LineHeight), Start);
}

int TFileMenu::LineTop(const TFileMenuItem* Item) const { return 4 + Item->Index * LineHeight - FPosition; }

void TFileMenu::PaintItem(TFileMenuItem* Item, bool Repaint) {
  if (!Item) return;
  TCanvas* c = Canvas();
  int y = LineTop(Item);
  c->Brush()->SetStyle(bsSolid);
  bool hot = Item == HotItem, drop = Item == DropTarget, selected = Item->Selected;
  bool hasKind = false;
  TColor kind = 0;
  switch (Item->ItemKind) {
    case ikLinkToVirtualFolder:
    case ikLinkToVirtualItem:
      if (!selected && !hot) {
        hasKind = true;
        kind = 0xFF0000;
      }
      break;
    case ikFolder:
    case ikFile:
      if (!Item->IDList && Item->TestAttributes(FILE_ATTRIBUTE_HIDDEN)) {
        hasKind = true;
        kind = ColorHidden;
      }
      break;
    case ikBrokenLink:
      hasKind = true;
      kind = ColorHidden;
      break;
    default:
      break;
  }
  TColor back, text;
  if (hot) {
    back = hasKind ? kind : TColor(0x808080);
    text = selected ? TColor(0xC0C0C0) : hasKind ? TColor(0x000000) : TColor(0xFFFFFF);
  } else if (drop) {
    back = 0xFFFFFF;
    text = selected ? TColor(0xC0C0C0) : hasKind ? kind : TColor(0x000000);
  } else if (selected) {
    back = 0x000000;
    text = hasKind ? kind : TColor(0xFFFFFF);
  } else {
    back = Color();
    text = hasKind ? kind : TextColor;
  }
  int right = ClientWidth() - 4 - (HasScrollBar() ? FileMenuScrollBarWidth : 0);
  TRect r = Rect(IconSize + 8, y, right, y + LineHeight);
  c->Brush()->SetColor(back);
  if (Repaint || hot || drop || selected) c->FillRect(r);
  c->Font()->SetColor(text);
  // The text stands on the filled rectangle, centred in the line.
  c->Brush()->SetStyle(bsClear);
  int ty = y + (LineHeight - c->TextHeight("Ay")) / 2;
  c->TextOut(r.left, ty, ShownName(Item->LineName()));
  if (!Item->LineExtension().empty()) c->TextOut(ExtensionX, ty, ShownName(UpperCase(Item->LineExtension())));
  c->Brush()->SetStyle(bsSolid);
  // Icons are made when their line is first painted.
  HICON icon = Folder ? Folder->ItemIcon(Item) : Item->Icon;
  if (icon) DrawIconSized(c, 4, y + (LineHeight - IconSize) / 2, icon, IconSize);
}

void TFileMenu::PaintScrollBar() {
  TCanvas* c = Canvas();
  int x = ClientWidth() - FileMenuScrollBarWidth, h = ClientHeight(), w = FileMenuScrollBarWidth;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(x, 0, x + w, h));
  // The arrows at both ends, the thumb between them.
  for (int end = 0; end < 2; ++end) {
    TRect b = end ? Rect(x, h - w, x + w, h) : Rect(x, 0, x + w, w);
    Frame3D(c, b, clBtnHighlight, clBtnShadow, 1);
    c->Brush()->SetColor(clBtnText);
    c->Pen()->SetColor(clBtnText);
    int cx = x + w / 2, cy = end ? h - w / 2 : w / 2, d = end ? 1 : -1;
    TPoint tri[3] = {Point(cx - 4, cy - 2 * d), Point(cx + 4, cy - 2 * d), Point(cx, cy + 2 * d)};
    c->Polygon(tri, 3);
  }
  TRect t = ScrollThumb();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(t);
  Frame3D(c, t, clBtnHighlight, clBtnShadow, 1);
}

void TFileMenu::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  if (Items && LineHeight > 0) {
    // Only the lines in the window are painted, searched from the first
    // visible line of the last paint.
    int off = 4 - LineHeight / 2;
    int first = (FPosition + off) / LineHeight;
    int last = (FPosition + ClientHeight() + off) / LineHeight;
    TFileMenuItem* item = ItemAtLine(first, Items->Top);
    // The lines' icons look at files of the one folder: its walk is made once.
    TFileFactsScope facts;
    for (int n = first; item && n <= last + 1; ++n) {
      PaintItem(item, false);
      item = item->next;
    }
    Items->Top = ItemAtLine(FPosition / LineHeight, Items->Top);
  }
  if (HasScrollBar()) PaintScrollBar();
}

void TFileMenu::SetHotItem(TFileMenuItem* Item) {
  if (Item == HotItem) return;
  if (FileDragDrop) FileDragDrop->Forget(HotItemIDList);
  FreePIDL(HotItemIDList);
  TFileMenuItem* old = HotItem;
  HotItem = Item;
  // Only the two lines concerned change.
  (void)old;
  Invalidate();
}

void TFileMenu::SetDropTarget(TFileMenuItem* Item) {
  if (Item == DropTarget) return;
  if (FileDragDrop) FileDragDrop->Forget(DropTargetIDList);
  FreePIDL(DropTargetIDList);
  DropTarget = Item;
  Invalidate();
}
