// Stand-in cmdkey.exe: /delete:<target> removes the stored credential for that target.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/standin/machine.h"

int main(int argc, char** argv) {
    const std::string_view arg = argc == 2 ? argv[1] : "";
    // The argument must be longer than the eight-character "/delete:" prefix, so an empty target
    // is rejected. The prefix is matched with same_name.
    if (arg.size() <= 8 || !molvex::platform::standin::same_name(arg.substr(0, 8), "/delete:")) {
        std::printf("\r\nCMDKEY: The command line parameters are incorrect.\r\n\r\n");
        return 1;
    }
    if (::unlink(molvex::platform::standin::credential_file(arg.substr(8)).c_str()) != 0) {
        // ENOENT means no credential file exists for the target. Any other unlink failure is
        // reported as access denied.
        std::printf(errno == ENOENT ? "\r\nCMDKEY: Element not found.\r\n\r\n" : "\r\nCMDKEY: Access is denied.\r\n\r\n");
        return 1;
    }
    std::printf("\r\nCMDKEY: Credential deleted successfully.\r\n\r\n");
    return 0;
}
