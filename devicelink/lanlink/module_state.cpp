// lanlink's state in a process (see module_state.h).
#include "devicelink/lanlink/module_state.h"

#include "devicelink/lanlink/device_ports.h"

namespace orvia::lanlink {

ChannelClient& channel() {
    static ChannelClient client;
    return client;
}

WORD& commandPort() {
    static WORD port = kDefaultCommandPort;
    return port;
}

} // namespace orvia::lanlink
