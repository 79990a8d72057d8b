// File-name helpers over UTF-16 paths. Both "/" and "\" separate folders
// when a path is split; "/" is the separator these helpers put in. There is
// no drive logic: "D:" is simply part of the folder.
//
// A path splits into folder (with its trailing separator), title and
// extension (from the last dot of the name, dot included): "a/b.tar.gz" is
// "a/" + "b.tar" + ".gz". A name that starts with its only dot is all
// extension, as in the Windows splitter: ".hidden" has an empty title.
#ifndef KORVEL_GEOMETRY_COMMON_PATHHELPERS_H
#define KORVEL_GEOMETRY_COMMON_PATHHELPERS_H

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// True when something exists at the path.
bool FileExists(std::u16string_view path);

// The folder, with its trailing separator; empty for a bare name.
std::u16string GetFileDirectory(std::u16string_view path);

// Folder + title + the new extension exactly as given: the caller supplies
// the dot (".dbf"), "dbf" would be glued to the title.
std::u16string ChangeFileExtension(std::u16string_view path, std::u16string_view extension);

// The name without folder and extension.
std::u16string GetFileTitle(std::u16string_view path);

// The extension with its dot; empty when the name has no dot.
std::u16string GetFileExtension(std::u16string_view path);

// Joins optional parts: the folder followed by "/" unless it already ends
// in a separator (a given but empty folder yields "/", the root, so callers
// that may hold an empty folder must refuse it first); the name, with one
// leading separator dropped when a folder was given; and, when an extension is given, a dot unless
// the extension is empty or starts with one, then the extension.
std::u16string MakeFilePath(std::optional<std::u16string_view> directory, std::optional<std::u16string_view> name,
                            std::optional<std::u16string_view> extension = std::nullopt);

// The folder of the module that holds the given address (a function or
// object of that module); empty when it cannot be found.
std::u16string GetModuleDirectory(const void* addressInModule);

// The system's text for an errno value; empty when the system has none.
std::u16string FormatSystemError(int code);

}  // namespace korvel

#endif
