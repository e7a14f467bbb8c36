#pragma once
// Path and file helpers. Paths inside the program use "/"; paths read from files may carry "\" and are
// accepted with either separator. Folder paths end with "/".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Every "\" becomes "/".
std::string NormalizeSeparators(std::string_view path);

// The text after the last "." of the file name (empty when there is none); a dot in a folder name
// does not count.
std::string FileExtension(std::string_view name);
// The file name without its folder and without its last extension.
std::string FileNameNoExt(std::string_view path);
// Appends "." + extension unless the name already ends with it (compared ASCII case-insensitively).
// The extension may be given with or without its leading dot.
std::string EnsureExtension(std::string_view name, std::string_view extension);

// The folder part of a path, ending with "/"; empty when the path has no "/".
std::string FolderOfPath(std::string_view path);
// Adds a trailing "/" unless one is there; empty stays empty.
std::string WithSeparator(std::string_view folder);
// Removes every trailing "/" and "\", but the root "/" stays "/".
std::string WithoutSeparator(std::string_view folder);

// `path` expanded against `baseFolder` (the current folder when empty), "." and ".." resolved.
std::string MakeAbsolute(std::string_view baseFolder, std::string_view path);
// `path` expressed relative to `baseFolder`; a relative path, or one that shares no root with the
// base, comes back normalised but otherwise unchanged.
std::string MakeRelative(std::string_view baseFolder, std::string_view path);

// Not empty, not "." or "..", no control byte (0..31) and none of " * / : < > ? \ |.
bool IsValidFileName(std::string_view name);
// Each rejected byte becomes "_"; an empty name, "." and ".." become "_".
std::string MakeValidFileName(std::string_view name);

// Copies an existing file to its backup name ("Robots.qpk" -> "Robots.~qpk", "Notes" -> "Notes~"),
// replacing an older backup. True when done or when there is no file to back up.
bool BackupFile(const std::string& path);
std::string BackupFileName(std::string_view path);

// Modification time in nanoseconds since the epoch, or -1 when the file does not exist. Exact, so two
// reads of an untouched file compare equal.
int64_t FileTime(const std::string& path);
// True when the folder has no entries (also when it does not exist).
bool IsFolderEmpty(const std::string& folder);
// Deletes the files (not the subfolders) of a folder, stopping at the first failure. Returns success.
bool DeleteFilesIn(const std::string& folder);

// The program's arguments without the program name, trimmed, empty ones dropped.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

} // namespace qv
