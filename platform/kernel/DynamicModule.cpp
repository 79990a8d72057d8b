/*
 * Keeps one dlopen handle, null whenever nothing is loaded, and closes it once however the object
 * is moved or destroyed. A failed load or look-up shows as a null handle or address, with the
 * reason in error_. ModuleFileName stands apart and goes the other way, from an address to its
 * file.
 */
#include "platform/kernel/DynamicModule.h"

#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <utility>

namespace korvel::kernel {

DynamicModule::DynamicModule(std::u16string_view path) {
    if (path.empty()) {
        error_ = "empty module path";
        return;
    }
    handle_ = dlopen(OsPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* message = dlerror();
        error_ = message ? message : "cannot load module";
    }
}

DynamicModule::~DynamicModule() {
    Unload();
}

DynamicModule::DynamicModule(DynamicModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicModule& DynamicModule::operator=(DynamicModule&& other) noexcept {
    if (this != &other) {
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

void* DynamicModule::Symbol(const char* name) {
    if (!handle_ || !name) return nullptr;
    // Drops any message left by an earlier loader call, so the dlerror below can only speak of
    // this look-up. A symbol whose value is null also counts as not found.
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* message = dlerror();
        error_ = message ? message : "symbol not found";
    }
    return address;
}

// Clearing the handle lets the destructor run after an explicit call without closing twice.
void DynamicModule::Unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

std::u16string ModuleFileName(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
    // The loader reports the name it was given, which may be relative.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(info.dli_fname, nullptr), &std::free);
    // realpath fails if the file is gone by now; the loader's own name then has to do.
    return FromUtf8(resolved ? resolved.get() : info.dli_fname);
}

}  // namespace korvel::kernel
