// The helper modules the model names (item 7) and the driver-folder services around them: the
// port-query module's port record and questions, a module loaded beside another, the module
// folder, and the user's documents folder, computer and user names.
#pragma once

#include "driver/include/port_query.h"
#include "driver/ui/panel/core/model_binding.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>

namespace orvia::panel {

// The port-query module's port record, as the module declares it.
using PORTSELECTION = SELPORTINFO;

using MakeSelPortInfoFn = PFN_MPMakeSelPortInfo;

// The name of a 40-byte item 7 entry: subtypes 1 to 5 as they stand, 6 and 7 with their one
// "%s" filled by "A6" or "36"; other subtypes give an empty text.
std::string FormatSpecName(const std::uint8_t* entry, std::size_t size);
// The file name of the module the model names under item 7 `subItem` (1 port query, 4 the
// shared profile store ...); empty when it names none.
std::string GetSpecModuleName(const SpecBinding* binding, std::uint16_t subItem);
// Sub-item 4, the shared profile store's file name.
int GetSpecFileName4(const SpecBinding* binding, std::string& name);

// A file loaded from the folder of `module`; null for a null handle or name, a name that is not
// a bare file name, or a module whose file name cannot be read.
HMODULE LoadModuleFromOwnDir(HMODULE module, const std::string& fileName);
// The devmode helper's folder, ending in a separator.
int GetOwnModuleDir(const SpecBinding* binding, std::string& folder);
// The module the model names under item 7 `subItem`, from the devmode helper's folder.
HMODULE LoadSpecModule(const SpecBinding* binding, std::uint16_t subItem);

int CallMakeSelPortInfo(const std::string& port, PORTSELECTION* record, MakeSelPortInfoFn fn);
// Whether the device behind the port can be asked: a USB or network port when the model asks
// through the port record (item 51 bit 1), else an address from Get_PrinterIP.
int IsQueryablePort(const SpecBinding* binding, const std::string& port);

// The user's documents folder; empty when it cannot be found.
int GetMyDocumentsFolder(std::string& folder);
// The computer and user names, each cut to 32 bytes with its terminator.
int ReadComputerName(char (&out)[32]);
int ReadUserName(char (&out)[32]);

} // namespace orvia::panel
