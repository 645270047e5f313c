// The application's hint state, for the stand-in's tests. Never included by the system.
#pragma once

class THintWindow;
class TControl;

namespace vclpriv {

// The application's hint window as it stands (nullptr when none is made).
THintWindow* ApplicationHintWindow();
// The control whose hint is pending or shown (nullptr when none).
TControl* ApplicationHintControl();

}  // namespace vclpriv
