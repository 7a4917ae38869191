// The Qt headers precompiled for the libraries and programs that run widgets
// (cmake/ProductPch.cmake). Their code uses Q_EMIT, never Qt's keywords, and has fields and
// variables named slots or emit, which Qt's keyword macros would turn into something else once
// the precompiled headers reach every file of the target.
#pragma once
#ifndef QT_NO_KEYWORDS
#define QT_NO_KEYWORDS
#endif
#include "cmake/test_qt_pch.h"
