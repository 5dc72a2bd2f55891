// Win32: registry keys in the 64-bit view, values read and written raw.
#include "platform/registry.h"

#include "platform/win32/wide.h"

namespace molvex::platform {

using win32_backend::wide;

namespace {

// Any root other than local_machine maps to HKEY_CURRENT_USER.
HKEY root_key(RegistryRoot root) { return root == RegistryRoot::local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

}  // namespace

// Holds the key handle opened by open or create; key() lends the raw handle to the registry calls
// below.
class RegistryKey::Impl {
public:
    explicit Impl(HKEY key) : key_(key) {}

    HKEY key() const { return key_.get(); }

private:
    win32_backend::Key key_;
};

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

// Opens read-only in the 64-bit view; a missing subkey comes back as the registry's own status,
// such as ERROR_FILE_NOT_FOUND.
Result<RegistryKey> RegistryKey::open(RegistryRoot root, std::string_view subkey) {
    HKEY key = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(root_key(root), wide(subkey).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key);
    if (status != ERROR_SUCCESS) return fail(static_cast<std::uint32_t>(status));
    return RegistryKey(std::make_unique<Impl>(key));
}

// Opens the subkey if it exists or makes it, kept on disk, with read and write access in the
// 64-bit view.
Result<RegistryKey> RegistryKey::create(RegistryRoot root, std::string_view subkey) {
    HKEY key = nullptr;
    const LSTATUS status = ::RegCreateKeyExW(root_key(root), wide(subkey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return fail(static_cast<std::uint32_t>(status));
    return RegistryKey(std::make_unique<Impl>(key));
}

Result<RegistryValue> RegistryKey::read_value(std::string_view name) const {
    // A RegistryKey that has been moved from has no Impl and fails with ERROR_INVALID_HANDLE.
    if (!impl_) return fail(ERROR_INVALID_HANDLE);
    const std::wstring value_name = wide(name);
    RegistryValue value;
    // On ERROR_MORE_DATA the call stores the needed size in size, so the loop grows the buffer to
    // it: a 600-byte value fails at 256, then succeeds at 600.
    DWORD size = 256;
    for (;;) {
        value.data.resize(size);
        DWORD type = 0;
        const LSTATUS status = ::RegQueryValueExW(impl_->key(), value_name.c_str(), nullptr, &type,
                                                  reinterpret_cast<BYTE*>(value.data.data()), &size);
        // A value that grew between the calls asks again with its new size.
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return fail(static_cast<std::uint32_t>(status));
        value.type = type;
        // Trims the buffer to the bytes actually returned, which can be fewer than it held.
        value.data.resize(size);
        return value;
    }
}

// Stores the bytes and type as given, with no conversion; the length comes from data.size().
Status RegistryKey::write_value(std::string_view name, const RegistryValue& value) {
    if (!impl_) return fail(ERROR_INVALID_HANDLE);
    const LSTATUS status =
        ::RegSetValueExW(impl_->key(), wide(name).c_str(), 0, value.type,
                         reinterpret_cast<const BYTE*>(value.data.data()), static_cast<DWORD>(value.data.size()));
    if (status != ERROR_SUCCESS) return fail(static_cast<std::uint32_t>(status));
    return {};
}

// Removes the subkey together with every key and value beneath it.
Status delete_registry_tree(RegistryRoot root, std::string_view subkey) {
    // A 64-bit process sees the 64-bit view of the registry, which is the one meant here.
    const LSTATUS status = ::RegDeleteTreeW(root_key(root), wide(subkey).c_str());
    if (status != ERROR_SUCCESS) return fail(static_cast<std::uint32_t>(status));
    return {};
}

}  // namespace molvex::platform
