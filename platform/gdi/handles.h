// Handle types of the graphics layer.
#pragma once

using HPALETTE = struct HPALETTE__*;
