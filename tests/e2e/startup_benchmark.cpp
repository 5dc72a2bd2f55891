// Start-up cost, measured as a person sees it (not a test): starts three programs in turn on a
// private Xvfb, first bare and then under mutter, and, watching the screen straight from the X server, takes for each start the time
// from launch until the window is on the screen and until its complete first screen is:
//   one-line page   a bare web view of a one-line page, shown from its first script;
//   static screen   a bare web view of a static copy of the setup's first screen (the same files,
//                   fonts and styles through the same page scheme, no scripts, no native calls);
//   MolvexSetup     the setup program.
// Prints, for each of the two desktops, each start, the medians, the setup's ratio to both floors, and how many looks showed
// the window before its first screen was whole. A start that could not be measured is reported
// and makes the run fail.
// Usage: startup_benchmark [STARTS [SETUP_PROGRAM]]   (10 starts and this build's MolvexSetup by
// default; another build's program compares before and after a change)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "first_screen.h"
#include "screen_watch.h"
#include "xvfb_session.h"

namespace {

using namespace molvex::e2e;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct Start {
    double mapped_ms = 0;  // launch to on the screen
    double drawn_ms = 0;   // launch to the first look at the complete first screen
    int early_looks = 0;   // looks at the window before that one
};

std::expected<Start, std::string> measure(const VirtualDisplay& display, const std::vector<std::string>& argv,
                                          const std::string& title, const Judge& judge, const fs::path& output) {
    std::optional<Child> program;
    Clock::time_point launch;
    display.settle();
    const auto frames = watch_window_appear(
        display.name(), title,
        [&] {
            launch = Clock::now();
            program.emplace(argv, std::vector<std::string>{"DISPLAY=" + display.name(), "WAYLAND_DISPLAY"}, output);
        },
        [&] { return program->running(); }, 4000ms, judge, title == "Molvex Setup");
    if (!frames) return std::unexpected(frames.error() + ": " + read_text(output.string() + ".err"));
    Start start;
    start.mapped_ms = Milliseconds(frames->front().at - launch).count();
    const auto drawn = std::ranges::find_if(*frames, [](const Frame& frame) { return frame.fault.empty(); });
    if (drawn == frames->end()) {
        return std::unexpected("never showed its complete first screen: " + frames->back().fault);
    }
    start.drawn_ms = Milliseconds(drawn->at - launch).count();
    start.early_looks = static_cast<int>(drawn - frames->begin());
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
    Judge judge;
    std::vector<double> mapped, drawn;
    int early_looks = 0;
    int starts_with_early_looks = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int starts = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::string setup_program = argc > 2 ? argv[2] : MOLVEX_SETUP;
    const fs::path scratch = fs::temp_directory_path() / ("molvex-startup-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    if (run_tool(std::string(MOLVEX_MACHINE_TOOL) + " seed " + (scratch / "machine").string()).status != 0) {
        std::fprintf(stderr, "could not seed a machine\n");
        return 1;
    }
    setenv("MOLVEX_MACHINE", (scratch / "machine").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    int failed = 0;
    for (const auto& [desktop, desktop_name] :
         {std::pair{Desktop::bare, "a bare X server"}, std::pair{Desktop::mutter, "mutter"}}) {
        std::printf("%son %s\n", desktop == Desktop::bare ? "" : "\n", desktop_name);
        VirtualDisplay display;
        display.start(scratch, desktop);
        if (display.name().empty()) return 1;

        const fs::path first_screen = scratch / "first-screen.html";
        if (run_tool(display.on_display(std::string(BARE_WEB_VIEW) + " --capture " + first_screen.string())).status != 0) {
            std::fprintf(stderr, "could not capture the setup's first screen\n");
            return 1;
        }

        const Judge setup_screen = [](const Picture& look) { return setup_first_screen_fault(look, Palette::dark, {}); };
        std::vector<Series> series = {
            {"one-line page", {BARE_WEB_VIEW}, "Bare Web View", one_line_page_fault, {}, {}},
            {"static screen", {BARE_WEB_VIEW, "--first-screen", first_screen.string()}, "Bare Web View", setup_screen,
             {}, {}},
            {"MolvexSetup", {setup_program}, "Molvex Setup", setup_screen, {}, {}},
        };
        std::printf("%-14s %5s %10s %10s %12s\n", "program", "start", "mapped ms", "drawn ms", "early looks");
        for (int round = 1; round <= starts; ++round) {
            for (Series& one : series) {
                const fs::path output = scratch / (one.name + " " + std::to_string(round));
                const auto start = measure(display, one.argv, one.title, one.judge, output);
                if (!start) {
                    ++failed;
                    std::printf("%-14s %5d  not measured: %s\n", one.name.c_str(), round, start.error().c_str());
                    continue;
                }
                one.mapped.push_back(start->mapped_ms);
                one.drawn.push_back(start->drawn_ms);
                one.early_looks += start->early_looks;
                one.starts_with_early_looks += start->early_looks > 0;
                std::printf("%-14s %5d %10.0f %10.0f %12d\n", one.name.c_str(), round, start->mapped_ms, start->drawn_ms,
                            start->early_looks);
                std::fflush(stdout);
            }
        }

        std::printf("\nmedians over %d starts each (ms)  launch to window on screen  launch to complete first screen\n",
                    starts);
        for (const Series& one : series) {
            std::printf("  %-14s %28.0f %32.0f   (%d looks before it in %d starts)\n", one.name.c_str(),
                        median(one.mapped), median(one.drawn), one.early_looks, one.starts_with_early_looks);
        }
        const double setup_drawn = median(series[2].drawn);
        std::printf("\nMolvexSetup / one-line page  %.3f\nMolvexSetup / static screen  %.3f\n",
                    setup_drawn / median(series[0].drawn), setup_drawn / median(series[1].drawn));
    }
    if (failed > 0) std::printf("\n%d starts could not be measured\n", failed);
    fs::remove_all(scratch);
    return failed > 0 ? 1 : 0;
}
