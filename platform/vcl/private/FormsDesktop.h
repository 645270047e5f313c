// Hands the desktop of platform/win what it needs to know of our own windows
// (bounds, state, activation). The application object installs it once.
#pragma once

void InstallFormDesktop();
