// The one maker of the process's application object: every layer that needs the toolkit's
// application (queues, fonts, windows, message boxes) asks here, so the first need decides
// once, under one lock, and no layer makes a kind that another cannot use.
#include "platform/window/application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace orvia::window {

namespace {

std::atomic<ApplicationMaker> g_widgetsMaker{nullptr};
std::atomic<bool> g_withoutWindows{false};

std::mutex& makerLock() {
    static auto* m = new std::mutex; // outlives every static destructor that may still ask
    return *m;
}

// The arguments of an application made on a need: the toolkit keeps a reference to the count.
int g_argc = 1;
char g_name[] = "orvia";
char* g_argv[] = {g_name, nullptr};

ApplicationKind kindOf(const QCoreApplication* app) {
    if (app->inherits("QApplication")) {
        return ApplicationKind::Widgets;
    }
    return qobject_cast<const QGuiApplication*>(app) ? ApplicationKind::Gui : ApplicationKind::Core;
}

void drawOffscreenWithoutDisplay() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

QCoreApplication* make(ApplicationKind kind, int& argc, char** argv) {
    switch (kind) {
    case ApplicationKind::Core:
        return new QCoreApplication(argc, argv);
    case ApplicationKind::Gui:
        return new QGuiApplication(argc, argv);
    case ApplicationKind::Widgets:
        return g_widgetsMaker.load()(argc, argv);
    }
    return nullptr;
}

// The toolkit takes the thread that makes the application for its main thread, and a thread
// that ends would leave it without one: a worker's first need has it made on a thread that
// stays, parked, for the process's life.
QCoreApplication* makeOnKeptThread(ApplicationKind kind, int& argc, char** argv) {
    std::promise<QCoreApplication*> made;
    std::future<QCoreApplication*> result = made.get_future();
    std::thread([&made, kind, &argc, argv] {
        made.set_value(make(kind, argc, argv));
        for (;;) {
            pause();
        }
    }).detach();
    return result.get();
}

} // namespace

void offerWidgetsApplication(ApplicationMaker make) {
    g_widgetsMaker.store(make);
}

QCoreApplication* needApplication(ApplicationKind need) {
    return needApplication(need, g_argc, g_argv);
}

QCoreApplication* needApplication(ApplicationKind need, int& argc, char** argv) {
    std::lock_guard guard(makerLock());
    if (QCoreApplication* app = QCoreApplication::instance()) {
        return kindOf(app) >= need ? app : nullptr;
    }
    ApplicationKind kind = need;
    if (need == ApplicationKind::Gui && !withoutWindows() && g_widgetsMaker.load()) {
        kind = ApplicationKind::Widgets;
    }
    if (kind == ApplicationKind::Widgets && !g_widgetsMaker.load()) {
        return nullptr;
    }
    // A program that asked for widgets itself keeps the toolkit's own answer to a missing
    // display; what only draws, or shows nobody anything, draws offscreen there.
    if (need == ApplicationKind::Gui || (kind != ApplicationKind::Core && withoutWindows())) {
        drawOffscreenWithoutDisplay();
    }
    return gettid() == getpid() ? make(kind, argc, argv) : makeOnKeptThread(kind, argc, argv);
}

bool applicationKind(ApplicationKind& kind) {
    std::lock_guard guard(makerLock());
    const QCoreApplication* app = QCoreApplication::instance();
    if (app) {
        kind = kindOf(app);
    }
    return app != nullptr;
}

void setWithoutWindows(bool without) {
    g_withoutWindows.store(without);
}

bool withoutWindows() {
    return g_withoutWindows.load();
}

} // namespace orvia::window
