// Printers: open and close, enumerate, query and change, add and delete, and the user's
// default printer. The records live in the registry (model.h).
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/driver_calls.h"
#include "platform/spool/driver_ui.h"
#include "platform/spool/info_buffer.h"
#include "platform/spool/model.h"
#include "platform/spool/names.h"
#include "platform/spool/printer_handle.h"
#include "platform/spool/publication.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <mutex>
#include <set>
#include <strings.h>

namespace orvia::spool {

namespace {

// Carries out the printer calls on two stores: the registry's printer records and a process-wide
// table of open handles. OpenPrinter enters a handle in the table, the calls that take one check
// it through lookupHandle, and ClosePrinter removes it. A handle keeps the printer's name, not its
// record, so GetPrinter and SetPrinter load the record afresh. Queries turn records into packed
// structures by level, while SetPrinter edits a loaded copy that has no effect until it is saved.
// Jobs belong to the spooler process and are reached through SpoolerLink.
struct HandleTable {
    std::mutex lock;
    // Handles given out and not yet closed. A handle is tested by looking its address up here,
    // without reading through it, so a stale or foreign value is merely compared.
    std::set<PrinterHandle*> live;
};

HandleTable& handles() {
    static HandleTable* table = new HandleTable; // outlives every handle, even at exit
    return *table;
}

PackedRecord<PRINTER_INFO_1A> info1(const PrinterRecord& p) {
    PackedRecord<PRINTER_INFO_1A> r;
    r.record.Flags = 0x00800000; // PRINTER_ENUM_ICON8: a printer, not a container
    // The parts are joined even when empty: a printer "Office" with driver "Laser" and no location
    // gives "Office,Laser,".
    r.text(offsetof(PRINTER_INFO_1A, pDescription), p.name + "," + p.driver + "," + p.location);
    r.text(offsetof(PRINTER_INFO_1A, pName), p.name);
    r.text(offsetof(PRINTER_INFO_1A, pComment), p.comment);
    return r;
}

DWORD jobCount(const std::string& printer);

PackedRecord<PRINTER_INFO_2A> info2(const PrinterRecord& p, bool withJobs) {
    PackedRecord<PRINTER_INFO_2A> r;
    auto& i = r.record;
    // The local bit is added to each answer; settableAttributes takes it out of what callers pass
    // in, so it does not have to be stored.
    i.Attributes = p.attributes | PRINTER_ATTRIBUTE_LOCAL;
    i.Priority = p.priority;
    i.DefaultPriority = p.defaultPriority;
    i.StartTime = p.startTime;
    i.UntilTime = p.untilTime;
    i.Status = p.status;
    i.cJobs = withJobs ? jobCount(p.name) : 0;
    r.text(offsetof(PRINTER_INFO_2A, pServerName), std::nullopt);
    r.text(offsetof(PRINTER_INFO_2A, pPrinterName), p.name);
    r.text(offsetof(PRINTER_INFO_2A, pShareName), p.shareName);
    r.text(offsetof(PRINTER_INFO_2A, pPortName), p.port);
    r.text(offsetof(PRINTER_INFO_2A, pDriverName), p.driver);
    r.text(offsetof(PRINTER_INFO_2A, pComment), p.comment);
    r.text(offsetof(PRINTER_INFO_2A, pLocation), p.location);
    // An empty devmode means that the printer has none, and is passed on as no value rather than
    // as a blob of zero bytes.
    r.blob(offsetof(PRINTER_INFO_2A, pDevMode),
           p.devmode.empty() ? std::nullopt : std::optional<std::string>(p.devmode));
    r.text(offsetof(PRINTER_INFO_2A, pSepFile), p.sepFile);
    r.text(offsetof(PRINTER_INFO_2A, pPrintProcessor), p.printProcessor);
    r.text(offsetof(PRINTER_INFO_2A, pDatatype), p.datatype);
    r.text(offsetof(PRINTER_INFO_2A, pParameters), p.parameters);
    return r;
}

PackedRecord<PRINTER_INFO_4A> info4(const PrinterRecord& p) {
    PackedRecord<PRINTER_INFO_4A> r;
    r.record.Attributes = p.attributes | PRINTER_ATTRIBUTE_LOCAL;
    r.text(offsetof(PRINTER_INFO_4A, pPrinterName), p.name);
    r.text(offsetof(PRINTER_INFO_4A, pServerName), std::nullopt);
    return r;
}

PackedRecord<PRINTER_INFO_5A> info5(const PrinterRecord& p) {
    PackedRecord<PRINTER_INFO_5A> r;
    r.record.Attributes = p.attributes | PRINTER_ATTRIBUTE_LOCAL;
    // Both timeouts are fixed answers: the record has no field for them, and SetPrinter at level 5
    // does not read them.
    r.record.DeviceNotSelectedTimeout = 15000;
    r.record.TransmissionRetryTimeout = 45000;
    r.text(offsetof(PRINTER_INFO_5A, pPrinterName), p.name);
    r.text(offsetof(PRINTER_INFO_5A, pPortName), p.port);
    return r;
}

PackedRecord<PRINTER_INFO_7A> info7(const PrinterRecord& p) {
    PackedRecord<PRINTER_INFO_7A> r;
    // The state comes from the object id, not from the last action asked: a printer is published
    // while it has an id.
    const bool published = !p.objectGuid.empty();
    r.record.dwAction = published ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH;
    r.text(offsetof(PRINTER_INFO_7A, pszObjectGUID),
           published ? std::optional<std::string>(p.objectGuid) : std::nullopt);
    return r;
}

// Attributes a caller sets through levels 2, 4 and 5: the published bit stays the publication's.
DWORD settableAttributes(DWORD asked, DWORD current) {
    // Both bits are dropped from the request, then the published bit is copied from the current
    // value. A caller who sets it on an unpublished printer does not publish it, and one who
    // leaves it out does not withdraw a published one.
    return (asked & ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_PUBLISHED)) |
           (current & PRINTER_ATTRIBUTE_PUBLISHED);
}

// Each user's own default devmodes, by printer name, in the user's part of the registry.
constexpr const char* kPerUserDevmodeKey = "Printers\\DevModePerUser";

// Gives nothing when the key or the value is missing, when the value is not binary, or when it is
// too short to hold even the device name at the start of a devmode.
std::optional<std::string> userDevmode(const std::string& printer) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kPerUserDevmodeKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key, printer.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size >= sizeof(DEVMODEA::dmDeviceName)) {
        std::string b(size, '\0');
        if (RegQueryValueEx(key, printer.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(b.data()),
                            &size) == ERROR_SUCCESS) {
            // The value may have shrunk since its size was asked, so the string is cut to what the
            // second read returned.
            b.resize(size);
            bytes = std::move(b);
        }
    }
    RegCloseKey(key);
    return bytes;
}

