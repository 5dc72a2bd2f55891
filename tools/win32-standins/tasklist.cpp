// Win32 stand-in of tasklist.exe for Wine, whose own prints nothing: the processes whose image
// name matches /FI "IMAGENAME eq <name>", one line each as Windows prints them with /NH.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwctype>
#include <optional>
#include <string>
#include <string_view>

#include "common/task_list_output.h"

namespace {

bool same_name(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// "IMAGENAME eq Molvex.exe" → "Molvex.exe".
std::optional<std::wstring> image_filter(std::wstring_view filter) {
    constexpr std::wstring_view field = L"IMAGENAME eq ";
    if (filter.size() <= field.size() || !same_name(filter.substr(0, field.size()), field)) return std::nullopt;
    return std::wstring(filter.substr(field.size()));
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::optional<std::wstring> image;
    bool header = true;
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        if (same_name(arg, L"/NH")) {
            header = false;
        } else if (same_name(arg, L"/FI") && i + 1 < argc && (image = image_filter(argv[++i]))) {
        } else {
            std::printf("ERROR: Invalid argument/option - '%ls'.\r\nType \"TASKLIST /?\" for usage.\r\n", argv[i]);
            return 1;
        }
    }

    std::string rows;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (image && !same_name(entry.szExeFile, *image)) continue;
        // The wide image name in the C runtime's multibyte form.
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%ls", entry.szExeFile);
        rows += molvex::tools::task_list_row(name, static_cast<unsigned long>(entry.th32ProcessID), "0 K");
    }
    ::CloseHandle(snapshot);
    return molvex::tools::print_task_list(rows, header);
}
