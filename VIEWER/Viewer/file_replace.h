// Replacing a file without ever leaving it half-written or missing: the new content is written
// to a fresh file beside the target and renamed over it.
#pragma once

#include <string>

namespace orvia::viewer {

// Copies source over target through a file in the target's folder; the target keeps its old
// content when anything fails. A read-only target is never replaced (ERROR_ACCESS_DENIED). The
// new file takes the permissions, owner and group of `accessOf` (the target itself when empty)
// when that file exists. False on failure.
bool ReplaceFileContent(const std::string& source, const std::string& target,
                        const std::string& accessOf = {});

// Whether a file exists (not a folder).
bool FileExists(const std::string& path);

// Folder part of a path (without the separator), and the name after it.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Copies at most size - 1 characters and the NUL into a fixed field.
template <std::size_t N> void SetField(char (&field)[N], const std::string& text) {
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = '\0';
}

} // namespace orvia::viewer