// The bytes of a caller's devmode, or nothing when its header cannot be a devmode's.
std::optional<std::string> devmodeBytes(const DEVMODEA* dm) {
    if (!dm || dm->dmSize < offsetof(DEVMODEA, dmFields) + sizeof dm->dmFields) {
        return std::nullopt;
    }
    // The length is the public part plus the driver's private bytes: dmSize 156 and dmDriverExtra
    // 1000 copy 1156 bytes. The caller must have that many readable behind the pointer.
    return std::string(reinterpret_cast<const char*>(dm), size_t(dm->dmSize) + dm->dmDriverExtra);
}

// Stores the bytes for the current user, or deletes the value when there are none. Deleting a
// value that does not exist counts as success, so clearing can be repeated.
bool setUserDevmode(const std::string& printer, const std::optional<std::string>& bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kPerUserDevmodeKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                       nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LONG rc =
        bytes ? RegSetValueEx(key, printer.c_str(), 0, REG_BINARY,
                              reinterpret_cast<const BYTE*>(bytes->data()), DWORD(bytes->size()))
              : RegDeleteValue(key, printer.c_str());
    RegCloseKey(key);
    return rc == ERROR_SUCCESS || (!bytes && rc == ERROR_FILE_NOT_FOUND);
}

PackedRecord<PRINTER_INFO_8A> info8(const PrinterRecord& p) {
    PackedRecord<PRINTER_INFO_8A> r;
    r.blob(offsetof(PRINTER_INFO_8A, pDevMode),
           p.devmode.empty() ? std::nullopt : std::optional<std::string>(p.devmode));
    return r;
}

