// The process's toolkit application object, made in one place on first need. A program that
// only prints or serves never pays for more of the toolkit than it uses: nothing is made until
// something needs it, and then only the kind that the need and the program call for.
#pragma once

class QCoreApplication;

namespace orvia::window {

// What a need takes: the event loop alone (message queues, sockets, timers), the graphics part
// (fonts, the clipboard, cursors) or widgets (windows, dialogs, message boxes).
enum class ApplicationKind { Core = 0, Gui = 1, Widgets = 2 };

// Makes a widgets application; offered by the layer that links the widgets toolkit.
using ApplicationMaker = QCoreApplication* (*)(int& argc, char** argv);
void offerWidgetsApplication(ApplicationMaker make);

// The process's application, able to serve `need`, made on first need if there is none: the
// core kind for a core need; for a graphics need the widgets kind when widgets are offered and
// the process may show windows (a program that draws before its first window still gets its
// windows), else the graphics kind. Without a display named, a graphics or widgets application
// draws offscreen. The process's main thread makes it when it is the one that needs it; a first
// need on another thread has it made on a thread kept for it for the process's life, since the
// toolkit ties its application to the thread that made it. Thread-safe; made once. nullptr
// when the application that exists is of a poorer kind than the need (the toolkit makes one
// application per process), or widgets are needed and none are offered.
QCoreApplication* needApplication(ApplicationKind need);
// The same, with the program's own arguments for the application (its main makes it).
QCoreApplication* needApplication(ApplicationKind need, int& argc, char** argv);

// The kind of the application that exists, if any (false: none yet).
bool applicationKind(ApplicationKind& kind);

// A command-line tool's setting for the whole process: it shows no window. Message boxes are
// answered with their default button and their text goes to the error stream, and graphics
// needs make no more than the graphics application.
void setWithoutWindows(bool without);
bool withoutWindows();

} // namespace orvia::window
