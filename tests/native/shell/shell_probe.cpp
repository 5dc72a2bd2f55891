// A tiny program on the real shell for the backend tests: it serves the test pages, answers a few
// commands and prints, one JSON object a line, every call, permission question and run event.
#include <brotli/encode.h>
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "config/permissions.h"
#include "shell/bridge_scripts.h"
#include "shell/shell.h"

namespace fs = std::filesystem;
using namespace molvex::shell;

namespace {

// Serialises print, so two threads writing at once cannot interleave their lines.
std::mutex output_mutex;
// Absolute path of the page folder, set in main before the app runs and read later by go_outside
// to find outside.html.
std::string pages_folder;

// std::endl flushes each line, so a test reading the pipe sees each event as soon as it is printed
// rather than when the buffer fills.
void print(const Json& line) {
    std::lock_guard lock(output_mutex);
    std::cout << line.dump() << std::endl;
}

std::vector<std::uint8_t> brotli(const std::string& bytes) {
    // BrotliEncoderMaxCompressedSize bounds the output for this input size, with 16 bytes of slack
    // on top; size goes in as the capacity and comes back as the number of bytes written.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data());
    // Trims the buffer to the bytes the encoder wrote.
    out.resize(size);
    return out;
}

// The test pages, each file brotli-compressed under "/" + its name, as the build packs real pages.
struct TestPages {
    // files is built in a second pass, once keys and streams are complete; main keeps the
    // TestPages object static, so all three live for the whole run.
    std::vector<std::string> keys;
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<PageFile> files;

    explicit TestPages(const fs::path& folder) {
        // Every entry of the folder becomes a page, in the directory's own order; the key is the
        // file name after a slash, e.g. index.html is served as /index.html.
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            keys.push_back("/" + entry.path().filename().string());
            streams.push_back(brotli(std::string(std::istreambuf_iterator<char>(in), {})));
        }
        for (std::size_t i = 0; i < keys.size(); ++i) files.push_back({keys[i], streams[i]});
    }
};

// A window mapped but kept from sight while it waits for its page: an empty shape, or one that a
// compositing manager is told to draw fully clear.
bool kept_from_sight(GdkWindow* surface) {
    // First test: the shape extension reports a bounding shape whose width or height is zero, so
    // no part of the window can show.
    Display* display = GDK_WINDOW_XDISPLAY(surface);
    const Window id = GDK_WINDOW_XID(surface);
    Bool bounding = False, clip = False;
    int bx = 0, by = 0, cx = 0, cy = 0;
    unsigned bw = 0, bh = 0, cw = 0, ch = 0;
    if (XShapeQueryExtents(display, id, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch) && bounding &&
        (bw == 0 || bh == 0)) {
        return true;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Second test: reads one 32-bit item of _NET_WM_WINDOW_OPACITY; a missing property, a wrong
    // type or any value other than 0 leaves the window counted as visible.
    const bool read = XGetWindowProperty(display, id, XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False), 0, 1,
                                         False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success;
    // Xlib hands back 32-bit format items as long, hence the read through unsigned long.
    const bool clear = read && data != nullptr && count == 1 && *reinterpret_cast<unsigned long*>(data) == 0;
    // Xlib allocates the property buffer, so it is freed whether or not the value matched.
    if (data != nullptr) XFree(data);
    return clear;
}

// What the test's own window looks like to GTK, for the page to report.
Json window_state(const std::string& title) {
    // Scans every toplevel and keeps the state of the last one whose title matches; with no match
    // the answer is only found:false.
    GList* toplevels = gtk_window_list_toplevels();
    Json state = {{"found", false}};
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_window_get_title(window) == nullptr || title != gtk_window_get_title(window)) continue;
        int width = 0, height = 0, x = 0, y = 0;
        gtk_window_get_size(window, &width, &height);
        gtk_window_get_position(window, &x, &y);
        GdkRectangle screen{};
        gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
        GdkRGBA background{};
        // The matching window's child is read as the web view, and its background goes out as the
        // text gdk_rgba_to_string gives.
        webkit_web_view_get_background_color(WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window))), &background);
        char* colour = gdk_rgba_to_string(&background);
        // on_screen needs the window mapped, not hidden by either trick in kept_from_sight, and
        // overlapping the primary monitor: at x = -800 with width 780 the right edge is -20, left
        // of a monitor at x = 0, so it is off screen.
        const bool mapped = gtk_widget_get_mapped(GTK_WIDGET(window)) &&
                            !kept_from_sight(gtk_widget_get_window(GTK_WIDGET(window)));
        const bool inside = x + width > screen.x && y + height > screen.y && x < screen.x + screen.width &&
                            y < screen.y + screen.height;
        state = {{"found", true},
                 {"on_screen", mapped && inside},
                 {"width", width},
                 {"height", height},
                 {"x", x},
                 {"y", y},
                 {"screen_width", screen.width},
                 {"screen_height", screen.height},
                 {"decorated", static_cast<bool>(gtk_window_get_decorated(window))},
                 {"resizable", static_cast<bool>(gtk_window_get_resizable(window))},
                 {"icon", gtk_window_get_icon(window) != nullptr},
                 {"background", colour}};
        g_free(colour);
    }
    g_list_free(toplevels);
    return state;
}

