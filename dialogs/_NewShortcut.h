// The New Shortcut dialog: a shortcut made in a folder.
#pragma once
#include <string>

// CreatedFile: the full name of the shortcut file made, '' when nothing was made.
void NewShortcutDialog(const std::string& Folder, std::string& CreatedFile);
