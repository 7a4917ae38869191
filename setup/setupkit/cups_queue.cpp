// CUPS queues through libcups: the one place the suite talks to a CUPS server about queues.
// The server is the one libcups names (CUPS_SERVER, else the client configuration); when none
// answers, printers are the spooler's alone.
#include "setup/setupkit/cups_queue.h"

#include <cstring>
#include <cups/cups.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace orvia::setupkit {

namespace {

struct Queue {
    std::string name;
    std::string deviceUri;
};

// The mark of a suite queue: removal by sysroot and anySuiteQueue test a device URI for this
// prefix, so a change here loses sight of queues already made under the old one.
constexpr const char* kScheme = "orvia:/";

// Works byte by byte, so a two-byte UTF-8 character becomes two escapes: "é" gives "%C3%A9". '?'
// and '=' are escaped too, which leaves the "?sysroot=" that sysrootPart adds as the only one in a
// URI; '/' stays as it is, so folders remain readable.
std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a signed byte above 0x7F would make `c >> 4` a negative index into `hex`.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The queue's description as the server reads it: the suite's printer takes PDF, which goes to
// the backend as it came ("-": no filter program of the server's), so anything else reaches the
// queue only through the server's own filters to PDF and is refused without them. The paper
// sizes are there because the server wants some; the job prints with the printer's own.
constexpr const char* kQueuePpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ORVIA.PPD"
*Manufacturer: "Arventa"
*Product: "(Orvia)"
*ModelName: "Orvia suite printer"
*ShortNickName: "Orvia suite printer"
*NickName: "Orvia suite printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/Letter: ""
*PageSize A4/A4: ""
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/Letter: ""
*PageRegion A4/A4: ""
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/Letter: "0 0 612 792"
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: Letter
*PaperDimension Letter/Letter: "612 792"
*PaperDimension A4/A4: "595 842"
)ppd";

// The description in a file of memory, sent as the request's document (as lpadmin -P does).
int queuePpdFile() {
    int fd = memfd_create("orvia-queue.ppd", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const std::size_t size = std::strlen(kQueuePpd);
    // The write leaves the offset at the end, so without the seek back to 0 the request would send
    // an empty document. A short write counts as failure, since half a description is no use.
    if (write(fd, kQueuePpd, size) != ssize_t(size) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The end of the device URI of every printer of the sysroot.
std::string sysrootPart(const std::string& sysroot) {
    // The leading "?sysroot=" anchors the comparison in removeSysrootQueues: the end for "/a" is
    // "?sysroot=/a", which does not match a URI ending in "?sysroot=/b/a".
    return "?sysroot=" + percentEncoded(sysroot);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Holds one connection for the length of one public call; `http` stays null when no server
// answers, and callers must test it before sending anything.
struct Connection {
    http_t* http{nullptr};
    Connection() {
        // The server as the environment names it now, not as it named it at the first call.
        cupsSetServer(nullptr);
        http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000,
                            nullptr);
    }
    ~Connection() {
        if (http) {
            httpClose(http);
        }
    }
};

// Separates failure from emptiness: nullopt means the list could not be had, an empty vector that
// there are no printers. Callers rely on that, since a name looks free when the list is merely
// missing.
std::optional<std::vector<Queue>> listQueues(http_t* http) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name", "device-uri"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  wanted);
    // cupsDoRequest frees the request, whether or not it succeeds, so only the response is deleted
    // here.
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (!response) {
        return std::nullopt;
    }
    std::vector<Queue> queues;
    Queue current;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        // An attribute without a name is the separator between groups. It closes the printer read
        // so far; the one after the operation attributes finds `current` still empty and adds
        // nothing.
        if (!name) {
            if (!current.name.empty()) {
                queues.push_back(current);
            }
            current = {};
            continue;
        }
        const char* value = ippGetString(a, 0, nullptr);
        if (!value) {
            continue;
        }
        if (strcmp(name, "printer-name") == 0) {
            current.name = value;
        } else if (strcmp(name, "device-uri") == 0) {
            current.deviceUri = value;
        }
    }
    if (!current.name.empty()) {
        queues.push_back(current);
    }
    ippDelete(response);
    // No printers at all answers "not found", which is an empty list.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        return std::nullopt;
    }
    return queues;
}

std::string printerUri(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    // The host part only names the printer; the request travels over the connection already open,
    // whichever server that is. The coding flag escapes what a URI cannot hold in the queue's
    // name.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    return uri;
}

bool simpleRequest(http_t* http, ipp_op_t op, const std::string& queue) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(queue).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippDelete(cupsDoRequest(http, request, "/admin/"));
    // Status codes up to IPP_STATUS_OK_CONFLICTING are the successes. cupsLastError speaks of the
    // latest request only, so it must be read before another is sent.
    return cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}

bool addQueue(http_t* http, const std::string& queue, const SuitePrinter& printer) {
    // The operation creates a queue or changes the one already there under that name, so
    // ensureCupsQueue must have found the name free first.
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(queue).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                 suiteDeviceUri(printer).c_str());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                 printer.name.c_str());
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-shared", 0);
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    int ppd = queuePpdFile();
    if (ppd < 0) {
        // The request has not been sent yet, so nothing else frees it.
        ippDelete(request);
        return false;
    }
    ippDelete(cupsDoIORequest(http, request, "/admin/", ppd, -1));
    close(ppd);
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        return false;
    }
    // Both act on the new queue: one makes it take jobs, the other start printing them. && stops
    // at the first refusal, so cupsLastErrorString still gives that one's words.
    return simpleRequest(http, IPP_OP_CUPS_ACCEPT_JOBS, queue) &&
           simpleRequest(http, IPP_OP_RESUME_PRINTER, queue);
}

} // namespace

