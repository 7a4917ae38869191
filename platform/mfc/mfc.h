// The MFC layer in one include, as a program's stdafx would pull it in.
#pragma once

#include "platform/mfc/accel.h"
#include "platform/mfc/app.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/file.h"
#include "platform/mfc/font.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/object.h"
#include "platform/mfc/propsheet.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/size.h"
#include "platform/mfc/string_array.h"
#include "platform/mfc/wnd.h"