PackedRecord<PRINTER_INFO_9A> info9(const PrinterRecord& p) {
    PackedRecord<PRINTER_INFO_9A> r;
    // Level 9 shows the user's own devmode alone; when there is none, the printer's does not take
    // its place here.
    r.blob(offsetof(PRINTER_INFO_9A, pDevMode), userDevmode(p.name));
    return r;
}

template <class Make>
BOOL packPrinters(const std::vector<PrinterRecord>& printers, Make make, LPBYTE buffer, DWORD size,
                  LPDWORD needed, LPDWORD returned) {
    // The call inside decltype is not evaluated, it just names the record type, so front() does no
    // harm on an empty list.
    std::vector<decltype(make(printers.front()))> records;
    for (const auto& p : printers) {
        records.push_back(make(p));
    }
    return packRecords(records, buffer, size, needed, returned);
}

BOOL packLevel(const std::vector<PrinterRecord>& printers, DWORD level, LPBYTE buffer, DWORD size,
               LPDWORD needed, LPDWORD returned, bool withJobs) {
    DWORD ignored = 0;
    // GetPrinter has no count to return and passes null; a local variable takes the count, so
    // packRecords gets a real pointer.
    if (!returned) {
        returned = &ignored;
    }
    // With no records to pack, the record type makes no difference, so one type serves the listing
    // levels. An unknown level still goes on to the switch and is refused, even when there are no
    // printers.
    if (printers.empty()) {
        if (level == 1 || level == 2 || level == 4 || level == 5) {
            return packRecords(std::vector<PackedRecord<PRINTER_INFO_4A>>{}, buffer, size, needed,
                               returned);
        }
    }
    switch (level) {
    case 1:
        return packPrinters(printers, info1, buffer, size, needed, returned);
    case 2:
        return packPrinters(
            printers, [&](const PrinterRecord& p) { return info2(p, withJobs); }, buffer, size,
            needed, returned);
    case 4:
        return packPrinters(printers, info4, buffer, size, needed, returned);
    case 5:
        return packPrinters(printers, info5, buffer, size, needed, returned);
    case 7:
        return packPrinters(printers, info7, buffer, size, needed, returned);
    case 8:
        return packPrinters(printers, info8, buffer, size, needed, returned);
    case 9:
        return packPrinters(printers, info9, buffer, size, needed, returned);
    default:
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
}

std::optional<std::string> defaultPrinterName() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    auto device = readString(key, "Device");
    RegCloseKey(key);
    if (!device) {
        return std::nullopt;
    }
    // The value reads "<printer>,winspool,<port>", and a valid printer name holds no comma, so the
    // first comma ends it: "Office,winspool,FILE:" gives "Office". Without a comma the whole value
    // is taken.
    std::string name = device->substr(0, device->find(','));
    // A default that names a printer which can no longer be loaded counts as no default.
    if (name.empty() || !loadPrinter(name)) {
        return std::nullopt;
    }
    return name;
}

DWORD jobCount(const std::string& printer) {
    wire::Message request;
    request.op = DWORD(wire::Op::EnumJobs);
    request.fields = {printer};
    wire::Message answer;
    // Asking for the count must not start a spooler that has no jobs to report: a printer's
    // jobs exist only while the spooler runs.
    SpoolerLink link;
    if (!link.connect(false)) {
        return 0;
    }
    auto value = link.call(request, &answer);
    // The answer carries one field for each job, so their number is the count. A call that fails
    // gives 0, as a spooler that is not running does.
    return value ? DWORD(answer.fields.size()) : 0;
}

} // namespace

HANDLE newHandle(std::unique_ptr<PrinterHandle> handle) {
    auto& t = handles();
    std::lock_guard guard(t.lock);
    // From here the table entry stands for ownership; dropHandle takes the pointer back and frees
    // it.
    PrinterHandle* raw = handle.release();
    t.live.insert(raw);
    return raw;
}

