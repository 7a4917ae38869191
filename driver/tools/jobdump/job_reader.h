// Reads a printer job stream as the driver writes it: the exit sequences, the PJL lines, the
// page language's commands (binary frames or text escapes) and the JBIG images they carry,
// page by page. Used by the jobdump tool and by tests.
#pragma once

#include "driver/tools/jobdump/vector_reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::jobdump {

struct Command {
    char opcode{0};
    std::vector<std::uint8_t> params;
};

// One coded picture of a page: a whole JBIG image (a BIE), or rows sent as they stand.
struct Picture {
    int page{0};
    bool raw{false};
    std::uint32_t rows{0};
    std::uint32_t width{0}; // pixels, from the image start (0 when not stated)
    std::vector<std::uint8_t> data;
};

struct JobStream {
    int exitSequences{0};
    bool startsWithExit{false};
    bool endsWithExit{false};
    std::vector<std::string> pjl; // without "@PJL " and the line end
    bool crlf{false};
    bool enteredLanguage{false};
    std::vector<Command> commands;    // binary mode, in order ('g' and 'h' included)
    std::vector<std::string> escapes; // text mode, without ESC
    std::vector<Picture> pictures;
    std::vector<TokenOp> ops; // drawing tokens of the device surface, in order
    int pages{0};             // pages started ('p' frames, or raster widths in text mode)
    int pagesEnded{0};        // 'q' frames
    bool imageOpen{false};    // an image or stripe run left unfinished at the end
    std::string error;        // empty when the stream reads to its end
};

JobStream readJobStream(const std::vector<std::uint8_t>& bytes);

} // namespace orvia::jobdump
