// Fill defaults and revise: devmodefix makes driver devmodes (narrow shape) from the model.
#pragma once

#include "driver/devmode/environment.h"
#include "driver/devmode/model_query.h"

#include "driver/include/drvdevmode.h"

namespace orvia::devmode {

// Like mdReviseDevmode, with the system facts given.
DWORD reviseDevmode(const void* model, const DEVMODEA* in, DEVMODEA* out, int mode,
                    const Environment& env);

// Mode 1 on a devmode whose arguments are already checked.
DWORD fillDefaults(const ModelQuery& model, DEVMODEA* out, const Environment& env);

// Paper check: 0 unknown, 1 a paper of the model, 2 a custom size within the limits.
int checkPaper(const ModelQuery& model, WORD paper, int width, int length);

// Paper sources and media types that the model offers.
bool sourceAccepted(const ModelQuery& model, int source);
bool mediaAccepted(const ModelQuery& model, DWORD media);

// Width and length (0.1 mm) of a model paper, for ids 1 to 455 other than 256.
void fillPaperSize(const ModelQuery& model, DEVMODEA* dm);

// An aligned copy of a private part of either form. The private part of a caller's devmode
// starts dmSize bytes in and need not be aligned, so it is only ever copied as bytes.
union PrivateCopy {
    DRVPRIVATE current;
    DRVPRIVATE908 older;
    BYTE bytes[sizeof(DRVPRIVATE)];
};

inline BYTE* privatePart(DEVMODEA* dm) {
    return reinterpret_cast<BYTE*>(dm) + dm->dmSize;
}
inline const BYTE* privatePart(const DEVMODEA* dm) {
    return reinterpret_cast<const BYTE*>(dm) + dm->dmSize;
}
inline bool isDriverExtra(WORD extra) {
    return extra == DRVPRIVATE_SIZE || extra == DRVPRIVATE908_SIZE;
}

} // namespace orvia::devmode
