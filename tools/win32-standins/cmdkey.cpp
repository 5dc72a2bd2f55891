// Win32 stand-in of cmdkey.exe for Wine, which has none: /delete:<target> removes the stored
// credential of that target from the Credential Manager.
#include <windows.h>
#include <shellapi.h>
#include <wincred.h>

#include <cstdio>
#include <string_view>

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    constexpr std::wstring_view option = L"/delete:";
    const std::wstring_view arg = argc == 2 ? argv[1] : L"";
    if (arg.size() <= option.size() ||
        ::CompareStringOrdinal(arg.data(), static_cast<int>(option.size()), option.data(),
                               static_cast<int>(option.size()), TRUE) != CSTR_EQUAL) {
        std::printf("\r\nCMDKEY: The command line parameters are incorrect.\r\n\r\n");
        return 1;
    }
    const wchar_t* target = arg.data() + option.size();
    // The generic credential first, then a domain one, as cmdkey looks for either.
    if (!::CredDeleteW(target, CRED_TYPE_GENERIC, 0) && !::CredDeleteW(target, CRED_TYPE_DOMAIN_PASSWORD, 0)) {
        std::printf(::GetLastError() == ERROR_NOT_FOUND ? "\r\nCMDKEY: Element not found.\r\n\r\n"
                                                        : "\r\nCMDKEY: Access is denied.\r\n\r\n");
        return 1;
    }
    std::printf("\r\nCMDKEY: Credential deleted successfully.\r\n\r\n");
    return 0;
}
