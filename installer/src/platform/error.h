// Operating-system failures as Win32 error codes, and the text users see for them.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace molvex::platform {

// Win32 error codes the program and the stand-in machine produce.
namespace win32 {
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_NOT_SAME_DEVICE = 17;
inline constexpr std::uint32_t ERROR_WRITE_PROTECT = 19;
inline constexpr std::uint32_t ERROR_NOT_READY = 21;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr std::uint32_t ERROR_HANDLE_EOF = 38;
inline constexpr std::uint32_t ERROR_BAD_NETPATH = 53;
inline constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_DISK_FULL = 112;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t ERROR_BAD_EXE_FORMAT = 193;
inline constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr std::uint32_t ERROR_DIRECTORY = 267;
inline constexpr std::uint32_t ERROR_BADDB = 1009;
inline constexpr std::uint32_t ERROR_KEY_DELETED = 1018;
inline constexpr std::uint32_t ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr std::uint32_t ERROR_CANT_RESOLVE_FILENAME = 1921;
}  // namespace win32

// A failed system call: the Win32 error code it reported.
struct OsError {
    std::uint32_t code = 0;
    friend bool operator==(const OsError&, const OsError&) = default;
};

template <class T>
using Result = std::expected<T, OsError>;
using Status = std::expected<void, OsError>;

inline std::unexpected<OsError> fail(std::uint32_t code) { return std::unexpected(OsError{code}); }

// The system's own message for a code, as the system words it (trailing white space included).
std::string system_message(std::uint32_t code);

// The user-facing error text: the system message with trailing white space removed,
// then " (os error N)"; only "(os error N)" when the system has no message for the code.
std::string error_text(OsError error);

}  // namespace molvex::platform