PrinterHandle* lookupHandle(HANDLE printer) {
    auto& t = handles();
    // The lock covers the search, not the later use of the pointer, so a handle must not be closed
    // while another thread is still working with it.
    std::lock_guard guard(t.lock);
    auto* h = static_cast<PrinterHandle*>(printer);
    if (!h || !t.live.count(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return h;
}

bool dropHandle(HANDLE printer) {
    auto& t = handles();
    // Declared outside the locked block, so the handle, with any spooler link it holds, is
    // destroyed after the lock is released.
    std::unique_ptr<PrinterHandle> owned;
    {
        std::lock_guard guard(t.lock);
        auto* h = static_cast<PrinterHandle*>(printer);
        // Erasing is the test as well: when two threads close the same handle, one removes the
        // entry and the other gets the error.
        if (!h || !t.live.erase(h)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        owned.reset(h);
    }
    return true;
}

} // namespace orvia::spool

using namespace orvia::spool;

BOOL OpenPrinter(LPCSTR printerName, HANDLE* printer, PRINTER_DEFAULTSA* defaults) {
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *printer = nullptr;
    if (!printerName) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    auto record = loadPrinter(printerName);
    if (!record) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    auto h = std::make_unique<PrinterHandle>();
    // The name is taken from the record, not from the caller's text, and later calls on the handle
    // load the printer by it.
    h->printer = record->name;
    // Without defaults the handle gets use access, which is not enough to change the publication
    // through SetPrinter level 7.
    h->access = defaults ? defaults->DesiredAccess : PRINTER_ACCESS_USE;
    if (defaults && defaults->pDatatype) {
        h->datatype = defaults->pDatatype;
    }
    // A devmode that ends before dmFormName is ignored, not refused: the open succeeds and the
    // handle keeps an empty devmode, so the printer's own settings apply.
    if (defaults && defaults->pDevMode &&
        defaults->pDevMode->dmSize >= offsetof(DEVMODEA, dmFormName)) {
        const DEVMODEA* dm = defaults->pDevMode;
        h->devmode.assign(reinterpret_cast<const char*>(dm),
                          std::size_t(dm->dmSize) + dm->dmDriverExtra);
    }
    *printer = newHandle(std::move(h));
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    if (h->job) {
        // A document left open is abandoned, never printed half-written.
        AbortPrinter(printer);
    }
    return dropHandle(printer) ? TRUE : FALSE;
}

BOOL EnumPrinters(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                  LPDWORD returned) {
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level == 7 || level == 8 || level == 9) {
        // One printer's publication and devmodes, through GetPrinter only.
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // The default flag goes before the others and yields one printer at most. Flags or a server
    // name that match neither branch leave the list empty without an error here.
    std::vector<PrinterRecord> printers;
    if (flags & PRINTER_ENUM_DEFAULT) {
        if (auto d = defaultPrinterName()) {
            if (auto p = loadPrinter(*d)) {
                printers.push_back(std::move(*p));
            }
        }
    } else if ((flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) &&
               (!name || !*name || strcasecmp(name, "\\\\localhost") == 0)) {
        for (const auto& n : printerNames()) {
            // A printer whose record cannot be loaded, such as one removed since the names were
            // read, is left out.
            if (auto p = loadPrinter(n)) {
                printers.push_back(std::move(*p));
            }
        }
    }
    // Jobs are not counted in a listing, so level 2 reports cJobs as 0 here; GetPrinter gives the
    // real count.
    return packLevel(printers, level, buffer, size, needed, returned, false);
}

BOOL GetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto record = loadPrinter(h->printer);
    if (!record) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    // The job count asks the spooler; a query for the size alone does not need it.
    return packLevel({*record}, level, buffer, size, needed, nullptr,
                     level == 2 && buffer != nullptr && size > 0);
}

BOOL SetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD command) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    auto record = loadPrinter(h->printer);
    if (!record) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    // Level 0 carries a command instead of a structure. Pause and resume change the status in the
    // copy and leave the switch to be saved below; the other cases return from within it.
    if (level == 0) {
        switch (command) {
        case PRINTER_CONTROL_PAUSE:
            record->status |= PRINTER_STATUS_PAUSED;
            break;
        case PRINTER_CONTROL_RESUME:
            record->status &= ~PRINTER_STATUS_PAUSED;
            break;
        case PRINTER_CONTROL_SET_STATUS: {
            // The status word is what `buffer` points to (a DWORD), as a language monitor
            // passes it; the pause bit stays the queue's own.
            if (!buffer) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            DWORD status = 0;
            std::memcpy(&status, buffer, sizeof status);
            // The pause bit comes from the record and the rest from the caller. With the pause bit
            // at 0x1, a stored 0x1 and a new 0x10 give 0x11, while a stored 0 and a new 0x1 give
            // 0.
            record->status =
                (record->status & PRINTER_STATUS_PAUSED) | (status & ~PRINTER_STATUS_PAUSED);
            return setPrinterStatus(record->name, record->status) ? TRUE : FALSE;
        }
        case PRINTER_CONTROL_PURGE: {
            wire::Message request;
            request.op = DWORD(wire::Op::SetJob);
            request.fields = {record->name};
            request.arg = JOB_CONTROL_DELETE;
            request.job = 0; // every job of the printer
            SpoolerLink link;
            // A spooler that is not running has no jobs to delete, so a failed connect is a
            // success; once connected, the call decides.
            return !link.connect(false) || link.call(request) ? TRUE : FALSE;
        }
        default:
            SetLastError(ERROR_INVALID_PRINTER_COMMAND);
            return FALSE;
        }
        // The status is stored before the spooler is told, so the resumed state is already in the
        // registry when the message arrives.
        if (!setPrinterStatus(record->name, record->status)) {
            return FALSE;
        }
        // A resumed printer may have jobs waiting: tell the spooler when it runs.
        wire::Message request;
        request.op = DWORD(wire::Op::SetJob);
        request.fields = {record->name};
        request.arg = 0;
        SpoolerLink link;
        // The result of the call is ignored: the printer is resumed in its record whether or not a
        // spooler hears of it.
        if (command == PRINTER_CONTROL_RESUME && link.connect(false)) {
            link.call(request);
        }
        return TRUE;
    }
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level == 2) {
        const auto* i = reinterpret_cast<const PRINTER_INFO_2A*>(buffer);
        // A null pointer keeps the stored text, while an empty string clears it.
        auto str = [](LPSTR s, const std::string& keep) { return s ? std::string(s) : keep; };
        if (i->pPrinterName && strcasecmp(i->pPrinterName, record->name.c_str()) != 0) {
            SetLastError(ERROR_INVALID_PRINTER_NAME); // renaming is not offered
            return FALSE;
        }
        std::string port = str(i->pPortName, record->port);
        std::string driver = str(i->pDriverName, record->driver);
        // Port and driver are checked after merging, so a call that leaves both null still fails
        // when the stored port or driver no longer exists.
        if (!portMonitorOf(port)) {
            SetLastError(ERROR_UNKNOWN_PORT);
            return FALSE;
        }
        if (!loadDriver(driver)) {
            SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
            return FALSE;
        }
        record->port = port;
        record->driver = driver;
        record->shareName = str(i->pShareName, record->shareName);
        record->comment = str(i->pComment, record->comment);
        record->location = str(i->pLocation, record->location);
        record->sepFile = str(i->pSepFile, record->sepFile);
        record->parameters = str(i->pParameters, record->parameters);
        record->attributes = settableAttributes(i->Attributes, record->attributes);
        // Priority 0 keeps the current one. The default priority and the two times are taken as
        // given, so a zero there overwrites.
        record->priority = i->Priority ? i->Priority : record->priority;
        record->defaultPriority = i->DefaultPriority;
        record->startTime = i->StartTime;
        record->untilTime = i->UntilTime;
        if (i->pDevMode) {
            size_t n = size_t(i->pDevMode->dmSize) + i->pDevMode->dmDriverExtra;
            record->devmode.assign(reinterpret_cast<const char*>(i->pDevMode), n);
        }
        // The command is checked after the copy has been edited but before it is saved, so a
        // refused one changes nothing in the registry.
        if (command != 0 && command != PRINTER_CONTROL_PAUSE && command != PRINTER_CONTROL_RESUME) {
            SetLastError(ERROR_INVALID_PRINTER_COMMAND);
            return FALSE;
        }
        return savePrinter(*record) ? TRUE : FALSE;
    }
    if (level == 4) {
        const auto* i = reinterpret_cast<const PRINTER_INFO_4A*>(buffer);
        // This level is the way to rename: level 2 turns a different name down.
        if (!i->pPrinterName || !validPrinterName(i->pPrinterName)) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        std::string to = i->pPrinterName;
        record->attributes = settableAttributes(i->Attributes, record->attributes);
        if (strcasecmp(to.c_str(), record->name.c_str()) == 0) {
            record->name = to; // the same key: only the name's spelling changes
            return savePrinter(*record) ? TRUE : FALSE;
        }
        // Has to follow the branch for an unchanged name, since there the lookup would find the
        // printer itself and refuse.
        if (loadPrinter(to)) {
            SetLastError(DWORD(ERROR_PRINTER_ALREADY_EXISTS));
            return FALSE;
        }
        // A queued job names its printer: it would be left behind.
        if (jobCount(record->name) > 0) {
            SetLastError(DWORD(ERROR_PRINTER_HAS_JOBS_QUEUED));
            return FALSE;
        }
        std::string from = record->name;
        // Read before the rename: defaultPrinterName gives nothing for a printer it cannot load,
        // so afterwards the old name would no longer show that this was the default.
        auto current = defaultPrinterName();
        bool wasDefault = current && strcasecmp(current->c_str(), from.c_str()) == 0;
        // The new attributes are saved under the old name first, and then the whole key moves with
        // them.
        if (!savePrinter(*record) || !renamePrinterRecord(from, to)) {
            return FALSE;
        }
        // These devmodes are stored by printer name, so the current user's has to move too; it is
        // written under the new name before the old value is cleared.
        if (auto mine = userDevmode(from)) {
            setUserDevmode(to, mine);
            setUserDevmode(from, std::nullopt);
        }
        // SetDefaultPrinter loads the printer it is given, so it can run only once the record has
        // its new name.
        if (wasDefault) {
            SetDefaultPrinter(to.c_str());
        }
        // Later calls load the record by the handle's name, so this handle has to follow the
        // rename.
        h->printer = to;
        return TRUE;
    }
    if (level == 5) {
        const auto* i = reinterpret_cast<const PRINTER_INFO_5A*>(buffer);
        // A null port keeps the stored one, and then no check of the port is made.
        if (i->pPortName) {
            if (!portMonitorOf(i->pPortName)) {
                SetLastError(ERROR_UNKNOWN_PORT);
                return FALSE;
            }
            record->port = i->pPortName;
        }
        record->attributes = settableAttributes(i->Attributes, record->attributes);
        return savePrinter(*record) ? TRUE : FALSE;
    }
    if (level == 7) {
        if (!(h->access & PRINTER_ACCESS_ADMINISTER)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        const auto* i = reinterpret_cast<const PRINTER_INFO_7A*>(buffer);
        // A command other than 0 is refused before applyPublication runs, so the loaded record is
        // not touched by it.
        if (command != 0 || !applyPublication(*record, i->dwAction)) {
            SetLastError(command != 0 ? ERROR_INVALID_PRINTER_COMMAND : ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return savePrinter(*record) ? TRUE : FALSE;
    }
    if (level == 8 || level == 9) {
        // Levels 8 and 9 share one layout, a single devmode pointer, so one type reads both.
        const auto* dm = reinterpret_cast<const PRINTER_INFO_8A*>(buffer)->pDevMode;
        auto bytes = devmodeBytes(dm);
        // Tells a malformed devmode from none at all. Null is a valid request at level 9, where it
        // clears the user's value, and is refused further down at level 8.
        if (dm && !bytes) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (level == 9) {
            // No devmode takes the user's own away: the printer's is used again.
            return setUserDevmode(record->name, bytes) ? TRUE : FALSE;
        }
        if (!bytes) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        record->devmode = std::move(*bytes);
        return savePrinter(*record) ? TRUE : FALSE;
    }
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
}

HANDLE AddPrinter(LPSTR serverName, DWORD level, LPBYTE buffer) {
    if (serverName && *serverName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    const auto* i = reinterpret_cast<const PRINTER_INFO_2A*>(buffer);
    if (!i || !i->pPrinterName || !i->pPortName || !i->pDriverName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!validPrinterName(i->pPrinterName)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    // Name, port and driver are all checked before anything is written, so a refused call leaves
    // no partial printer behind.
    if (loadPrinter(i->pPrinterName)) {
        SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
        return nullptr;
    }
    if (!portMonitorOf(i->pPortName)) {
        SetLastError(ERROR_UNKNOWN_PORT);
        return nullptr;
    }
    if (!loadDriver(i->pDriverName)) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    // RAW is accepted in any case, and the record keeps its own "RAW" rather than the caller's
    // spelling.
    if (i->pDatatype && strcasecmp(i->pDatatype, "RAW") != 0) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return nullptr;
    }
    PrinterRecord p;
    p.name = i->pPrinterName;
    p.port = i->pPortName;
    p.driver = i->pDriverName;
    p.shareName = i->pShareName ? i->pShareName : "";
    p.comment = i->pComment ? i->pComment : "";
    p.location = i->pLocation ? i->pLocation : "";
    p.sepFile = i->pSepFile ? i->pSepFile : "";
    p.parameters = i->pParameters ? i->pParameters : "";
    // Null or empty leaves the record's "winprint" in place.
    if (i->pPrintProcessor && *i->pPrintProcessor) {
        if (!validModelName(i->pPrintProcessor)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        p.printProcessor = i->pPrintProcessor;
    }
    p.attributes = settableAttributes(i->Attributes, 0); // not published until asked
    // Priority 0 means none was given and becomes 1, the record's own default.
    p.priority = i->Priority ? i->Priority : 1;
    p.defaultPriority = i->DefaultPriority;
    if (i->pDevMode) {
        size_t n = size_t(i->pDevMode->dmSize) + i->pDevMode->dmDriverExtra;
        p.devmode.assign(reinterpret_cast<const char*>(i->pDevMode), n);
    }
    if (!savePrinter(p)) {
        return nullptr;
    }
    HANDLE h = nullptr;
    // The handle is opened with full access, so the caller can go on to administer the new
    // printer; it has to be closed with ClosePrinter.
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinter(p.name.c_str(), &h, &defaults);
    // The driver sets up what it keeps for a new printer.
    sendPrinterEvent(p.name, PRINTER_EVENT_INITIALIZE, 0);
    return h;
}

BOOL DeletePrinter(HANDLE printer) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    // The driver lets go of what it keeps for the printer while the printer is still there.
    sendPrinterEvent(h->printer, PRINTER_EVENT_DELETE, 0);
    // Its jobs go first, so no spool file outlives the printer.
    wire::Message request;
    request.op = DWORD(wire::Op::SetJob);
    request.fields = {h->printer};
    request.arg = JOB_CONTROL_DELETE;
    SpoolerLink link;
    // Without a running spooler there are no jobs to delete, so none is started for this.
    if (link.connect(false)) {
        link.call(request);
    }
    // Done while the record still exists: once it is gone, defaultPrinterName would give nothing
    // and the stale Device value would stay. The value is deleted, and no other printer becomes
    // the default.
    if (auto d = defaultPrinterName(); d && strcasecmp(d->c_str(), h->printer.c_str()) == 0) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_ALL_ACCESS, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValue(key, "Device");
            RegCloseKey(key);
        }
    }
    setUserDevmode(h->printer, std::nullopt);
    // The record goes last because the steps above still need it. The handle stays in the table,
    // so the caller still has to close it.
    return removePrinter(h->printer) ? TRUE : FALSE;
}

BOOL GetDefaultPrinter(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto name = defaultPrinterName();
    if (!name) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The terminating zero is counted: "Office" needs 7.
    DWORD need = DWORD(name->size() + 1);
    // A null buffer is a size query and is answered like a short one: size receives the length
    // needed and the call fails with ERROR_INSUFFICIENT_BUFFER.
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name->c_str(), need);
    *size = need;
    return TRUE;
}

BOOL SetDefaultPrinter(LPCSTR printerName) {
    if (!printerName || !*printerName) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    auto record = loadPrinter(printerName);
    if (!record) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kWindowsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) != ERROR_SUCCESS) {
        return FALSE;
    }
    // This is the form defaultPrinterName takes apart: printer "Office" on port "FILE:" is stored
    // as "Office,winspool,FILE:".
    std::string device = record->name + ",winspool," + record->port;
    LONG rc = RegSetValueEx(key, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(device.data()),
                            DWORD(device.size()));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? TRUE : FALSE;
}