// Every page the web views commit, so a test sees where they went.
void print_loads() {
    // Hooks load-changed on the web view inside each toplevel; main calls this only at the ready
    // event, so views created later are not hooked.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) continue;
        g_signal_connect(child, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                             // Only commits are printed, one line per navigation, with an empty
                             // uri when the view has none.
                             if (event != WEBKIT_LOAD_COMMITTED) return;
                             const char* uri = webkit_web_view_get_uri(view);
                             print({{"kind", "load"}, {"uri", uri == nullptr ? "" : uri}});
                         }),
                         nullptr);
    }
    g_list_free(toplevels);
}

// Prints every call before answering it; returns true for the probe's own command names and false
// for any other.
bool handle(CommandCall& call, const std::string& title) {
    print({{"kind", "call"}, {"name", call.name}, {"args", call.args}});
    if (call.name == "echo") {
        // echo resolves with the arguments exactly as they arrived.
        call.responder.resolve_json(call.args.dump());
    } else if (call.name == "fail") {
        // fail rejects with args.message, or with an empty text when the key is missing.
        call.responder.reject_message(call.args.value("message", ""));
    } else if (call.name == "window_state") {
        call.responder.resolve_json(window_state(title).dump());
    } else if (call.name == "go_outside") {
        // The web view shows outside.html as if it came from a web site.
        std::ifstream in(fs::path(pages_folder) / "outside.html");
        // Static: the file is read only on the first go_outside, and the idle callback, which
        // captures nothing, reads the same text later.
        static std::string html(std::istreambuf_iterator<char>(in), {});
        // Answers before navigating, so the reply reaches the page that asked; the load itself
        // waits for a later idle turn of the main loop.
        call.responder.resolve_json("null");
        g_idle_add(
            [](gpointer) -> gboolean {
                GList* toplevels = gtk_window_list_toplevels();
                for (GList* item = toplevels; item != nullptr; item = item->next) {
                    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
                    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
                        // The shell refuses to leave its page; lifting that refusal shows that the
                        // bridge refuses a foreign page on its own.
                        const guint policy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
                        // Disconnects decide-policy handlers one per pass until none is left on
                        // the view, so nothing the shell connected can veto the load.
                        while (gulong handler = g_signal_handler_find(child, G_SIGNAL_MATCH_ID, policy, 0, nullptr,
                                                                      nullptr, nullptr)) {
                            g_signal_handler_disconnect(child, handler);
                        }
                        // The base URI gives the loaded HTML a foreign origin, which is what the
                        // bridge is then tested against.
                        webkit_web_view_load_html(WEBKIT_WEB_VIEW(child), html.c_str(), "https://elsewhere.example/");
                    }
                }
                g_list_free(toplevels);
                return G_SOURCE_REMOVE;
            },
            nullptr);
    } else if (call.name == "report" || call.name == "mark") {
        call.responder.resolve_json("null");
    } else if (call.name == "emit_ticks") {
        // Events from a blocking job, then the answer from a worker once the job has returned.
        int count = call.args.value("count", 0);
        AppHandle* app = call.app;
        Responder responder = call.responder;
        // spawn moves onto a worker, spawn_blocking runs the emitting loop on a blocking thread,
        // and its second function runs only after the loop returns, so every tick is emitted
        // before the true answer.
        app->runtime().spawn([app, count, responder]() mutable {
            app->runtime().spawn_blocking(
                [app, count] {
                    for (int i = 0; i < count; ++i) app->emit("tick", Json{{"n", i}, {"f", 0.5}}.dump());
                },
                [responder]() mutable { responder.resolve_json("true"); });
        });
    } else if (call.name == "pick_folder") {
        AppHandle* app = call.app;
        Responder responder = call.responder;
        // The dialog's title comes from the call; the start folder comes from PROBE_START_FOLDER
        // when set, and otherwise stays empty.
        FolderDialogOptions options{.title = call.args.value("title", ""), .start_folder = std::nullopt};
        if (const char* start = std::getenv("PROBE_START_FOLDER")) options.start_folder = start;
        app->runtime().spawn([app, options, responder]() mutable {
            // The dialog is waited for on a worker, off the main loop; no folder answers null, any
            // other result answers its path as a JSON string.
            auto folder = app->pick_folder(options);
            responder.resolve_json(folder ? Json(*folder).dump() : "null");
        });
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Needs the page folder and the page to open; a third argument of no-dialog is optional.
    if (argc < 3) {
        std::cerr << "usage: shell_probe PAGE_FOLDER PAGE [no-dialog]\n";
        return 2;
    }
    pages_folder = fs::absolute(argv[1]).string();
    // Static, so the compressed pages and the PageFile entries built from them outlive the app.
    static TestPages pages(argv[1]);
    // No script hashes are given for the test pages.
    static const std::vector<std::string_view> script_hashes;
    const std::string title = "Probe Window";
    // Presses are only recorded: a synthetic press must not start a real window move.
    const bool record_drags = std::string(argv[2]) == "drag.html";
    static molvex::config::CommandLists lists;
    // Grants each window and event command to local calls from the window labelled main; on
    // drag.html every key containing drag or maximize is left out of the lists, so those calls
    // show up only in the decide output.
    for (const char* key : {"plugin:window|close", "plugin:window|minimize", "plugin:window|show",
                            "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
                            "plugin:event|listen", "plugin:event|unlisten"}) {
        const std::string_view name = key;
        if (record_drags && (name.find("drag") != name.npos || name.find("maximize") != name.npos)) continue;
        lists.allowed[key] = {molvex::config::Grant{.local = true, .windows = {"main"}}};
    }

    ApplicationContext context;
    // The setup's own main window, with the test's page and a title of its own.
    WindowConfig window = molvex::config::app_config().windows.front();
    window.title = title;
    window.page = argv[2];
    context.config.windows.push_back(window);
    // Only same-origin content and scripts are allowed, which keeps inline scripts out of the test
    // pages.
    context.config.security.content_security_policy = "default-src 'self'; script-src 'self'";
    context.pages = PageTable{pages.files, script_hashes};
    // A 16 x 16 icon, 4 bytes a point, every byte 0xff; window_state reports icon true once GTK
    // has it.
    context.window_icon = WindowIcon{std::vector<std::uint8_t>(16 * 16 * 4, 0xff), 16, 16};
    context.bridge_scripts = page_bridge_scripts();
    // Every permission question is printed with its key and origin before check_page_call decides
    // it against the lists above.
    context.permissions.decide = [](std::string_view name, const CallOrigin& origin) {
        print({{"kind", "decide"}, {"key", name}, {"local", origin.local}, {"window", origin.window_label}});
        return molvex::config::check_page_call(lists, name, origin);
    };

    Builder builder;
    // The folder dialog plugin is added unless the third argument is exactly no-dialog.
    if (argc < 4 || std::string(argv[3]) != "no-dialog") builder.folder_dialog_plugin();
    builder.command_handler([title](CommandCall& call) { return handle(call, title); });
    // A failed build prints its error and exits with 1, distinct from the usage error's 2.
    auto app = builder.build(std::move(context));
    if (!app) {
        std::cerr << "build failed: " << app.error() << "\n";
        return 1;
    }
    (*app)->run([](RunEvent event) {
        // Indexed by the RunEventKind value, so this list has to follow the enum's order.
        static const char* names[] = {"ready", "exit_requested", "exit"};
        // At ready the windows and their web views exist, so this is when the load hooks are
        // connected.
        if (event.kind == RunEventKind::ready) print_loads();
        print({{"kind", "run_event"}, {"event", names[static_cast<int>(event.kind)]}});
    });
}
