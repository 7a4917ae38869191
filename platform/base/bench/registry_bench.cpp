// Registry enumeration: RegEnumValue and RegEnumKeyEx over every index of a key, the way the
// suite's callers walk a key, in a sysroot of its own.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Returns an open key holding the requested entries; the caller closes it. The counts are part of
// the name, so 100 values go to "100_0" and 100 subkeys to "0_100" and the cases do not mix.
HKEY keyWith(int values, int subKeys) {
    // mkdtemp writes the final name into this array, so it must be writable.
    static char root[] = "/tmp/registry-bench-XXXXXX";
    // The static initialiser runs once, so all cases share one sysroot, set before the first
    // registry call here.
    static bool made = [] {
        orvia::base::setSysroot(::mkdtemp(root));
        return true;
    }();
    (void)made;
    std::string name = "Software\\Bench\\" + std::to_string(values) + "_" + std::to_string(subKeys);
    HKEY key{};
    RegCreateKeyEx(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                   nullptr);
    for (int i = 0; i < values; ++i) {
        std::string v = "Value" + std::to_string(i);
        RegSetValueEx(key, v.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                      DWORD(v.size() + 1));
    }
    for (int i = 0; i < subKeys; ++i) {
        HKEY sub{};
        RegCreateKeyEx(key, ("Sub" + std::to_string(i)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                       nullptr, &sub, nullptr);
        RegCloseKey(sub);
    }
    return key;
}

// The key is filled before the timed loop, so only the enumeration is measured.
void BM_EnumValues(benchmark::State& state) {
    HKEY key = keyWith(int(state.range(0)), 0);
    for (auto _ : state) {
        char name[64];
        BYTE data[64];
        int count = 0;
        for (DWORD i = 0;; ++i) {
            // The sizes are both input and output, so they are reset for each index; otherwise a
            // short entry would shrink the room for the next.
            DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
            if (RegEnumValue(key, i, name, &nameSize, nullptr, &type, data, &dataSize) !=
                ERROR_SUCCESS) {
                break;
            }
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    RegCloseKey(key);
}
// The sizes differ 16-fold: a walk with constant cost per index takes about 16 times as long, one
// that rescans from the start about 256 times.
BENCHMARK(BM_EnumValues)->Arg(100)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_EnumSubKeys(benchmark::State& state) {
    HKEY key = keyWith(0, int(state.range(0)));
    for (auto _ : state) {
        char name[64];
        int count = 0;
        for (DWORD i = 0;; ++i) {
            DWORD nameSize = sizeof name;
            if (RegEnumKeyEx(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    RegCloseKey(key);
}
BENCHMARK(BM_EnumSubKeys)->Arg(100)->Arg(1600)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
