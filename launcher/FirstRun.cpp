#include "FirstRun.h"

// The standard buttons and the import come with the button work; until then
// the first start asks nothing.
void FirstRunQuestions(TLaunchWindow*) {}
