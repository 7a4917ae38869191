// Build variants of the common classes. Programs link the library that matches their build:
//   common          the current revision;
//   common_monitor  the older form of the language INI engine that the device monitor
//                   programs and the firewall setup build (no escapes, 256-byte values);
//   common_older    the older revision of the installation and settings classes
//                   (IsSupportedModel also needs a three-digit model number, a stored save
//                   folder is not made again, scan defaults have no colour limit).
// The selection application sets its own product key (ProductKey.h). The INI engine's form
// (common_monitor) lives in IniForm.h.
#pragma once

namespace orvia::common {

#ifdef ORVIA_COMMON_OLDER_REVISION
inline constexpr bool kOlderRevision = true;
#else
inline constexpr bool kOlderRevision = false;
#endif

} // namespace orvia::common
