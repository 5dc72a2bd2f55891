// The few direct Win32 calls the tests make, kept apart: <windows.h> defines macros that clash
// with the platform layer's names of the Win32 codes and flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace molvex::testing {

// Sets the variable of this process to the UTF-16 text, or removes it with nothing.
bool set_environment(std::u16string_view name, std::optional<std::u16string> value);

// A folder symbolic link at link that points to target; false when the system refuses it.
bool make_folder_link(std::string_view link, std::string_view target);

// The system's large-icon width.
int large_icon_size();

// A generic credential of the Credential Manager.
bool store_credential(std::string_view target);
bool has_credential(std::string_view target);

// The size of the calling thread's stack.
std::size_t current_stack_size();

// The calling thread's name, as debuggers show it.
std::u16string current_thread_name();

// The bytes still free on the volume that holds the folder; nothing when the system cannot tell.
std::optional<std::uint64_t> free_disk_bytes(std::string_view folder);
// Gives the file or folder the read-only attribute, keeping its other attributes.
bool make_read_only(std::string_view path);
// Whether the entry has the read-only attribute.
bool is_read_only(std::string_view path);

// The existing file opened for reading with read sharing only, so that nobody can move or delete
// it until the handle goes; nothing when it cannot be opened.
std::shared_ptr<void> hold_without_delete_sharing(std::string_view path);

// How many processes run an executable of that file name (letter case ignored); nothing when
// the system cannot list them.
std::optional<std::size_t> processes_named(std::string_view image);

}  // namespace molvex::testing
