// Shared inside platform/win (and platform/vcl's private parts): the icon
// handle table and the icons of files. Never included by the system.
#pragma once
#include <QIcon>
#include <QImage>
#include <QString>

#include <initializer_list>
#include <string>

#include "../WinTypes.h"

namespace winicons {

// Icon sizes: small icons and the shell's (large) icon size.
constexpr int SmallSize = 16;
constexpr int ShellSize = 32;

// A new handle for Icon, whose natural size is Size; 0 for a null icon. The
// caller destroys it with DestroyIcon.
HICON NewIcon(const QIcon& Icon, int Size);
// The natural size of an icon (0 for an unknown handle).
int IconSize(HICON Icon);
// Icons that DestroyIcon would free (the shared resource icons are not counted).
long LiveIcons();

// Makes sure theme icons can be found: /usr/share/icons on the search path and
// a theme set (the user's own where the platform names one, else Adwaita).
void EnsureIconTheme();
// A thread that reads the icon theme ahead of the first icon: begun before it
// starts, so that every look-up waits for it; ended once, done or not.
void ExpectThemeWarmUp();
void WarmUpTheme();
void EndThemeWarmUp();
// Gives the shell namespace its icons (SHGetFileInfo); runs when the
// application object is made.
void InstallShellIcons();

// The shell's icon of a file or folder on the Linux side, at Size (a single
// image of that size); null when there is none. Open asks for an open folder.
QIcon FileShellIcon(const std::string& LinuxPath, int Size, bool Open = false);
// A theme icon by name at Size, trying the names in order; null when none.
QIcon ThemeIcon(std::initializer_list<const char*> Names, int Size);

// The images of an icon file's bytes (.ico, .cur, or an icon group read from
// a PE file) as one icon; null when none can be read.
QIcon IconFromIcoBytes(const std::string& Bytes);
// The icon named by a desktop entry's Icon key (a theme name or a file).
QIcon IconByName(const QString& Name);

}  // namespace winicons
