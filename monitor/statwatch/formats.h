// The value formats of statwatch's pages: sizes, speeds, operating time, addresses, tray cells,
// toner gauges, the panel text and the support text. Message texts come through Texts.
#pragma once

#include "monitor/statwatch/result_sets.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace orvia::monitor::statwatch {

using Texts = std::function<std::string(int id)>;

// printf into a text (the pages' formats are printf formats).
template <typename... Args> std::string formatText(const char* format, Args... args) {
    char buffer[600];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Kilobytes: "%d %s" below 1024 (800), whole or "%.02f" MByte (801) and GByte (802).
std::string sizeText(long kilobytes, const Texts& texts);
// Bits per second: bps (815), Kbps (816), Mbps (817).
std::string speedText(long bitsPerSecond, const Texts& texts);
// Seconds as days (814), hours (811), minutes (812) and seconds (813), leading zero units left out.
std::string operatingTime(std::uint32_t seconds, const Texts& texts);
std::string macText(const BYTE* six);
std::string ipv4Text(const BYTE* four);
// The first run of zero groups becomes "::" wherever it lies; later zero groups are "0".
std::string ipv6Text(const std::array<BYTE, 16>& address);

// Tray list cells: the paper size (or "w x h unit", or 999) and the remaining paper ("%d %s"
// with 807 from current and maximum, or empty).
std::string trayPaperSize(const STATAPI_TRAY& tray, const Texts& texts);
std::string trayRemaining(const STATAPI_TRAY& tray, const Texts& texts);

// A toner gauge: the ratio text, and the filled width of a bar (-1: the bar is hidden).
std::string tonerRatio(const STATAPI_TONER& toner);
int tonerBarWidth(const STATAPI_TONER& toner, int clientWidth);

// The panel lines, each non-empty one followed by "\r\n" unless it is the last line.
std::string panelText(const ResultSet& status);
// The support entries as numbered blocks (850 to 853).
std::string supportText(const ResultSet* serverInfo, const Texts& texts);

// cx and cy of a layout value (a text, then x, y, cx and cy, separated by commas; the text may
// hold commas of its own); false when fewer than four numbers follow the text.
bool layoutSize(const std::string& value, long* cx, long* cy);

} // namespace orvia::monitor::statwatch
