// The form of the language INI engine (see Revision.h for the variants): common_monitor builds
// the older one, without escapes and with 256-byte values. A header of its own, so that only the
// files that depend on it are built again for that variant.
#pragma once

namespace orvia::common {

#ifdef ORVIA_RESINI_OLDER_FORM
inline constexpr bool kExpandEscapes = false;
inline constexpr int kIniValueSize = 256; // values hold at most 255 bytes
inline constexpr int kTextEntrySize = 256;
#else
inline constexpr bool kExpandEscapes = true;
inline constexpr int kIniValueSize = 518; // values hold at most 517 bytes
inline constexpr int kTextEntrySize = 520;
#endif

} // namespace orvia::common
