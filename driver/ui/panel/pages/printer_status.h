// The pages' "Printer Status..." action: the status-call module started with the printer's
// request record, and the message for each way it can fail.
#pragma once

#include "driver/statcall64/statcall.h"
#include "driver/ui/panel/core/model_binding.h"
#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <string>

namespace orvia::panel {

struct UISESSION;
class CLocalize;

bool GetPrinterNameA(HANDLE printer, char (&out)[128]);
// 1 network, 2 parallel, 3 USB.
DWORD GetPortInterfaceType(const SpecBinding* binding, const std::string& port);
void FillStatusRequest(const UISESSION& session, const std::string& port,
                       statcall::STATUSMONREQUEST& request);
// The message id for a result of the status call; 0 for none.
unsigned StatusMessageId(const SpecBinding* binding, int result);
void StartPrinterStatus(HWND owner, const UISESSION& session, const char16_t* port);

} // namespace orvia::panel
