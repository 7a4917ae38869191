// An X display of a test's own (Xvfb), for programs that show their windows on a desktop: the
// server picks a free display number, so tests running side by side never share one. The
// server ends with the object.
#pragma once

#include "platform/testing/child_process.h"

#include <string>

namespace orvia::testing {

class XDisplay {
public:
    // Starts the server and waits until it takes clients; false when it did not come.
    bool start();
    // ":N" once started, else empty.
    const std::string& name() const { return m_name; }

private:
    ChildProcess m_server;
    std::string m_name;
};

} // namespace orvia::testing
