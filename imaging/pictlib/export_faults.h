// pictlib's answer to a fault that escapes a CDIB operation: the last image error says what it
// was (a file fault's cause, a failed allocation, anything else as damaged data) and the
// operation answers its failure value (FALSE, 0 or no image).
#pragma once

#include "imaging/pictlib/last_error.h"
#include "platform/base/export_guard.h"
#include "platform/mfc/file.h"

#include <new>
#include <type_traits>

namespace orvia::pictlib {

struct ImageFaults {
    template <class R> R operator()(orvia::base::ExportFault) const noexcept {
        try {
            throw;
        } catch (const CFileException& e) {
            setLastImageError(kErrorFileBase + e.m_cause);
        } catch (const std::bad_alloc&) {
            setLastImageError(kErrorMemory);
        } catch (...) {
            setLastImageError(kErrorDamaged);
        }
        if constexpr (!std::is_void_v<R>) {
            return R{};
        }
    }
};

// Runs a CDIB operation's body under pictlib's mapper.
template <class Body> auto guarded(Body&& body) noexcept {
    return orvia::base::exportGuard(ImageFaults{}, body);
}

} // namespace orvia::pictlib
