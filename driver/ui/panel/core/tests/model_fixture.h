// A model of the build (its compiled data file) bound to the build's devmodefix, and devmodes
// filled with the model's defaults, for tests that run the constraint engine on real answers.
#pragma once

#include "driver/include/drvdata.h"
#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/kinsoku_build.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/tests/fake_model.h"
#include "platform/base/module.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace orvia::panel::test {

class BuiltModel {
public:
    explicit BuiltModel(const std::string& name) {
        auto bin = orvia::testing::binDirectory();
        m_file = LoadDataFileAt((bin / (name + ".ndf")).string());
        m_helper = LoadLibrary((bin / "libdevmodefix64.so").string().c_str());
        m_binding = BindSpec(m_helper, m_file.data());
    }
    ~BuiltModel() {
        if (m_helper)
            FreeLibrary(m_helper);
    }
    bool ok() const { return !m_file.empty() && m_binding.query; }
    const SpecBinding* binding() const { return &m_binding; }

    // The model's defaults (mdReviseDevmode mode 1) in the 1280-byte wide form.
    DRVDEVMODEW defaults() const {
        DRVDEVMODEA a{};
        a.dm.dmSize = sizeof(DEVMODEA);
        a.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        auto revise = orvia::base::procAs<PFN_mdReviseDevmode>(m_helper, "mdReviseDevmode");
        EXPECT_NE(revise, nullptr);
        if (revise) {
            EXPECT_EQ(revise(m_file.data(), nullptr, &a.dm, MDREVISE_FILL), 0u);
        }
        DRVDEVMODEW w{};
        std::memcpy(&w.dm.dmSpecVersion, &a.dm.dmSpecVersion,
                    offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
        std::memcpy(&w.dm.dmLogPixels, &a.dm.dmLogPixels,
                    sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels));
        w.dm.dmSize = sizeof(DEVMODEW);
        w.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        w.priv = a.priv;
        return w;
    }

private:
    std::vector<std::uint8_t> m_file;
    HMODULE m_helper = nullptr;
    SpecBinding m_binding;
};

// The models of the build with their options, the list every creator builds, and a devmode of
// the model's defaults.
struct ModelCase {
    explicit ModelCase(const char* name) : model(name) {}
    void build(bool duplexUnit, bool finisher, bool punch) {
        options = std::make_unique<CInstalledOptions>(&printer, model.binding());
        FeatureContext c{model.binding(), options.get()};
        if (auto* d = options->FindNth(kOptDuplex, 1))
            d->installed = duplexUnit;
        if (finisher)
            InstallTrayOption(c, 5, punch, true);
        dm = model.defaults();
        list = BuildAllKinsoku(c, nullptr, &dm);
    }
    FeatureContext context() { return {model.binding(), options.get()}; }
    std::vector<std::uint32_t> allowed(std::uint16_t feature) {
        std::vector<std::uint32_t> out;
        if (auto* item = list->LookupItem(feature))
            for (auto& a : item->Atoms())
                if (a->reasons.empty())
                    out.push_back(a->value);
        return out;
    }

    BuiltModel model;
    FakePrinterData printer;
    std::unique_ptr<CInstalledOptions> options;
    KinsokuDevmode dm{};
    std::unique_ptr<CKinsokuList> list;
};

} // namespace orvia::panel::test
