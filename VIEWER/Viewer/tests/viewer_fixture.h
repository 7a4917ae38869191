// A document with a scripted host in a fresh sysroot, and pictures made by netpbm.
#pragma once

#include "VIEWER/Viewer/document.h"
#include "VIEWER/Viewer/document_host.h"
#include "imaging/pictlib/tests/image_oracle.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvia::viewer::test {

namespace fs = std::filesystem;
using pictlib::test::Picture;

// Records every message and answers from a script (Yes when the script is empty).
class ScriptedHost : public DocumentHost {
public:
    int ReportMessage(int category, DWORD code) override {
        reports.emplace_back(category, code);
        return next();
    }
    int ShowMessage(const std::string& text, UINT type) override {
        shown.push_back(text);
        return next();
    }
    std::string LoadText(UINT id) override {
        auto it = texts.find(id);
        return it == texts.end() ? "text " + std::to_string(id) + " %s" : it->second;
    }
    void UpdateThumbnailFromImage(int entry) override { ++thumbnails; }
    bool SaveEntry(int position) override {
        saved.push_back(position);
        return true;
    }

    int next() {
        if (answers.empty())
            return kAnswerYes;
        int a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<std::pair<int, DWORD>> reports;
    std::vector<std::string> shown;
    std::deque<int> answers;
    std::map<UINT, std::string> texts;
    std::vector<int> saved;
    int thumbnails{0};
};

class ViewerFixture : public ::testing::Test {
protected:
    void SetUp() override;

    fs::path at(const std::string& name) const { return dir / name; }
    // A one-page picture file of the given kind ("tif", "bmp"), made by netpbm.
    void makePage(const std::string& name, const Picture& picture, const std::string& kind);
    // A multi-page TIFF file of one-page TIFF files.
    void join(const std::vector<std::string>& pages, const std::string& out);
    // "work.tif": pages a, b and c as LZW TIFF pages.
    void makeWorkTiff();
    // Pages of a TIFF file as libtiff's tiffinfo counts its directories.
    int tiffPages(const fs::path& file);
    Picture load(const fs::path& file, int page);
    // Page `index` (0-based) of a file as ImageMagick reads it; empty when it cannot.
    Picture oracle(const fs::path& file, int index = 0);
    // Opens a file as the current entry, as the entry list does.
    int open(const fs::path& file, int pages);

    fs::path dir;
    ScriptedHost host;
    std::unique_ptr<CDIRavovDoc> doc;
    Picture a, b, c, d;
};

} // namespace orvia::viewer::test
