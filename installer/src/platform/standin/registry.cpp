// Stand-in machine: the registry as one host folder per key and one values file per key
// (format in README.md beside this file).
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/hex.h"
#include "platform/standin/internal.h"
#include "platform/standin/machine.h"
#include "platform/utf16.h"

namespace molvex::platform {

using standin::fail_errno;

namespace {

// Each key folder keeps its values in this one file; the key's subkeys are the other folders
// beside it.
constexpr std::string_view values_file_name = ".values";

// One lock for every key of the process: a read-modify-write of a values file is never interleaved.
std::mutex registry_lock;

// A value together with the name it was first written under; a key's values are a vector of these
// in file order, which is the order registry_value_names reports.
struct StoredValue {
    std::string name;
    RegistryValue value;
};

// Every root other than local_machine maps to the HKEY_CURRENT_USER folder.
std::string root_folder(RegistryRoot root) {
    return standin::machine_root() + "/registry/" +
           (root == RegistryRoot::local_machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER");
}

// Splits a subkey at backslashes and drops empty parts, so "A\\B\\" and "\\A\\\\B" both give A, B,
// and an empty subkey gives no names, meaning the root itself. The views point into subkey, so it
// must outlive the result.
std::vector<std::string_view> key_names(std::string_view subkey) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= subkey.size(); ++i) {
        if (i == subkey.size() || subkey[i] == '\\') {
            if (i > start) names.push_back(subkey.substr(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

// The key's folder; with `create`, missing keys on the way are made.
Result<std::string> key_folder(RegistryRoot root, std::string_view subkey, bool create) {
    std::string folder = root_folder(root);
    // A missing root folder makes open fail with ERROR_FILE_NOT_FOUND; create makes it along with
    // any missing parents.
    if (!standin::is_host_directory(folder)) {
        if (!create) return fail(win32::ERROR_FILE_NOT_FOUND);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) return fail_errno(error.value());
    }
    for (const auto name : key_names(subkey)) {
        // Each component matches an existing entry in any letter case, so opening "software" finds
        // a folder stored as "Software" and keeps that stored case.
        if (const auto entry = standin::find_entry_ignoring_case(folder, name, true)) {
            folder = standin::join_host(folder, *entry);
            // A matching entry that is not a folder means no such key.
            if (!standin::is_host_directory(folder)) return fail(win32::ERROR_FILE_NOT_FOUND);
            continue;
        }
        if (!create) return fail(win32::ERROR_FILE_NOT_FOUND);
        folder = standin::join_host(folder, standin::to_host_name(name));
        // EEXIST is tolerated so that a folder which appears between the lookup and mkdir is
        // simply used.
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return fail_errno(errno);
    }
    return folder;
}

// ---- The values file: one line per value, `"name" TYPE DATA`.

constexpr std::pair<std::uint32_t, std::string_view> type_names[] = {
    {0, "REG_NONE"},
    {reg_type::REG_SZ, "REG_SZ"},
    {reg_type::REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {reg_type::REG_BINARY, "REG_BINARY"},
    {reg_type::REG_DWORD, "REG_DWORD"},
    {reg_type::REG_MULTI_SZ, "REG_MULTI_SZ"},
    {reg_type::REG_QWORD, "REG_QWORD"},
};

void append_escaped(std::string& line, std::string_view text) {
    line += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': line += "\\\\"; break;
            case '"': line += "\\\""; break;
            case '\0': line += "\\0"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            case '\t': line += "\\t"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    line += "\\u00";
                    append_hex_byte(line, byte);
                } else {
                    line += c;
                }
        }
    }
    line += '"';
}

bool is_string_type(std::uint32_t type) {
    return type == reg_type::REG_SZ || type == reg_type::REG_EXPAND_SZ || type == reg_type::REG_MULTI_SZ;
}

// A known type is written by name and any other as its decimal number, which parse_line reads
// back. String types become quoted text, a 4-byte REG_DWORD becomes dword: with 8 hex digits, and
// all remaining data becomes hex bytes.
std::string format_line(const StoredValue& stored) {
    std::string line;
    append_escaped(line, stored.name);
    line += ' ';
    const auto type = stored.value.type;
    const auto named = std::find_if(std::begin(type_names), std::end(type_names), [&](const auto& entry) { return entry.first == type; });
    line += named != std::end(type_names) ? std::string(named->second) : std::to_string(type);
    line += ' ';

    const auto& data = stored.value.data;
    // String data of odd length or invalid UTF-16 cannot become text and falls through to the hex
    // form, so it is kept byte for byte.
    if (is_string_type(type) && data.size() % 2 == 0) {
        if (const auto text = utf16_to_utf8_strict(utf16le_units(data))) {
            append_escaped(line, *text);
            return line;
        }
    }
    // The bytes are taken little-endian: data 01 02 03 04 is written as dword:04030201. A
    // REG_DWORD of any other length is written in the hex form.
    if (type == reg_type::REG_DWORD && data.size() == 4) {
        char number[16];
        std::snprintf(number, sizeof number, "dword:%08x",
                      std::to_integer<unsigned>(data[0]) | std::to_integer<unsigned>(data[1]) << 8 |
                          std::to_integer<unsigned>(data[2]) << 16 | std::to_integer<unsigned>(data[3]) << 24);
        line += number;
        return line;
    }
    // Empty data is written as a bare "hex:", which parse_hex reads back as no bytes.
    line += "hex:";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i) line += ',';
        append_hex_byte(line, std::to_integer<unsigned char>(data[i]));
    }
    return line;
}

// Reads a quoted, escaped text at line[at], leaving `at` after the closing quote.
std::optional<std::string> parse_escaped(std::string_view line, std::size_t& at) {
    // Fails when there is no opening quote, when a backslash ends the line, when an escape letter
    // is unknown, or when the closing quote is missing.
    if (at >= line.size() || line[at] != '"') return std::nullopt;
    std::string text;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++at >= line.size()) return std::nullopt;
        switch (line[at]) {
            case '\\': text += '\\'; break;
            case '"': text += '"'; break;
            case '0': text += '\0'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'u': {
                unsigned code = 0;
                if (at + 4 >= line.size() || std::from_chars(&line[at + 1], &line[at + 5], code, 16).ptr != &line[at + 5] ||
                    code > 0x7F) {
                    return std::nullopt;
                }
                text += static_cast<char>(code);
                // The loop's ++at then steps past the fourth digit.
                at += 4;
                break;
            }
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Reads two-digit hex bytes separated by commas: "0a,ff" gives 0x0A, 0xFF. Empty text gives empty
// data; a single digit, a trailing comma or any other separator fails.
std::optional<std::vector<std::byte>> parse_hex(std::string_view text) {
    std::vector<std::byte> data;
    if (text.empty()) return data;
    for (std::size_t at = 0;; at += 3) {
        unsigned byte = 0;
        if (at + 2 > text.size() || std::from_chars(&text[at], &text[at + 2], byte, 16).ptr != &text[at + 2]) return std::nullopt;
        data.push_back(static_cast<std::byte>(byte));
        if (at + 2 == text.size()) return data;
        if (text[at + 2] != ',') return std::nullopt;
    }
}

// Accepts only the forms format_line writes: a quoted name, one space, a type token ending at the
// next space, then the data. Anything else is rejected, and read_values reports that as
// ERROR_BADDB.
std::optional<StoredValue> parse_line(std::string_view line) {
    std::size_t at = 0;
    auto name = parse_escaped(line, at);
    if (!name || at >= line.size() || line[at] != ' ') return std::nullopt;
    const auto type_end = line.find(' ', ++at);
    if (type_end == std::string_view::npos) return std::nullopt;
    const auto type_text = line.substr(at, type_end - at);
    StoredValue stored{std::move(*name), {}};
    const auto named = std::find_if(std::begin(type_names), std::end(type_names), [&](const auto& entry) { return entry.second == type_text; });
    if (named != std::end(type_names)) {
        stored.value.type = named->first;
    } else if (std::from_chars(type_text.data(), type_text.data() + type_text.size(), stored.value.type).ptr !=
               type_text.data() + type_text.size()) {
        return std::nullopt;
    }
    at = type_end + 1;
    const auto data = line.substr(at);
    // Quoted data must end the line and is stored again as UTF-16LE bytes. NUL units written as \0
    // come back, so the data round-trips unit for unit.
    if (data.starts_with('"')) {
        auto text = parse_escaped(line, at);
        if (!text || at != line.size()) return std::nullopt;
        stored.value.data = utf16le_bytes(utf8_to_utf16(*text));
    } else if (data.starts_with("dword:") && data.size() == 14) {
        std::uint32_t number = 0;
        if (std::from_chars(data.data() + 6, data.data() + 14, number, 16).ptr != data.data() + 14) return std::nullopt;
        for (int i = 0; i < 4; ++i) stored.value.data.push_back(static_cast<std::byte>((number >> (8 * i)) & 0xFF));
    } else if (data.starts_with("hex:")) {
        auto bytes = parse_hex(data.substr(4));
        if (!bytes) return std::nullopt;
        stored.value.data = std::move(*bytes);
    } else {
        return std::nullopt;
    }
    return stored;
}

// A key without a values file reads as having no values. Blank lines and lines starting with '#'
// are skipped, while any other line that fails to parse fails the whole read with ERROR_BADDB.
Result<std::vector<StoredValue>> read_values(const std::string& folder) {
    std::ifstream file(standin::join_host(folder, values_file_name), std::ios::binary);
    std::vector<StoredValue> values;
    if (!file) return values;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line.starts_with('#')) continue;
        auto stored = parse_line(line);
        if (!stored) return fail(win32::ERROR_BADDB);
        values.push_back(std::move(*stored));
    }
    return values;
}

