// Work copies in the work folder, their pending edits and the write-back to the home files.
#include "VIEWER/Viewer/work_copies.h"

#include "VIEWER/Viewer/file_replace.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/system.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace orvia::viewer {
namespace {

// One counter for the whole process: work copy numbers are never reused within a run.
std::atomic<int> g_pageFileCounter{0};

bool LastWriteTime(const char* path, FILETIME& time) {
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BOOL ok = GetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok != FALSE;
}

void SetLastWriteTime(const char* path, const FILETIME& time) {
    HANDLE file = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

unsigned long long Ticks(const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

std::string Extension(const char* displayName) {
    const char* dot = std::strrchr(displayName, '.');
    return dot == nullptr || dot == displayName ? std::string() : std::string(dot);
}

// A display name that would leave the home file's folder is not a file name.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

} // namespace

DWORD SaveFailureCode(DWORD systemError) {
    return systemError == DWORD(ERROR_ACCESS_DENIED) ? 1001 : 1013;
}

std::string FormatTempEntryName(const std::string& pattern, int n) {
    // The pattern comes from a language module: accept one %d (or %i, %u, with flags and width
    // digits) and no other conversion; "%%" is a plain percent sign.
    int conversions = 0;
    bool valid = true;
    for (std::size_t i = 0; i < pattern.size() && valid; ++i) {
        if (pattern[i] != '%')
            continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < pattern.size() && std::strchr("0123456789-+ #", pattern[j]) != nullptr)
            ++j;
        valid = j < pattern.size() && std::strchr("diu", pattern[j]) != nullptr;
        ++conversions;
        i = j;
    }
    char name[MAX_PATH];
    if (!valid || conversions != 1 ||
        std::snprintf(name, sizeof name, pattern.c_str(), n) >= int(sizeof name))
        std::snprintf(name, sizeof name, "Viewer%04d.tif", n);
    return IsPlainName(name) ? std::string(name)
                             : std::string("Viewer") + std::to_string(n) + ".tif";
}

int WorkCopies::MakeWorkCopy(int position, UINT command) {
    if (!m_bWorkCopies)
        return 1;
    PAGEENTRY& e = m_doc.entry(position);
    bool fresh = e.szHomePath[0] == '\0' || command == kIdFileOpen || command == kIdFileSaveAs;
    std::string destination;
    if (fresh) {
        e.szHomePath[0] = '\0';
        // Numbers are taken until one is free: a file left in the folder is never overwritten.
        for (int tries = 0; tries < 100000; ++tries) {
            char name[32];
            std::snprintf(name, sizeof name, "/pfv%05d", ++g_pageFileCounter);
            destination = m_workFolder + name + Extension(e.szName);
            if (CopyFile(e.szPath, destination.c_str(), TRUE))
                break;
            if (!FileExists(destination))
                return 0;
            destination.clear();
        }
        if (destination.empty())
            return 0;
    } else {
        // Saving: the home file is replaced whole or not at all.
        destination = e.szHomePath;
        if (!ReplaceFileContent(e.szPath, destination))
            return 0;
    }
    DWORD attributes = GetFileAttributes(destination.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributes(destination.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    FILETIME time;
    if (LastWriteTime(e.szPath, time))
        SetLastWriteTime(destination.c_str(), time);
    if (fresh) {
        SetField(e.szHomePath, e.szPath);
        SetField(e.szPath, destination);
    } else {
        SetField(e.szHomePath, destination);
    }
    return 1;
}

void WorkCopies::ApplyPendingEdits(int current) {
    int index = m_doc.m_nCurEntry;
    if (current != 1 || index < 0)
        return;
    PAGEENTRY& e = m_doc.entry(index);
    if (!(e.dwFlags & (kEntryRotated | kEntryInverted)))
        return;
    int pages = e.nPages < kMaxPages ? e.nPages : kMaxPages;
    for (int i = 1; i <= pages; ++i) {
        std::uint8_t& r = e.abRotate[i - 1];
        std::uint8_t& v = e.abInvert[i - 1];
        if (r != 0 && v == 1) {
            m_doc.RotateInvertPage(e.szPath, i, r);
            r = 0;
            v = 0;
        } else if (r != 0) {
            m_doc.RotatePage(e.szPath, i, r);
            r = 0;
        } else if (v == 1) {
            m_doc.InvertPage(e.szPath, i);
            v = 0;
        }
    }
    e.dwFlags &= ~(kEntryRotated | kEntryInverted);
}

bool WorkCopies::IsChanged(const PAGEENTRY& e) const {
    FILETIME home;
    FILETIME work;
    return e.szHomePath[0] != '\0' && LastWriteTime(e.szHomePath, home) &&
           LastWriteTime(e.szPath, work) && Ticks(work) > Ticks(home);
}

WorkCopies::Offer WorkCopies::Ask(const PAGEENTRY& e) {
    if (m_nHandOverCommand == 1)
        return Offer::No;
    if (m_nHandOverCommand == 2)
        return m_host.ReportMessage(1, 2017) == kAnswerYes ? Offer::Cancel : Offer::No;
    std::string format = m_host.LoadText(22008);
    std::string text = format;
    std::size_t at = format.find("%s");
    if (at != std::string::npos)
        text = format.substr(0, at) + e.szName + format.substr(at + 2);
    switch (m_host.ShowMessage(text, kBoxYesNoCancelQuestion)) {
    case kAnswerYes:
        return Offer::Yes;
    case kAnswerNo:
        return Offer::No;
    default:
        return Offer::Cancel;
    }
}

bool WorkCopies::Save(int position) {
    if (position < 0 || position >= m_doc.m_nEntryCount)
        return false;
    PAGEENTRY& e = m_doc.entry(position);
    const int current = m_doc.m_nCurEntry;
    m_doc.m_nCurEntry = position;
    ApplyPendingEdits(1);
    m_doc.m_nCurEntry = current;
    // With work copies off (the save after a rotation or inversion) only the work copy is
    // written: the user's file and the entry's state stay as they were.
    if (!m_bWorkCopies)
        return true;
    if (e.szHomePath[0] == '\0') {
        m_host.ReportMessage(9, 2014);
        return false;
    }
    if (MakeWorkCopy(position, kIdFileSave) != 1) {
        // The work copy stays: it holds the edits the user's file did not take.
        m_host.ReportMessage(4, SaveFailureCode(GetLastError()));
        return false;
    }
    e.dwFlags &= ~(kEntryUnsavedMask | kEntryAskName);
    return true;
}

bool WorkCopies::WriteBack(int position) {
    PAGEENTRY& e = m_doc.entry(position);
    if (e.dwFlags & kEntryUnsavedMask) {
        // Save acts on the current entry: make it this one.
        m_doc.m_nCurEntry = position;
        m_doc.m_nScopeAnswer = 1;
        if (!m_host.SaveEntry(position))
            return false;
    }
    std::string name = IsPlainName(e.szName) ? std::string(e.szName) : NameOf(e.szHomePath);
    std::string target = FolderOf(e.szHomePath) + "/" + name;
    // A renamed entry never takes over a file of its new name unless the user says so; without
    // that it goes back under its old name.
    if (target != e.szHomePath && FileExists(target) &&
        m_host.ShowMessage(target + m_host.LoadText(22003), kBoxYesNoQuestion) != kAnswerYes)
        target = e.szHomePath;
    // The work copy takes its place beside the home file by a rename over the target; the old
    // home file goes only once the new one is there.
    // A file under the new name is still the user's file: it keeps the home file's access.
    if (!ReplaceFileContent(e.szPath, target, e.szHomePath)) {
        m_host.ReportMessage(4, SaveFailureCode(GetLastError()));
        return false;
    }
    if (target != e.szHomePath)
        DeleteFile(e.szHomePath);
    DeleteFile(e.szPath);
    SetField(e.szHomePath, target);
    return true;
}

int WorkCopies::WriteBackAll() {
    for (int i = 0; i < m_doc.m_nEntryCount; ++i) {
        if (!IsChanged(m_doc.entry(i)) || m_nHandOverCommand == 1)
            continue;
        switch (Ask(m_doc.entry(i))) {
        case Offer::Cancel:
            return kAnswerCancel;
        case Offer::Yes:
            // A write-back that did not happen keeps the Viewer open with the work copy.
            if (!WriteBack(i))
                return kAnswerCancel;
            break;
        default:
            break;
        }
    }
    return kAnswerYes;
}

int WorkCopies::WriteBackEntry(LPCSTR workPath) {
    for (int i = 0; i < m_doc.m_nEntryCount; ++i) {
        if (std::strcmp(m_doc.entry(i).szPath, workPath) != 0)
            continue;
        if (!IsChanged(m_doc.entry(i)))
            return kNothingToWriteBack;
        switch (Ask(m_doc.entry(i))) {
        case Offer::Yes:
            return WriteBack(i) ? kAnswerYes : kAnswerCancel;
        case Offer::Cancel:
            return kAnswerCancel;
        default:
            return kAnswerNo;
        }
    }
    return kNothingToWriteBack;
}

int WorkCopies::MakeTempEntryName(char* buffer, const std::string& extension) {
    char folder[MAX_PATH];
    DWORD n = GetTempPath(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH)
        return -1;
    std::string pattern = m_host.LoadText(3031);
    // The name is taken by creating the file exclusively, so two Viewers never get one name.
    for (int k = m_nTempNameCounter;; ++k) {
        std::string base = FormatTempEntryName(pattern, k);
        if (!extension.empty())
            base = base.substr(0, base.rfind('.')) + extension;
        std::string name = std::string(folder, n) + base;
        HANDLE file = CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            m_nTempNameCounter = k;
            std::snprintf(buffer, MAX_PATH, "%s", name.c_str());
            return 0;
        }
        if (!FileExists(name) || k - m_nTempNameCounter > 100000)
            return -1;
    }
}

void WorkCopies::DeleteWorkCopies() {
    WIN32_FIND_DATA found;
    std::string pattern = m_workFolder + "/pfv*.*";
    HANDLE find = FindFirstFile(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = found.cFileName;
        if (name[0] != '.' && name.size() == 12)
            DeleteFile((m_workFolder + "/" + name).c_str());
    } while (FindNextFile(find, &found));
    FindClose(find);
}

} // namespace orvia::viewer
