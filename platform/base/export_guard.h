// The border of a module: an exported function runs its body through exportGuard, and an
// exception that would leave it becomes the function's failure result, chosen by the mapper the
// module gives. No exception crosses an exported function.
//
// A mapper is either a callable R(ExportFault) for one function's result type R, or a module's
// mapper with a member template `template <class R> R operator()(ExportFault) const` that answers
// for every result type the module's exports have. It runs inside the handler, so it may
// rethrow (`throw;`) to look at the exception itself (pictlib reads a file fault's cause).
#pragma once

#include <new>
#include <type_traits>

namespace orvia::base {

// What escaped an export's body.
enum class ExportFault { OutOfMemory, Other };

// The fault being handled; call only inside a catch handler.
inline ExportFault currentExportFault() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return ExportFault::OutOfMemory;
    } catch (...) {
        return ExportFault::Other;
    }
}

template <class Mapper, class Body>
auto exportGuard(const Mapper& mapper, Body&& body) noexcept -> std::invoke_result_t<Body&> {
    using Result = std::invoke_result_t<Body&>;
    try {
        return body();
    } catch (...) {
        ExportFault fault = currentExportFault();
        if constexpr (std::is_invocable_r_v<Result, const Mapper&, ExportFault>) {
            return mapper(fault);
        } else {
            return mapper.template operator()<Result>(fault);
        }
    }
}

} // namespace orvia::base
