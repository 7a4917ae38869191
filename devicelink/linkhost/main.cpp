// linkhost: the device manager program. Requests whose handlers are not part of this build
// are answered as commands it cannot run.
#include "devicelink/linkhost/linkhost.h"

int main(int argc, char** argv) {
    return orvia::linkhost::runLinkhost(argc, argv, {orvia::linkhost::unavailableHandler, nullptr});
}
