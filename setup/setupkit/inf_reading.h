// Reading a printer class INF: the driver description the spooler records are made from, the
// "Custom" replacement of the dependent files, the driver files of a model and the first model.
#pragma once

#include "platform/base/types.h"
#include "platform/setup/inf.h"

#include <string>
#include <vector>

namespace orvia::setupkit {

// The dependent-file list must fit a buffer of this many characters, terminators included.
inline constexpr std::size_t kDependentFilesBuffer = 2600;
inline constexpr DWORD kDefaultPrinterAttributes = 0x840;

// What the INF says of one model's driver; every text at most MAX_PATH - 1 bytes.
struct InfDriverInfo {
    std::string modelName;
    std::string installSection;
    std::string driverPath;
    std::string dataFile;
    std::string configFile;
    std::string helpFile;
    std::string monitorName; // empty: no language monitor
    std::string monitorDll;
    std::string defaultDataType;
    std::string printProcessor; // empty: none named
    std::string printProcessorDll;
    DWORD attributes{kDefaultPrinterAttributes};
    // Bare names, or a subfolder, a backslash and the name.
    std::vector<std::string> dependentFiles;
};

// 1 with `info` filled for the model (an empty model name takes the first model); 0 when the
// model or its install section is missing, a "LanguageMonitor" or "PrintProcessor" value is
// empty, a file name would leave the driver folder or the dependent files do not fit.
// `manufacturer` may be null.
int InfGetDriverInfo(HINF inf, std::string* manufacturer, std::string& modelName,
                     std::string& installSection, InfDriverInfo& info);

// Applies the "DependentFiles" key of `section` (read as an INI value of at most 1,040
// characters): a non-empty value replaces the dependent files. Always 1; a value holding a name
// that would leave the driver folder changes nothing.
int InfGetCustomInfo(const char* infPath, const char* section, InfDriverInfo& info);

// 1 when the INF opened, with the first line of "Manufacturer" and the first model's name and
// hardware id in the outputs asked for (a missing field leaves its output empty).
int ReadFirstInfModel(const char* infPath, std::string* manufacturer, std::string* model,
                      std::string* hardwareId);

// Splits a "DependentFiles" value at blanks, tabs and line ends; double quotes keep them.
std::vector<std::string> splitDependentFiles(const std::string& value);

// A file name an INF may give: a bare name or subfolders and a name joined by backslashes; no
// empty, "." or ".." part, no slash, no control character, not absolute.
bool acceptableInfFileName(const std::string& name);

} // namespace orvia::setupkit