std::string cupsQueueName(const std::string& printer) {
    std::string name;
    for (unsigned char c : printer) {
        // Bytes from 0x80 up pass, so UTF-8 names survive: "Büro 1/A" becomes "Büro_1_A".
        bool refused = c <= ' ' || c == 0x7F || c == '/' || c == '#' || c == '\\' || c == '\'' ||
                       c == '"' || c == ',';
        name += refused ? '_' : char(c);
    }
    // CUPS keeps names to 127 bytes; a cut never splits a character.
    if (name.size() > 127) {
        std::size_t cut = 127;
        // A byte of the form 10xxxxxx continues a character. If a two-byte one sits at 126 and
        // 127, `name[127]` is such a byte, `cut` steps back to 126 and the whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return name;
}

std::string suiteDeviceUri(const SuitePrinter& printer) {
    // Must give the same text for the same printer each time, since queues are found again by
    // comparing it whole. "Lab 1" in "/srv/x" gives "orvia:/Lab%201?sysroot=/srv/x".
    return kScheme + percentEncoded(printer.name) + sysrootPart(printer.sysroot);
}

QueueResult ensureCupsQueue(const SuitePrinter& printer, std::string* queue, std::string* why) {
    Connection c;
    if (!c.http) {
        return QueueResult::NoServer;
    }
    // Takes the words of the latest request, so it must be called right after the one that failed.
    auto failed = [&] {
        if (why) {
            const char* text = cupsLastErrorString();
            *why = text ? text : "";
        }
        return QueueResult::Failed;
    };
    auto queues = listQueues(c.http);
    if (!queues) {
        return failed();
    }
    const std::string uri = suiteDeviceUri(printer);
    // Looks by URI before any name, so a second call finds the queue even when it was made with
    // the "-2" suffix.
    for (const auto& q : *queues) {
        if (q.deviceUri == uri) {
            if (queue) {
                *queue = q.name;
            }
            return QueueResult::Present;
        }
    }
    // Queue names compare without case; a name taken by a queue that is not ours gets "-2".
    std::string name = cupsQueueName(printer.name);
    auto taken = [&](const std::string& n) {
        for (const auto& q : *queues) {
            if (strcasecmp(q.name.c_str(), n.c_str()) == 0) {
                return true;
            }
        }
        return false;
    };
    // With a foreign "office" on the server, "Office" becomes "Office-2". There is no "-3": a
    // second clash fails, and the text takes off the last two characters to name both.
    if (taken(name)) {
        name += "-2";
        if (taken(name)) {
            if (why) {
                *why = "the queue names " + name.substr(0, name.size() - 2) + " and " + name +
                       " are taken";
            }
            return QueueResult::Failed;
        }
    }
    if (!addQueue(c.http, name, printer)) {
        return failed();
    }
    if (queue) {
        *queue = name;
    }
    return QueueResult::Added;
}

QueueResult removeCupsQueue(const SuitePrinter& printer) {
    Connection c;
    if (!c.http) {
        return QueueResult::NoServer;
    }
    auto queues = listQueues(c.http);
    if (!queues) {
        return QueueResult::Failed;
    }
    const std::string uri = suiteDeviceUri(printer);
    // Compares URIs, not names, so someone else's queue that happens to bear the printer's name is
    // left standing.
    for (const auto& q : *queues) {
        if (q.deviceUri == uri) {
            return simpleRequest(c.http, IPP_OP_CUPS_DELETE_PRINTER, q.name) ? QueueResult::Removed
                                                                             : QueueResult::Failed;
        }
    }
    return QueueResult::Present;
}

std::optional<int> removeSysrootQueues(const std::string& sysroot) {
    Connection c;
    if (!c.http) {
        return std::nullopt;
    }
    auto queues = listQueues(c.http);
    if (!queues) {
        return std::nullopt;
    }
    const std::string end = sysrootPart(sysroot);
    int removed = 0;
    for (const auto& q : *queues) {
        // The prefix test makes sure the queue is the suite's, the end test that it leads into
        // this sysroot, whichever printer it names.
        if (q.deviceUri.rfind(kScheme, 0) == 0 && endsWith(q.deviceUri, end)) {
            // Stops at the first refusal: queues deleted before it stay deleted and are not
            // reported.
            if (!simpleRequest(c.http, IPP_OP_CUPS_DELETE_PRINTER, q.name)) {
                return std::nullopt;
            }
            ++removed;
        }
    }
    return removed;
}

std::optional<bool> anySuiteQueue() {
    Connection c;
    if (!c.http) {
        return std::nullopt;
    }
    auto queues = listQueues(c.http);
    if (!queues) {
        return std::nullopt;
    }
    for (const auto& q : *queues) {
        if (q.deviceUri.rfind(kScheme, 0) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace orvia::setupkit
