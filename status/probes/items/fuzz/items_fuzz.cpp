// A model's item configuration as the status modules read it: the XML file opened by markupcfg,
// then the item, value-map and hexadecimal lookups over whatever it holds.
#include "status/probes/items/status_items.h"

#include "platform/testing/fuzz_input.h"

#include <cstdint>

namespace st = orvia::status;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = orvia::testing::writeFuzzInput(data, size, "items.xml");
    STATAPI_MODULE module{};
    module.document = MARKUPCFG_Open(path.c_str());
    const st::STATUS_ITEM items[] = {{"def", "SEARCHDEVICE_MODEL", ".0", 2},
                                     {"def", "GETDEVSTATUS_ALERTCODE1", "", 1},
                                     {"def", "", "", 255}};
    const st::STATUS_ITEM_GROUP group{"oid", 3, items};
    st::FreeTextArray(st::BuildItemOids(&module, group), 3);
    st::FreeTextArray(st::BuildItemBaseOids(&module, group), 3);
    st::VALUE_MAP_QUERY query{"keyword",
                              {"name", "GETDEVSTATUSSIMPLE_ALERT", "", 0},
                              "exchange",
                              {{"key1", "2", "", 0}, {"key2", "", "", 0}, {"key3", "", "", 0}}};
    char text[256];
    st::LookupValueMap(&module, query, text, sizeof text);
    unsigned char bytes[16];
    int count = 0;
    st::ReadHexElement("deviceTrapTagDef", bytes, sizeof bytes, &count, &module);
    MARKUPCFG_Free(static_cast<MARKUP_DOCUMENT*>(module.document));
    return 0;
}
