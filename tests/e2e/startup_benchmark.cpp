// Start-up cost, measured as a person sees it (not a test): starts the bare web view and the setup
// program alternately on a private Xvfb and, watching the screen straight from the X server, takes
// for each start the time from launch until the window is on the screen and until it first shows
// more than one flat colour. Prints each start and the medians with their ratio.
// Usage: startup_benchmark [STARTS [SETUP_PROGRAM]]   (6 starts and this build's MolvexSetup by
// default; another build's program compares before and after a change)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screen_watch.h"
#include "xvfb_session.h"

namespace {

using namespace molvex::e2e;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct Start {
    std::optional<double> mapped_ms;  // launch to on the screen
    std::optional<double> drawn_ms;   // launch to the first look with more than one colour
};

Start measure(const VirtualDisplay& display, const std::vector<std::string>& argv, const std::string& title,
              const fs::path& output) {
    std::optional<Child> program;
    Clock::time_point launch;
    const std::vector<Frame> frames = watch_window_appear(
        display.name(), title,
        [&] {
            launch = Clock::now();
            program.emplace(argv, std::vector<std::string>{"DISPLAY=" + display.name(), "WAYLAND_DISPLAY"}, output);
        },
        [&] { return program->running(); }, 500ms);
    Start start;
    if (frames.empty()) return start;
    start.mapped_ms = Milliseconds(frames.front().at - launch).count();
    for (const Frame& frame : frames) {
        if (frame.blank) continue;
        start.drawn_ms = Milliseconds(frame.at - launch).count();
        break;
    }
    return start;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Series {
    std::string name;
    std::vector<std::string> argv;
    std::string title;
    std::vector<double> mapped, drawn;
};

}  // namespace

int main(int argc, char** argv) {
    const int starts = argc > 1 ? std::atoi(argv[1]) : 6;
    const std::string setup_program = argc > 2 ? argv[2] : MOLVEX_SETUP;
    const fs::path scratch = fs::temp_directory_path() / ("molvex-startup-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    if (run_tool(std::string(MOLVEX_MACHINE_TOOL) + " seed " + (scratch / "machine").string()).status != 0) {
        std::fprintf(stderr, "could not seed a machine\n");
        return 1;
    }
    setenv("MOLVEX_MACHINE", (scratch / "machine").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    VirtualDisplay display;
    display.start(scratch);
    if (display.name().empty()) return 1;

    std::vector<Series> series = {{"bare web view", {BARE_WEB_VIEW}, "Bare Web View", {}, {}},
                                  {"MolvexSetup", {setup_program}, "Molvex Setup", {}, {}}};
    std::printf("%-14s %5s %12s %12s\n", "program", "start", "mapped ms", "drawn ms");
    for (int round = 1; round <= starts; ++round) {
        for (Series& one : series) {
            const fs::path output = scratch / (one.title + " " + std::to_string(round));
            const Start start = measure(display, one.argv, one.title, output);
            if (!start.mapped_ms || !start.drawn_ms) {
                std::printf("%-14s %5d  no window seen: %s\n", one.name.c_str(), round,
                            read_text(output.string() + ".err").c_str());
                continue;
            }
            one.mapped.push_back(*start.mapped_ms);
            one.drawn.push_back(*start.drawn_ms);
            std::printf("%-14s %5d %12.0f %12.0f\n", one.name.c_str(), round, *start.mapped_ms, *start.drawn_ms);
            std::fflush(stdout);
        }
    }
    const double bare_mapped = median(series[0].mapped), bare_drawn = median(series[0].drawn);
    const double setup_mapped = median(series[1].mapped), setup_drawn = median(series[1].drawn);
    std::printf("\nmedians over %d starts each (ms)   bare   setup   setup/bare\n", starts);
    std::printf("  launch to window on screen     %6.0f  %6.0f   %.3f\n", bare_mapped, setup_mapped,
                setup_mapped / bare_mapped);
    std::printf("  launch to first drawn screen   %6.0f  %6.0f   %.3f\n", bare_drawn, setup_drawn,
                setup_drawn / bare_drawn);
    fs::remove_all(scratch);
}
