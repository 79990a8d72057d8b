// Loading shared objects at run time, and finding the file a piece of
// loaded code came from.
#ifndef KORVEL_PLATFORM_KERNEL_DYNAMICMODULE_H
#define KORVEL_PLATFORM_KERNEL_DYNAMICMODULE_H

#include <string>
#include <string_view>

namespace korvel::kernel {

// Owns one reference to a loaded shared object; the destructor drops it.
class DynamicModule {
public:
    DynamicModule() = default;
    // Loads with RTLD_NOW | RTLD_LOCAL, so missing symbols fail here rather
    // than at the first call, and the module's symbols stay private to it.
    explicit DynamicModule(std::u16string_view path);
    ~DynamicModule();
    DynamicModule(DynamicModule&& other) noexcept;
    DynamicModule& operator=(DynamicModule&& other) noexcept;
    DynamicModule(const DynamicModule&) = delete;
    DynamicModule& operator=(const DynamicModule&) = delete;

    bool IsLoaded() const { return handle_ != nullptr; }
    // The loader's message after a failed load or look-up.
    const std::string& Error() const { return error_; }

    // The address of an exported symbol, or null.
    void* Symbol(const char* name);
    template <typename Function>
    Function SymbolAs(const char* name) {
        return reinterpret_cast<Function>(Symbol(name));
    }

    void Unload();

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The full path of the module (shared object or executable) holding the
// given code or data address; empty when the address lies in none.
std::u16string ModuleFileName(const void* address);

}  // namespace korvel::kernel

#endif
