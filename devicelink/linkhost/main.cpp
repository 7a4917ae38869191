// linkhost: the device manager program.
#include "devicelink/linkhost/device_link.h"

int main(int argc, char** argv) {
    return orvia::linkhost::runLinkhost(argc, argv, orvia::linkhost::deviceLinkHooks());
}
