/*
 * Cuts UTF-16 paths into folder, title and extension and joins such parts again, working on the
 * text alone. The helpers that read or replace a part go through one splitter, so they agree on
 * where the name begins and which dot counts. What the splitter finds is copied into a new string
 * before it is returned. Existence checks, module lookup and system error texts are handed to the
 * kernel layer.
 */
#include "geometry/common/PathHelpers.h"

#include "platform/kernel/DynamicModule.h"
#include "platform/kernel/FileSystem.h"
#include "platform/kernel/SystemError.h"

namespace korvel {

namespace {

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// The parts are views into the path given to Split, valid only while its characters live. Put end
// to end they give that path back unchanged.
struct SplitPath {
    std::u16string_view directory;
    std::u16string_view title;
    std::u16string_view extension;
};

SplitPath Split(std::u16string_view path) {
    SplitPath parts;
    size_t nameStart = path.size();
    while (nameStart > 0 && !IsSeparator(path[nameStart - 1])) --nameStart;
    parts.directory = path.substr(0, nameStart);
    const std::u16string_view name = path.substr(nameStart);
    // The dot is sought in the name alone, so "a.b/c" has no extension although its folder holds a
    // dot.
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) {
        parts.title = name;
    } else {
        parts.title = name.substr(0, dot);
        parts.extension = name.substr(dot);
    }
    return parts;
}

}  // namespace

bool FileExists(std::u16string_view path) {
    return kernel::PathExists(path);
}

std::u16string GetFileDirectory(std::u16string_view path) {
    return std::u16string(Split(path).directory);
}

std::u16string ChangeFileExtension(std::u16string_view path, std::u16string_view extension) {
    const SplitPath parts = Split(path);
    std::u16string result;
    result.reserve(parts.directory.size() + parts.title.size() + extension.size());
    result.append(parts.directory).append(parts.title).append(extension);
    return result;
}

std::u16string GetFileTitle(std::u16string_view path) {
    return std::u16string(Split(path).title);
}

std::u16string GetFileExtension(std::u16string_view path) {
    return std::u16string(Split(path).extension);
}

std::u16string MakeFilePath(std::optional<std::u16string_view> directory, std::optional<std::u16string_view> name,
                            std::optional<std::u16string_view> extension) {
    std::u16string result;
    if (directory) {
        result.append(*directory);
        // The empty test must come first: back() may not be called on an empty string.
        if (result.empty() || !IsSeparator(result.back())) result += u'/';
    }
    if (name) {
        std::u16string_view n = *name;
        // Only a join drops the name's leading separator: without a folder
        // "/etc/x" is an absolute path here and must stay one.
        if (directory && !n.empty() && IsSeparator(n.front())) n.remove_prefix(1);
        result.append(n);
    }
    if (extension) {
        if (!extension->empty() && extension->front() != u'.') result += u'.';
        result.append(*extension);
    }
    return result;
}

std::u16string GetModuleDirectory(const void* addressInModule) {
    const std::u16string file = kernel::ModuleFileName(addressInModule);
    return file.empty() ? std::u16string() : GetFileDirectory(file);
}

std::u16string FormatSystemError(int code) {
    return kernel::SystemErrorText(code);
}

}  // namespace korvel
