// A player module for the print tests, put in the driver folder under the player's name. It
// keeps what the driver handed it (the job block, and whether the module record holds the
// devmode helper and a driver data file) in "player-call.bin" of the job's spool folder, leaves
// the job's files in place, and answers 0 when ORVIA_TEST_PLAYER_RESULT is "0", else 1.
#include "driver/include/emfjob.h"
#include "platform/base/types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" ORVIA_EXPORT int WktPrintEMF(PRINTEMFJOB* job, PRINTEMFMODULES* modules) {
    if (!job || !modules) {
        return 0;
    }
    const std::string file = std::string(job->szWorkFolder, strnlen(job->szWorkFolder, 260)) +
                             EMFJOB_SPOOL_DIR + "/player-call.bin";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(job, sizeof *job, 1, f);
        const unsigned char helper = modules->hDevmodeModule != nullptr;
        const unsigned char data =
            modules->pDataFile && std::memcmp(modules->pDataFile, "ZNDF", 4) == 0;
        std::fputc(helper, f);
        std::fputc(data, f);
        std::fclose(f);
    }
    const char* answer = std::getenv("ORVIA_TEST_PLAYER_RESULT");
    return answer && std::strcmp(answer, "0") == 0 ? 0 : 1;
}
