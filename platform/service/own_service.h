// The -install and -remove commands of a program that is its own service: the service is
// created for the program's own file and started; stopped and deleted.
#pragma once

namespace orvia::service {

struct OwnServiceInstall {
    bool created{false};
    bool started{false};
};

// Creates the auto-start service `name` for this process's program file and starts it.
OwnServiceInstall installOwnService(const char* name);

// Stops the service `name` when it runs, waiting for it to report stopped (within a bound),
// and deletes it. False when there is no such service or a step fails.
bool removeService(const char* name);

} // namespace orvia::service
