// Device manager functions with no device behind them: every call fails as without linkhost.
#pragma once

#include <memory>

namespace orvia::faxengine {
struct DevmanApi;
}

namespace orvia::telesend::test {
const orvia::faxengine::DevmanApi& NoDeviceApi();
// The DEVMAN_ functions of a unitlink module loaded by the test (after its sysroot is set, so
// the device manager it starts is the test's); null when one is missing.
std::shared_ptr<const orvia::faxengine::DevmanApi> LoadedUnitlinkApi(void* module);
} // namespace orvia::telesend::test
