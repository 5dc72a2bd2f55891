// What tasklist.exe prints, shared by the stand-in tools of both builds: one row per process,
// Windows' own line when nothing matches, and the column header unless /NH was given.
#pragma once

#include <cstdio>
#include <string>

namespace molvex::tools {

inline std::string task_list_row(const char* image_name, unsigned long pid, const char* memory) {
    char row[160];
    std::snprintf(row, sizeof row, "%-25.25s %8lu %-16s %11d %12s\r\n", image_name, pid, "Console", 1, memory);
    return row;
}

inline int print_task_list(const std::string& rows, bool header) {
    if (rows.empty()) {
        std::printf("INFO: No tasks are running which match the specified criteria.\r\n");
        return 0;
    }
    std::printf("\r\n");
    if (header) {
        std::printf("Image Name                     PID Session Name        Session#    Mem Usage\r\n"
                    "========================= ======== ================ =========== ============\r\n");
    }
    std::fputs(rows.c_str(), stdout);
    return 0;
}

}  // namespace molvex::tools
