// Files and folders, named by Windows path text.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace molvex::platform {

struct FileAttributes {
    bool directory = false;
    bool hidden = false;
    std::uint64_t size = 0;  // 0 for folders
};

// Attributes of what the path names, links followed to their target.
Result<FileAttributes> file_attributes(std::string_view path);

// Names of a folder's entries, "." and ".." left out, each as the system names it so that it can
// be handed back: a Windows name that is not Unicode (a lone surrogate) in the form utf16_to_wtf8
// writes. Every entry is listed, so a caller counting them sees each; only a stand-in machine's
// host name that is not UTF-8 reads with U+FFFD in place of its ill-formed bytes.
Result<std::vector<std::string>> list_directory(std::string_view path);

// Creates the folder and every missing parent; an existing folder is success.
Status create_directories(std::string_view path);

// Share modes of CreateFileW: what other openers may do while the file is open.
namespace share {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t read = 0x1;
inline constexpr std::uint32_t write = 0x2;
inline constexpr std::uint32_t remove = 0x4;  // FILE_SHARE_DELETE
}  // namespace share

// A file open for writing. Move-only; closes on destruction.
class WritableFile {
public:
    class Impl;
    explicit WritableFile(std::unique_ptr<Impl> impl);
    WritableFile(WritableFile&&) noexcept;
    WritableFile& operator=(WritableFile&&) noexcept;
    ~WritableFile();

    // Writes all of data or fails.
    Status write(std::span<const std::byte> data);
    // Closes the file; later calls are no-ops.
    Status close();
    // Gives the open file a new name, replacing what that name held (itself, never followed,
    // read-only or not), and keeps it open: the file renamed is the one written.
    Status rename_to(std::string_view to);

private:
    std::unique_ptr<Impl> impl_;
};

// Creates the file new, open for writing with the given share mode for other openers. An
// entry of that name already there (file or link) is removed as itself first, never followed,
// and the file is then created exclusively; a folder of that name is refused.
Result<WritableFile> create_for_writing(std::string_view path, std::uint32_t share_mode);

// Deletes the file, or a link as itself, read-only or not.
Status delete_file(std::string_view path);

// The first entry that a tree delete could not remove, and why.
struct TreeDeleteFailure {
    std::string entry;  // its path, below the path the delete was given
    OsError error;
    friend bool operator==(const TreeDeleteFailure&, const TreeDeleteFailure&) = default;
};
// "Could not remove <entry>: <error text>".
std::string failure_text(const TreeDeleteFailure& failure);

// Deletes a folder and everything in it, read-only entries too; links inside are removed, never
// followed. Each folder on the way down stays open until its contents are gone, so a walk as deep
// as the tree needs as many handles; it goes on past an entry it cannot remove and reports the
// first.
std::expected<void, TreeDeleteFailure> delete_tree(std::string_view path);

// The full path with every link resolved, in the system's canonical form.
Result<std::string> canonical_path(std::string_view path);

// Copies a file's bytes into a file created new at the target, as create_for_writing creates it
// with the given share mode, and keeps it open so that it can be renamed by its handle. Fails
// unless the copy is whole: its size on its handle is the size of the source as opened.
Result<WritableFile> copy_to_new_file(std::string_view from, std::string_view to, std::uint32_t share_mode);

// What names a file or folder whatever path reaches it: its volume and its number there.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Where a folder really is, read from one handle: the folder opened by the path (links followed)
// and checked to be a folder on that handle (ERROR_DIRECTORY otherwise).
struct FolderLocation {
    std::string final_path;  // the folder's canonical_path, read from the handle that was checked
    FileIdentity identity;
};
Result<FolderLocation> folder_location(std::string_view path);

// Gives an entry a name that nothing holds yet, in the same volume: an entry already there
// (file, folder or link) fails it with ERROR_ALREADY_EXISTS and both stay as they were. The
// entry moves as itself, a link never followed; a running executable may move, as on Windows.
Status rename_to_new_name(std::string_view from, std::string_view to);

}  // namespace molvex::platform
