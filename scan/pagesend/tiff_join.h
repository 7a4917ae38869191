// Joins single-page little-endian TIFF files into one multi-page file: the first page keeps its
// header, the others are appended without theirs, their file offsets moved by where they land,
// and the IFDs linked in page order.
#pragma once

#include <string>
#include <vector>

// False when a page cannot be read whole, is no little-endian TIFF, names data outside itself
// (or inside the header that is dropped), or the output cannot be written; the output is then
// deleted.
bool JoinTiffPages(const std::vector<std::string>& pages, const std::string& output);
