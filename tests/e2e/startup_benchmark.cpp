// Start-up cost, measured as a person sees it (not a test): starts three programs in turn on a
// private desktop (a bare Xvfb, mutter on Xvfb, weston's headless Wayland) and, watching the
// screen, takes for each start the time from launch until the window is on the screen and until
// its complete first screen is:
//   one-line page   a bare web view of a one-line page, shown from its first script;
//   static screen   a bare web view of a static copy of the setup's first screen (the same files,
//                   fonts and styles through the same page scheme, no scripts, no native calls);
//   MolvexSetup     the setup program.
// Before each start the desktop is back to its empty picture. Prints, for each desktop, each
// start, the medians with their spread, the time from the window's first look to its complete
// first screen, the setup's ratio to both floors, and how many looks showed the window before its
// first screen was whole. A start that could not be measured is reported and makes the run fail.
// On weston a look is a screenshot, so its times are as fine as the screenshooter is fast: the
// mean time between looks is printed too.
// Usage: startup_benchmark [--desktop bare|mutter|weston]... [STARTS [SETUP_PROGRAM]]   (all three
// desktops, 10 starts and this build's MolvexSetup by default; another build's program compares
// before and after a change)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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
    double look_every_ms = 0;
    std::string first_look;  // what the first look lacked, when it was early
};

std::expected<Start, std::string> measure(const VirtualDisplay& display, const std::vector<std::string>& argv,
                                          const std::string& title, const Judge& judge, const fs::path& output) {
    std::optional<Child> program;
    Clock::time_point launch;
    display.settle();
    const auto frames = display.watch_appear(
        title,
        [&] {
            launch = Clock::now();
            program.emplace(argv, display.environment(), output);
        },
        [&] { return program->running(); }, 4000ms, judge);
    if (!frames) return std::unexpected(frames.error() + ": " + read_text(output.string() + ".err"));
    Start start;
    start.mapped_ms = Milliseconds(frames->front().at - launch).count();
    const auto drawn = std::ranges::find_if(*frames, [](const Frame& frame) { return frame.fault.empty(); });
    if (drawn == frames->end()) {
        return std::unexpected("never showed its complete first screen: " + frames->back().fault);
    }
    start.drawn_ms = Milliseconds(drawn->at - launch).count();
    start.early_looks = static_cast<int>(drawn - frames->begin());
    if (start.early_looks > 0) {
        const Frame& first = frames->front();
        start.first_look = first.blank ? "one flat colour, grey " + std::to_string(std::lround(first.grey)) : first.fault;
    }
    if (frames->size() > 1) {
        start.look_every_ms = Milliseconds(frames->back().at - frames->front().at).count() / double(frames->size() - 1);
    }
    return start;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "median (lowest..highest)"
std::string spread(const std::vector<double>& values) {
    if (values.empty()) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.0f (%.0f..%.0f)", median(values), *std::ranges::min_element(values),
                  *std::ranges::max_element(values));
    return text;
}

struct Series {
    std::string name;
    std::vector<std::string> argv;
    std::string title;
    Judge judge;
    std::vector<double> mapped = {}, drawn = {}, map_to_drawn = {}, look_every = {};
    int early_looks = 0;
    int starts_with_early_looks = 0;
};

struct DesktopRun {
    Desktop desktop;
    const char* name;
    const char* words;
};

constexpr DesktopRun desktops[] = {
    {Desktop::bare, "bare", "a bare X server"},
    {Desktop::mutter, "mutter", "mutter on Xvfb"},
    {Desktop::weston, "weston", "weston (Wayland, headless, GL renderer)"},
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<DesktopRun> chosen;
    int arg = 1;
    for (; arg + 1 < argc && std::string_view(argv[arg]) == "--desktop"; arg += 2) {
        const auto named = std::ranges::find_if(desktops, [&](const DesktopRun& one) { return argv[arg + 1] == std::string_view(one.name); });
        if (named == std::end(desktops)) {
            std::fprintf(stderr, "no desktop named %s\n", argv[arg + 1]);
            return 2;
        }
        chosen.push_back(*named);
    }
    if (chosen.empty()) chosen.assign(std::begin(desktops), std::end(desktops));
    const int starts = argc > arg ? std::atoi(argv[arg]) : 10;
    const std::string setup_program = argc > arg + 1 ? argv[arg + 1] : MOLVEX_SETUP;
    const fs::path scratch = fs::temp_directory_path() / ("molvex-startup-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    if (run_tool(std::string(MOLVEX_MACHINE_TOOL) + " seed " + (scratch / "machine").string()).status != 0) {
        std::fprintf(stderr, "could not seed a machine\n");
        return 1;
    }
    setenv("MOLVEX_MACHINE", (scratch / "machine").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    int failed = 0;
    for (const DesktopRun& desktop : chosen) {
        std::printf("\non %s\n", desktop.words);
        VirtualDisplay display;
        display.start(scratch, desktop.desktop);
        if (display.name().empty()) return 1;

        const fs::path first_screen = scratch / "first-screen.html";
        if (run_tool(display.on_display(std::string(BARE_WEB_VIEW) + " --capture " + first_screen.string())).status != 0) {
            std::fprintf(stderr, "could not capture the setup's first screen\n");
            return 1;
        }

        const Judge setup_screen = [](const Picture& look) { return setup_first_screen_fault(look, Palette::dark, {}); };
        std::vector<Series> series = {
            {"one-line page", {BARE_WEB_VIEW}, "Bare Web View", one_line_page_fault},
            {"static screen", {BARE_WEB_VIEW, "--first-screen", first_screen.string()}, "Bare Web View", setup_screen},
            {"MolvexSetup", {setup_program}, "Molvex Setup", setup_screen},
        };
        std::printf("%-14s %5s %10s %10s %12s %12s   %s\n", "program", "start", "mapped ms", "drawn ms", "early looks",
                    "look every", "first look, when early");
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
                one.map_to_drawn.push_back(start->drawn_ms - start->mapped_ms);
                one.look_every.push_back(start->look_every_ms);
                one.early_looks += start->early_looks;
                one.starts_with_early_looks += start->early_looks > 0;
                std::printf("%-14s %5d %10.0f %10.0f %12d %12.0f   %s\n", one.name.c_str(), round, start->mapped_ms,
                            start->drawn_ms, start->early_looks, start->look_every_ms, start->first_look.c_str());
                std::fflush(stdout);
            }
        }

        std::printf("\nmedian (lowest..highest) over %d starts each, ms\n", starts);
        std::printf("  %-14s %-22s %-22s %-22s %s\n", "", "launch to on screen", "launch to complete",
                    "on screen to complete", "early looks (starts)");
        for (const Series& one : series) {
            std::printf("  %-14s %-22s %-22s %-22s %d (%d)   a look every %.0f ms\n", one.name.c_str(),
                        spread(one.mapped).c_str(), spread(one.drawn).c_str(), spread(one.map_to_drawn).c_str(),
                        one.early_looks, one.starts_with_early_looks, median(one.look_every));
        }
        const double setup_drawn = median(series[2].drawn);
        std::printf("\nMolvexSetup / one-line page  %.3f\nMolvexSetup / static screen  %.3f\n",
                    setup_drawn / median(series[0].drawn), setup_drawn / median(series[1].drawn));
        std::fflush(stdout);
    }
    if (failed > 0) std::printf("\n%d starts could not be measured\n", failed);
    fs::remove_all(scratch);
    return failed > 0 ? 1 : 0;
}
