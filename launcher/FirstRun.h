// The questions of the first start: standard buttons and the desktop's program
// shortcuts for a primary launch window that has no buttons yet.
#pragma once

class TLaunchWindow;

void FirstRunQuestions(TLaunchWindow* Window);
