// Fuzz target of the devmode revision: the input is an incoming narrow devmode (public part and
// private part as they arrive from an application or a stored profile), revised against a
// small model of the family in both private forms and in place.
#include "driver/devmode/devmode_revise.h"

#include "driver/tools/ndfcompile/ndf_compiler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kModel[] = R"(version 0x01300000
item 20 count 0 9 1 600 list
  element 1 0 0 2159 2794 5100 6600 100 100 0 0 100 100 0 0 0 0 0 0 0 0 0 [1] 0 [7]
    0 0 "Letter"/32 ""/32 [] [] 0 0 0 end
  element 9 0 0 2100 2970 4961 7016 100 100 0 0 100 100 0 0 0 0 0 0 0 0 0 [1] 0 [7]
    0 0 "A4"/32 ""/32 [] [] 0 0 0 end end end
item 21 1 2159 3556 5100 8400 762 1270 1800 3000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 [] 0 []
  0 0 ""/32 ""/32 [] 0 0 0 0 end
item 22 count 1 list element 1 0 0 0 0 0 0 0 0 [] 0 [] 0 0 "Plain"/32 ""/32 [] 0 0 0 end end 0 end
item 23 99 0 end
item 24 count 7 list
  element 7 0 0 0 0 0 0 0 0 [] 0 [] 0 0 "Auto"/32 [] 0 0 0 ""/32 ""/32 end
  element 1 0 0 0 0 0 0 0 0 [] 0 [] 0 0 "Tray 1"/32 [] 0 0 0 ""/32 ""/32 end end end
item 26 count list element 1 1 0 0 "Unit"/16 [] count list
  element 2 1 1 0 0 0 0 0 0 0 [] 0 [] 0 0 "Tray 2"/32 [] 0 0 0 ""/32 ""/32 end end end end end
item 31 1 25 400 4 end
item 33 count list element 1 0 0 0 end end end
item 41 count 0 1 list element 1 600 600 end element 2 1200 1200 end end end
item 42 count 2 list element 1 0 0 0 0 0 0 300 300 0 0 0 0 [] [] [] end
  element 2 0 0 0 0 0 0 600 600 0 0 0 0 [] [] [] end end end
item 45 1 1 5 0 3 end
item 55 0x6 2 0xF 3 0 1 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 4 0 1 0 end
item 78 1 1 5 0 0 3 0 0 end
item 79 0x133 0 0 0 end
)";

const std::vector<std::uint8_t>& model() {
    static const std::vector<std::uint8_t> image = orvia::driver::compileNdf(kModel).image;
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvia::devmode;
    const auto& m = model();
    if (m.empty())
        std::abort(); // the embedded model description must compile

    // The caller's record is a whole narrow devmode; the input fills it from the start.
    DRVDEVMODEA in{};
    if (size)
        std::memcpy(&in, data, std::min(size, sizeof in));
    for (WORD extra : {DRVPRIVATE_SIZE, DRVPRIVATE908_SIZE}) {
        DRVDEVMODEA out{};
        out.dm.dmSize = sizeof(DEVMODEA);
        out.dm.dmDriverExtra = extra;
        for (bool metric : {false, true}) {
            Environment env{metric, !metric};
            if (reviseDevmode(m.data(), nullptr, &out.dm, 1, env) == 0)
                reviseDevmode(m.data(), &in.dm, &out.dm, 2, env);
        }
    }
    DRVDEVMODEA same = in;
    reviseDevmode(m.data(), &same.dm, &same.dm, 2, Environment{});
    return 0;
}
