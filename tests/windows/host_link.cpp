// Makes or removes a host symbolic link under Wine, for the link tests: host_link make LINK TARGET,
// host_link remove LINK, with Windows paths. Runs as a process of its own, since a test process
// that starts host programs itself does not always survive it. Exits 0 once the name leads
// where it should.
#include <windows.h>

#include <string>

namespace {

// The host path of a Windows path whose folder exists; empty off Wine.
std::wstring host_path(const std::wstring& path) {
    using Convert = char*(__cdecl*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    const auto cut = path.find_last_of(L'\\');
    if (!convert || cut == std::wstring::npos) return {};
    char* folder = convert(path.substr(0, cut).c_str());
    if (!folder) return {};
    const std::string text(folder);
    ::HeapFree(::GetProcessHeap(), 0, folder);
    std::wstring host(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), host.data(), static_cast<int>(host.size()));
    return host + L"/" + path.substr(cut + 1);
}

// Starts a host program; its handle does not tell when it ends.
bool start_host(const wchar_t* program, std::wstring command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return true;
}

bool wait_for(const std::wstring& name, bool present) {
    for (int i = 0; i < 500; ++i) {
        if ((::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
        ::Sleep(10);
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring verb = argc > 2 ? argv[1] : L"";
    if (verb == L"make" && argc == 4) {
        const std::wstring link = host_path(argv[2]), target = host_path(argv[3]);
        if (link.empty() || target.empty()) return 2;
        if (!start_host(L"Z:\\bin\\ln", L"ln -s \"" + target + L"\" \"" + link + L"\"")) return 1;
        return wait_for(argv[2], true) ? 0 : 1;
    }
    if (verb == L"remove" && argc == 3) {
        const std::wstring link = host_path(argv[2]);
        if (link.empty()) return 2;
        if (!start_host(L"Z:\\bin\\rm", L"rm -f \"" + link + L"\"")) return 1;
        return wait_for(argv[2], false) ? 0 : 1;
    }
    return 2;
}
