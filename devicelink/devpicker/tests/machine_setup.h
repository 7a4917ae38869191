// The widgets' application of the device picker's tests, made once for the whole process (the
// dialog layer keeps it).
#pragma once

#include <QApplication>

namespace devpickertest {

inline void ensureApplication() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "devpicker_tests";
        static char* argv[] = {arg0, nullptr};
        new QApplication(argc, argv);
    }
}

} // namespace devpickertest