// Writes the whole file under a temporary name made unique by pid and a per-process counter, then
// renames it over the values file. A reader therefore finds either the old file or the new one in
// full, never a partial write. The temporary file is removed on every failure.
Status write_values(const std::string& folder, const std::vector<StoredValue>& values) {
    static std::atomic<unsigned> counter{0};
    std::string text = "# Registry values of this key: \"name\" TYPE data, one per line.\n";
    for (const auto& stored : values) text += format_line(stored) + '\n';
    const std::string target = standin::join_host(folder, values_file_name);
    const std::string temporary =
        target + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        // A stream failure need not set errno, so EIO stands in when errno is 0.
        if (!file) return fail_errno(errno ? errno : EIO);
        file << text;
        // Closing flushes the text, so checking the stream after close also catches failed writes.
        file.close();
        if (!file) {
            const int error = errno ? errno : EIO;
            ::unlink(temporary.c_str());
            return fail_errno(error);
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail_errno(error);
    }
    return {};
}

}  // namespace

// Holds the key's host folder and whether the key was opened through create; only such keys may
// write values.
class RegistryKey::Impl {
public:
    Impl(std::string folder, bool writable) : folder_(std::move(folder)), writable_(writable) {}

    // The key's folder, unless the key was deleted since it was opened.
    Result<std::string> folder() const {
        // Checked on every read and write, so a key whose tree was deleted after opening fails
        // with ERROR_KEY_DELETED rather than touching a missing folder.
        if (!standin::is_host_directory(folder_)) return fail(win32::ERROR_KEY_DELETED);
        return folder_;
    }

