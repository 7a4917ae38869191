// Device manager functions with no device behind them: every call fails as without linkhost.
#pragma once

namespace orvia::faxengine {
struct DevmanApi;
}

namespace orvia::telesend::test {
const orvia::faxengine::DevmanApi& NoDeviceApi();
}
