/*
 * Decides whether a path really lies inside a folder by comparing folder identities instead of
 * names. deepest_existing_folder opens the path, or its nearest existing ancestor by name.
 * really_lies_within then climbs that folder's final path one parent at a time until it meets the
 * target's identity or a level fails to open.
 */
#include "system/real_location.h"

#include <optional>
#include <string>

#include "platform/files.h"
#include "windows_paths/paths.h"

namespace molvex::system {
namespace {

std::optional<platform::FolderLocation> deepest_existing_folder(std::string_view full_path) {
    std::string level(full_path);
    for (;;) {
        auto location = platform::folder_location(level);
        if (location) return std::move(*location);
        const std::uint32_t code = location.error().code;
        // Only missing and not-a-folder errors move one level up; any other error ends the search
        // with nothing.
        if (code != platform::win32::ERROR_FILE_NOT_FOUND && code != platform::win32::ERROR_PATH_NOT_FOUND &&
            code != platform::win32::ERROR_DIRECTORY) {
            return std::nullopt;
        }
        auto up = windows_paths::parent(level);
        // A root gives nullopt, and a relative path stripped to its last name gives an empty
        // parent; both end the search.
        if (!up || up->empty()) return std::nullopt;
        level = std::move(*up);
    }
}

}  // namespace

bool really_lies_within(std::string_view full_path, std::string_view folder) {
    const auto target = platform::folder_location(folder);
    if (!target) return false;
    auto level = deepest_existing_folder(full_path);
    // A final path holds no links, so the folders above it by name are the ones that hold it.
    while (level) {
        // Identity holds volume and file identity, so a folder reached through another name or
        // link still matches.
        if (level->identity == target->identity) return true;
        const auto up = windows_paths::parent(level->final_path);
        if (!up) return false;
        auto next = platform::folder_location(*up);
        if (!next) return false;
        level = std::move(*next);
    }
    return false;
}

}  // namespace molvex::system
