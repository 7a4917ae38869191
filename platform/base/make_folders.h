// MakeSureDirectoryPathExists (imagehlp): makes every folder of a path up to its last
// separator, so "a\b\c\" makes c and "a\b\file.txt" makes b. Windows paths are taken as the
// layer's file functions take them.
#pragma once

#include "platform/base/types.h"

// TRUE when every folder exists afterwards; FALSE with the failing call's error otherwise.
BOOL MakeSureDirectoryPathExists(LPCSTR dirPath);