    bool writable() const { return writable_; }

private:
    std::string folder_;
    bool writable_;
};

namespace {

// Runs under registry_lock so that creating keys cannot interleave with value updates in this
// process. The writable flag is just the create argument.
Result<RegistryKey> open_key(RegistryRoot root, std::string_view subkey, bool create) {
    const std::lock_guard lock(registry_lock);
    auto folder = key_folder(root, subkey, create);
    if (!folder) return fail(folder.error().code);
    if (!standin::is_host_directory(*folder)) return fail(win32::ERROR_FILE_NOT_FOUND);
    return RegistryKey(std::make_unique<RegistryKey::Impl>(std::move(*folder), create));
}

}  // namespace

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

Result<RegistryKey> RegistryKey::open(RegistryRoot root, std::string_view subkey) { return open_key(root, subkey, false); }

// Also opens an existing key, and the handle is writable either way.
Result<RegistryKey> RegistryKey::create(RegistryRoot root, std::string_view subkey) { return open_key(root, subkey, true); }

// The name is matched without regard to case against the names in file order, and the first match
// wins; no match gives ERROR_FILE_NOT_FOUND.
Result<RegistryValue> RegistryKey::read_value(std::string_view name) const {
    if (!impl_) return fail(win32::ERROR_INVALID_HANDLE);
    const std::lock_guard lock(registry_lock);
    auto folder = impl_->folder();
    if (!folder) return fail(folder.error().code);
    auto values = read_values(*folder);
    if (!values) return fail(values.error().code);
    for (auto& stored : *values) {
        if (standin::same_name(stored.name, name)) return std::move(stored.value);
    }
    return fail(win32::ERROR_FILE_NOT_FOUND);
}

