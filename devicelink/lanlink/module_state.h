// lanlink's state in a process: the channel and the stored command port.
#pragma once

#include "devicelink/lanlink/channel_client.h"

namespace orvia::lanlink {

ChannelClient& channel();
// The command port read at load (or set by SetUdpCommandPort); no operation uses it, as the
// LAN manager addresses devices by its own reading of the setting.
WORD& commandPort();

} // namespace orvia::lanlink
