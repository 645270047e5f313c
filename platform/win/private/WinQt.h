// The Qt side of some handles, for platform/vcl's private parts only.
#pragma once
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QWindow>

#include <cstdint>
#include <functional>

#include "../WinUser.h"

namespace winpriv {

// A picture of the resources (":/res/NAME"), read in the format its first bytes
// show: the names carry no extension, and Qt would otherwise load every image
// plugin it has (and the MIME database) to find the format out.
QImage ReadResourceImage(const QString& Path);

// The cursor behind a handle from LoadCursor (the arrow for an unknown handle).
QCursor CursorFromHandle(HCURSOR Cursor);
// The icon behind a handle from LoadIcon (a null icon for an unknown handle).
QIcon IconFromHandle(HICON Icon);

// Our top-level windows under a window manager (X11): it answers a geometry
// request later, and may answer with other bounds.
bool WindowManagerAnswers();
// An owned window stays off taskbars and pagers; called before it maps.
void MarkOwnedWindow(QWindow* Window);
// A box stays above its owner: WM_TRANSIENT_FOR the owner's window, or the
// program's group (its client leader) when the owner has no window of its
// own. Called once the window has been shown.
void KeepAboveOwner(QWindow* Window, QWindow* Owner);
// The window manager offers no way to close the window (no close box, no
// Alt+F4): only its own buttons end it. Called before it maps.
void WithoutCloseFunction(QWindow* Window);
// Reported is called, after Qt has seen it, for every geometry report
// (ConfigureNotify) of an X window of ours, with that window's id.
void WatchOwnWindowGeometry(std::function<void(std::uintptr_t XWindow)> Reported);

}  // namespace winpriv