// A read-modify-write of the whole values file under the lock. A new name is appended at the end,
// which keeps first-written order, and the file is then rewritten in full.
Status RegistryKey::write_value(std::string_view name, const RegistryValue& value) {
    if (!impl_) return fail(win32::ERROR_INVALID_HANDLE);
    if (!impl_->writable()) return fail(win32::ERROR_ACCESS_DENIED);
    const std::lock_guard lock(registry_lock);
    auto folder = impl_->folder();
    if (!folder) return fail(folder.error().code);
    auto values = read_values(*folder);
    if (!values) return fail(values.error().code);
    // An existing value keeps the letter case of its name.
    const auto existing = std::find_if(values->begin(), values->end(), [&](const StoredValue& stored) { return standin::same_name(stored.name, name); });
    if (existing != values->end()) {
        existing->value = value;
    } else {
        values->push_back({std::string(name), value});
    }
    return write_values(*folder, *values);
}

// Reads a key by path without opening a handle; a missing key fails with ERROR_FILE_NOT_FOUND.
Result<std::vector<std::string>> standin::registry_value_names(RegistryRoot root, std::string_view subkey) {
    const std::lock_guard lock(registry_lock);
    auto folder = key_folder(root, subkey, false);
    if (!folder) return fail(folder.error().code);
    auto values = read_values(*folder);
    if (!values) return fail(values.error().code);
    std::vector<std::string> names;
    for (const auto& stored : *values) names.push_back(stored.name);
    return names;
}

Status delete_registry_tree(RegistryRoot root, std::string_view subkey) {
    const std::lock_guard lock(registry_lock);
    auto folder = key_folder(root, subkey, false);
    if (!folder) return fail(folder.error().code);
    std::error_code error;
    // An empty or all-backslash subkey names the root itself.
    if (key_names(subkey).empty()) {
        // Like RegDeleteTreeW without a subkey: the root key's values and subkeys go, the root stays.
        for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
            // Removes each entry, including the root's values file; the first failure stops the
            // loop and is reported.
            std::filesystem::remove_all(entry.path(), error);
            if (error) break;
        }
    } else {
        // Removes the key's folder together with its values file and every subkey below it.
        std::filesystem::remove_all(*folder, error);
    }
    if (error) return fail_errno(error.value());
    return {};
}

}  // namespace molvex::platform
