// linkhost: the device manager program. Requests whose handlers are not part of this build
// are answered as commands it cannot run.
#include "linkhost.h"

int main(int argc, char** argv) {
    return linkhost::runLinkhost(argc, argv, {linkhost::unavailableHandler, nullptr});
}
