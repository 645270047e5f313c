// The Qt side of some handles, for platform/vcl's private parts only.
#pragma once
#include <QCursor>
#include <QIcon>
#include <QPixmap>

#include "../WinUser.h"

namespace winpriv {

// The cursor behind a handle from LoadCursor (the arrow for an unknown handle).
QCursor CursorFromHandle(HCURSOR Cursor);
// The icon behind a handle from LoadIcon (a null icon for an unknown handle).
QIcon IconFromHandle(HICON Icon);

}  // namespace winpriv
