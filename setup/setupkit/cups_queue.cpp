// CUPS queues through libcups: the one place setupkit talks to a CUPS server. The server is the
// one libcups names (CUPS_SERVER, else the client configuration); when none answers, printers
// are the spooler's alone.
#include "setup/setupkit/cups_queue.h"

#include "platform/base/sysroot.h"

#include <cstring>
#include <cups/cups.h>
#include <optional>
#include <strings.h>
#include <vector>

namespace orvia::setupkit {

namespace {

struct Queue {
    std::string name;
    std::string deviceUri;
};

std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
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

std::optional<std::vector<Queue>> listQueues(http_t* http) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name", "device-uri"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (!response) {
        return std::nullopt;
    }
    std::vector<Queue> queues;
    Queue current;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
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
    return cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}

bool addQueue(http_t* http, const std::string& queue, const std::string& printer) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(queue).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                 suiteDeviceUri(printer).c_str());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, printer.c_str());
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-shared", 0);
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippDelete(cupsDoRequest(http, request, "/admin/"));
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        return false;
    }
    return simpleRequest(http, IPP_OP_CUPS_ACCEPT_JOBS, queue) &&
           simpleRequest(http, IPP_OP_RESUME_PRINTER, queue);
}

} // namespace

std::string cupsQueueName(const std::string& printer) {
    std::string name;
    for (unsigned char c : printer) {
        bool refused = c <= ' ' || c == 0x7F || c == '/' || c == '#' || c == '\\' || c == '\'' ||
                       c == '"' || c == ',';
        name += refused ? '_' : char(c);
    }
    // CUPS keeps names to 127 bytes; a cut never splits a character.
    if (name.size() > 127) {
        std::size_t cut = 127;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return name;
}

std::string suiteDeviceUri(const std::string& printer) {
    return "orvia:/" + percentEncoded(printer) +
           "?sysroot=" + percentEncoded(base::sysroot().string());
}

QueueResult ensureCupsQueue(const std::string& printer, std::string* queue, std::string* why) {
    Connection c;
    if (!c.http) {
        return QueueResult::NoServer;
    }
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
    for (const auto& q : *queues) {
        if (q.deviceUri == uri) {
            if (queue) {
                *queue = q.name;
            }
            return QueueResult::Present;
        }
    }
    // Queue names compare without case; a name taken by a queue that is not ours gets "-2".
    std::string name = cupsQueueName(printer);
    auto taken = [&](const std::string& n) {
        for (const auto& q : *queues) {
            if (strcasecmp(q.name.c_str(), n.c_str()) == 0) {
                return true;
            }
        }
        return false;
    };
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

QueueResult removeCupsQueue(const std::string& printer) {
    Connection c;
    if (!c.http) {
        return QueueResult::NoServer;
    }
    auto queues = listQueues(c.http);
    if (!queues) {
        return QueueResult::Failed;
    }
    const std::string uri = suiteDeviceUri(printer);
    for (const auto& q : *queues) {
        if (q.deviceUri == uri) {
            return simpleRequest(c.http, IPP_OP_CUPS_DELETE_PRINTER, q.name) ? QueueResult::Removed
                                                                             : QueueResult::Failed;
        }
    }
    return QueueResult::Present;
}

} // namespace orvia::setupkit
