// Test helpers: the compiled model of the build (mf4250.ndf) and small models compiled from
// descriptions in the tests, and a two-call query helper.
#pragma once

#include "driver/devmode/query.h"

#include "driver/tools/ndfcompile/ndf_compiler.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvia::devmode::tests {

// The driver data file that the build compiles from driver/models/mf4250.ndf.txt.
inline const std::vector<std::uint8_t>& builtModel() {
    static const std::vector<std::uint8_t> image = [] {
        std::ifstream in(orvia::testing::binDirectory() / "mf4250.ndf", std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return image;
}

// A model compiled from a description; fails the test on a description error.
inline std::vector<std::uint8_t> compileModel(const std::string& text) {
    auto result = orvia::driver::compileNdf(text);
    EXPECT_TRUE(result.ok) << result.error;
    return result.image;
}

struct Answer {
    DWORD result{0xFFFFFFFF};
    DWORD size{0};
    DWORD count{0xFFFFFFFF};
    std::vector<std::uint8_t> data;

    // Reads outside the answer fail the test and give 0.
    std::uint16_t u16(size_t off) const {
        std::uint16_t v = 0;
        EXPECT_LE(off + 2, data.size());
        if (off + 2 <= data.size())
            std::memcpy(&v, data.data() + off, 2);
        return v;
    }
    std::int16_t i16(size_t off) const { return static_cast<std::int16_t>(u16(off)); }
    std::uint32_t u32(size_t off) const {
        std::uint32_t v = 0;
        EXPECT_LE(off + 4, data.size());
        if (off + 4 <= data.size())
            std::memcpy(&v, data.data() + off, 4);
        return v;
    }
    std::string text(size_t off) const {
        EXPECT_LT(off, data.size());
        if (off >= data.size())
            return {};
        const char* p = reinterpret_cast<const char*>(data.data() + off);
        return std::string(p, strnlen(p, data.size() - off));
    }
};

// Asks for the size, then for the data with a zero-filled buffer of that size.
inline Answer ask(const std::vector<std::uint8_t>& model, int item, int key, int type) {
    Answer a;
    a.result = getPrinterInfo(model.data(), item, key, type, nullptr, &a.size, &a.count);
    if (a.result != 0)
        return a;
    a.data.assign(a.size, 0);
    a.result = getPrinterInfo(model.data(), item, key, type, a.data.data(), &a.size, &a.count);
    return a;
}

} // namespace orvia::devmode::tests
