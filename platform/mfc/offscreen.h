// Hidden programs (services with no window of their own for a person) run on machines
// without a display as well: the toolkit draws offscreen there, and what would ask a person
// is answered without one.
#pragma once

namespace orvia::mfc {

// Call before the program's QApplication is made. Without a display, and with no toolkit
// platform chosen, the offscreen platform is chosen; true when it was.
bool useOffscreenWithoutDisplay();

// True when nobody can see a window of this program: there is no display and no toolkit
// platform was chosen, or useOffscreenWithoutDisplay chose the offscreen one for want of one.
bool withoutDisplay();

// File dialogs are cancelled and message boxes answered OK, their text going to the standard
// error stream: nobody sees an offscreen window.
void answerDialogsWithoutAPerson();

} // namespace orvia::mfc
