// Walks the source folder in name order. A link is resolved before loading, so that the
// library's own folder (where it finds its neighbours) is the folder it was built into.
#include "platform/twain/source_list.h"

#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/twain/dsm.h"

#include <algorithm>
#include <cstring>

namespace fs = std::filesystem;

namespace orvia::twain {

fs::path sourceFolder() {
    return orvia::base::windowsDirectory() / "twain_32";
}

// The order of the result matters to the source manager: it offers the first entry as the default,
// and among equal product names it opens the first. A missing folder gives an empty list, not an
// error.
std::vector<InstalledSource> findInstalledSources() {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::path folder = sourceFolder();
    if (!fs::is_directory(folder, ec)) {
        return {};
    }
    // Linked folders are not entered. An error while stepping ends the walk but keeps the files
    // found so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        // The extension is read from the entry's own name, while the file check follows a link to
        // its target.
        if (p.extension() == ".so" && fs::is_regular_file(p, ec)) {
            files.push_back(p);
        }
    }
    // Directory iteration has no defined order, so without the sort the default source could
    // change between runs.
    std::sort(files.begin(), files.end());
    std::vector<InstalledSource> sources;
    for (const fs::path& file : files) {
        fs::path real = fs::canonical(file, ec);
        if (ec) {
            continue;
        }
        HMODULE module = LoadLibrary(real.c_str());
        if (module == nullptr) {
            continue;
        }
        auto entry = orvia::base::procAs<DSENTRYPROC>(module, "DS_Entry");
        InstalledSource source{real.string(), {}};
        if (entry != nullptr &&
            entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &source.identity) == TWRC_SUCCESS) {
            // The names are filled in by a foreign library, so each is cut to 33 characters and a
            // terminator before it is used as a string.
            source.identity.ProductName[sizeof(source.identity.ProductName) - 1] = 0;
            source.identity.Manufacturer[sizeof(source.identity.Manufacturer) - 1] = 0;
            source.identity.ProductFamily[sizeof(source.identity.ProductFamily) - 1] = 0;
            source.identity.Id = 0;
            sources.push_back(source);
        }
        FreeLibrary(module);
    }
    return sources;
}

} // namespace orvia::twain
