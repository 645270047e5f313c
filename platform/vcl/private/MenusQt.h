// The Qt side of menus made by handle: the bar in a form's frame and popup
// tracking of such menus. Only platform/vcl's .cpp files include this.
#pragma once
#include <QPainter>
#include <QRect>

#include <vector>

#include "../Menus.h"

class TForm;

namespace vclpriv {

bool IsRawMenu(HMENU Menu);
int RawMenuItemCount(HMENU Menu);  // -1 for no such menu
HMENU RawSubMenu(HMENU Menu, int Pos);
BOOL TrackRawMenu(HMENU Menu, UINT Flags, int X, int Y, HWND Owner, const TPMPARAMS* Params);

// The entries of a form's bar across Width pixels, from (0, 0): their
// rectangles and the bar's height (one row at least).
struct BarLayout {
  std::vector<QRect> Items;
  int Height = 0;
};
BarLayout LayOutMenuBar(TForm* Form, HMENU Menu, int Width);
// Paints the bar at Origin (window coordinates); Pressed is the position of the
// entry held down (-1: none).
void PaintMenuBar(TForm* Form, HMENU Menu, QPainter& P, const QRect& Strip, int Pressed);
// The command (0 when none) or the sub-menu of the bar's entry at Pos.
bool BarEntry(HMENU Menu, int Pos, UINT& Command, HMENU& Sub, bool& Enabled);

// Popup tracking of the class library's menus, shared with menus by handle.
// The test responder's choice when one is set (Choosable says what a user
// could have chosen).
bool AnswerPopupForTest(HMENU Menu, UINT Flags, const RECT& Where, UINT& Command);
void NotePopupRect(const RECT& R);
bool& PopupTracking();
RECT PopupScreenRect(int X, int Y);

}  // namespace vclpriv
