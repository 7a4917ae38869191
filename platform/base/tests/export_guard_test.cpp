/*
 * Runs callables through exportGuard and checks that a normal result passes through, while an
 * escaping exception is replaced by what the mapper returns for the fault. The first test uses one
 * mapper for int, pointer and void results, with different numbers for failed allocation and other
 * exceptions. The second uses a mapper that looks at the exception itself.
 */
#include "platform/base/export_guard.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using orvia::base::ExportFault;
using orvia::base::exportGuard;

namespace {

// A module's mapper that answers for each result type its exports have.
struct Faults {
    // The constexpr branches drop the returns that do not fit R, and for void nothing is returned
    // at all.
    template <class R> R operator()(ExportFault fault) const noexcept {
        if constexpr (std::is_pointer_v<R>) {
            return nullptr;
        } else if constexpr (!std::is_void_v<R>) {
            return fault == ExportFault::OutOfMemory ? 9 : 10;
        }
    }
};

} // namespace

TEST(ExportGuard, AnEscapingExceptionBecomesTheMappersResult) {
    struct Case {
        const char* name;
        void (*thrower)();
        int expected;
    };
    for (const Case& c :
         {Case{"no fault", [] {}, 1}, Case{"allocation", [] { throw std::bad_alloc(); }, 9},
          Case{"standard exception", [] { throw std::runtime_error("x"); }, 10},
          Case{"anything", [] { throw 42; }, 10}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exportGuard(Faults{},
                              [&] {
                                  c.thrower();
                                  return 1;
                              }),
                  c.expected);
    }
    int dummy = 0;
    EXPECT_EQ(exportGuard(Faults{}, [&]() -> int* { throw std::bad_alloc(); }), nullptr);
    EXPECT_EQ(exportGuard(Faults{}, [&]() -> int* { return &dummy; }), &dummy);
    exportGuard(Faults{}, [] { throw 1; }); // a void export swallows it
}

TEST(ExportGuard, AMapperRunsInsideTheHandlerAndMayLookAtTheException) {
    auto cause = [](ExportFault) -> std::string {
        try {
            // A bare throw raises the exception being handled again. With none in progress it
            // would end the program, so the guard must call the mapper from within its catch
            // block.
            throw;
        } catch (const std::runtime_error& e) {
            return e.what();
        } catch (...) {
            return "other";
        }
    };
    EXPECT_EQ(exportGuard(cause, []() -> std::string { throw std::runtime_error("disk full"); }),
              "disk full");
    EXPECT_EQ(exportGuard(cause, []() -> std::string { throw 3; }), "other");
}
