// The Qt side of the icons the desktop hands out (other programs' window icons),
// for the stand-in's private parts only.
#pragma once
#include <QIcon>

#include "../WinTypes.h"

namespace winpriv {

// The icon behind a handle from the desktop (a null icon for any other handle).
QIcon DesktopIconFromHandle(HICON Icon);

}  // namespace winpriv
