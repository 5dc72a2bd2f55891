// Stand-in machine: the standard English Windows messages for the codes the stand-in produces.
#include <string>

#include "platform/error.h"

namespace molvex::platform {

// Looks the code up in a fixed switch: only the listed codes have their own wording, and any other
// value falls to the default. The text comes back exactly as written here, with nothing trimmed
// and no language chosen.
std::string system_message(std::uint32_t code) {
    // Worded and terminated exactly as the system message table has them.
    switch (code) {
        // Zero gives the success sentence rather than an empty string, so every code yields text
        // that ends in \r\n.
        case 0: return "The operation completed successfully.\r\n";
        case 2: return "The system cannot find the file specified.\r\n";
        case 3: return "The system cannot find the path specified.\r\n";
        case 4: return "The system cannot open the file.\r\n";
        case 5: return "Access is denied.\r\n";
        case 6: return "The handle is invalid.\r\n";
        case 8: return "Not enough memory resources are available to process this command.\r\n";
        case 17: return "The system cannot move the file to a different disk drive.\r\n";
        case 19: return "The media is write protected.\r\n";
        case 21: return "The device is not ready.\r\n";
        case 31: return "A device attached to the system is not functioning.\r\n";
        case 32: return "The process cannot access the file because it is being used by another process.\r\n";
        case 38: return "Reached the end of the file.\r\n";
        case 53: return "The network path was not found.\r\n";
        case 80: return "The file exists.\r\n";
        case 87: return "The parameter is incorrect.\r\n";
        case 112: return "There is not enough space on the disk.\r\n";
        case 123: return "The filename, directory name, or volume label syntax is incorrect.\r\n";
        case 145: return "The directory is not empty.\r\n";
        case 183: return "Cannot create a file when that file already exists.\r\n";
        // The %1 is returned as literal text; nothing here fills in an insert.
        case 193: return "%1 is not a valid Win32 application.\r\n";
        case 206: return "The filename or extension is too long.\r\n";
        case 267: return "The directory name is invalid.\r\n";
        case 1009: return "The configuration registry database is corrupt.\r\n";
        case 1018: return "Illegal operation attempted on a registry key that has been marked for deletion.\r\n";
        case 1113: return "No mapping for the Unicode character exists in the target multi-byte code page.\r\n";
        case 1921: return "The name of the file cannot be resolved by the system.\r\n";
        // Example: 42 gives "Unknown error 42.\r\n". std::to_string writes the unsigned value in
        // decimal, so even 4294967295 still gets this form.
        default: return "Unknown error " + std::to_string(code) + ".\r\n";
    }
}

}  // namespace molvex::platform
