// The installed options taken without asking the user: from the values an installation program
// leaves in the registry, and the detected memory and finisher applied to the list.
#pragma once

#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/model_binding.h"

#include "platform/base/types.h"

#include <string>

namespace orvia::panel {

// 1 when the whole amount (MB) was accounted for by standard and at most two optional modules.
int ApplyDetectedMemory(const SpecBinding* binding, CInstalledOptions* options,
                        std::uint32_t megabytes);
// 1 when the name is a finisher of the model; else finisher 99 is installed with the punch flag.
int ApplyDetectedFinisher(const SpecBinding* binding, CInstalledOptions* options,
                          const std::string& name, bool punch);
// Asks the device behind the port through the port-query module: 0 done, 2 no address or port
// record, 3 no module, 4 another model, 5 no system description, 87 a null argument.
DWORD AutoConfigureWithModule(const SpecBinding* binding, CInstalledOptions* options,
                              HMODULE portQuery, const std::string& port);
// The same with the module the model names (item 7, sub-item 1) from the driver folder.
DWORD AutoConfigureOptions(const SpecBinding* binding, CInstalledOptions* options,
                           const std::string& port);
// "SOFTWARE\Wow6432Node\<maker>\<model>"; false without the two model texts.
bool OptionHandOverKey(const SpecBinding* binding, std::string& key);
// 0 done, 6 no key name, 7 no key, 87 no list.
DWORD ConfigureOptionsFromRegistry(const SpecBinding* binding, CInstalledOptions* options);
// The hand-over values removed; the open result (0 on success) or 6.
DWORD DeleteOptionRegistryValues(const SpecBinding* binding);

} // namespace orvia::panel
