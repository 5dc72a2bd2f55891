// The yardsticks of the start-up benchmark: a bare GTK window holding a WebKitGTK view, shown
// from its page's first script; nothing else happens.
//   bare_web_view                   one inline page of a heading and a line
//   bare_web_view --first-screen F  the static copy F of the setup's first screen, served with the
//                                   setup's own page files through its page scheme
//   bare_web_view --capture F       not timed: boots the setup's page against a stand-in bridge
//                                   that answers setup_info as the setup would on this machine,
//                                   and writes the first screen it draws, without scripts, to F
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/page_table.h"
#include "main/setup_info.h"
#include "pack/pack.h"
#include "shell/webkitgtk/page_scheme.h"

namespace {

using molvex::shell::PageFile;
using molvex::shell::PageTable;
using molvex::shell::webkitgtk::PageScheme;

constexpr const char* one_line_page =
    "<!doctype html><html><head><meta charset='utf-8'><title>bare</title></head>"
    "<body style='margin:0;background:#0a0a0b;color:#f4f4f5;font:15px sans-serif'>"
    "<h1 style='margin:40px'>Install</h1><p style='margin:40px'>A bare web view.</p>"
    "<script>webkit.messageHandlers.show.postMessage('')</script></body></html>";

constexpr std::string_view show_script = "<script>webkit.messageHandlers.show.postMessage('')</script>";

// Stands in for the shell's bridge: setup_info answers, the window's show() hands the drawn
// document back (with the state of its fields written into their markup), the rest does nothing.
std::string stand_in_bridge(const std::string& setup_info_json) {
    return "(() => { const info = " + setup_info_json + ";"
           "const capture = () => {"
           "  for (const input of document.querySelectorAll('input')) {"
           "    input.toggleAttribute('checked', input.checked); input.setAttribute('value', input.value); }"
           "  for (const script of document.querySelectorAll('script')) script.remove();"
           "  webkit.messageHandlers.captured.postMessage('<!doctype html>' + document.documentElement.outerHTML);"
           "  return Promise.resolve(); };"
           "const appWindow = { show: capture, minimize: () => Promise.resolve(), close: () => Promise.resolve() };"
           "window.__shellHost = { currentWindow: () => appWindow, listen: () => Promise.resolve(() => {}),"
           "  invoke: (cmd) => cmd === 'setup_info' ? Promise.resolve(info) : Promise.reject('not here') }; })();";
}

std::optional<std::string> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The setup's page files with the static first screen in place of index.html.
struct FirstScreenTable {
    std::vector<std::uint8_t> index;
    std::vector<PageFile> files;
    PageTable table;
};

bool make_first_screen_table(const std::string& page, FirstScreenTable& out) {
    std::string html = page;
    const auto body_end = html.rfind("</body>");
    html.insert(body_end == std::string::npos ? html.size() : body_end, show_script);
    auto packed = molvex::pack::brotli_compress(
        std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()));
    if (!packed) return false;
    out.index = std::move(*packed);
    for (const PageFile& file : molvex::config::page_table().files) {
        out.files.push_back(file.key == "/index.html" ? PageFile{file.key, out.index} : file);
    }
    out.table = PageTable{out.files, {}};
    return true;
}

struct Capture {
    const char* path;
    int status = 1;
};

void show(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer window) { gtk_widget_show(GTK_WIDGET(window)); }

void captured(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& capture = *static_cast<Capture*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::ofstream out(capture.path, std::ios::binary | std::ios::trunc);
    out << text;
    g_free(text);
    capture.status = out ? 0 : 1;
    gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) return 1;
    const std::string_view mode = argc > 2 ? argv[1] : "";
    const bool first_screen = mode == "--first-screen", capturing = mode == "--capture";
    if (argc > 1 && !first_screen && !capturing) {
        std::fprintf(stderr, "usage: bare_web_view [--first-screen FILE | --capture FILE]\n");
        return 2;
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare Web View");
    gtk_window_set_default_size(GTK_WINDOW(window), 780, 520);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    // Frameless as the setup window is: a look is the page alone, whoever draws frames.
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    WebKitUserContentManager* scripts = webkit_user_content_manager_new();
    g_signal_connect(scripts, "script-message-received::show", G_CALLBACK(show), window);
    webkit_user_content_manager_register_script_message_handler(scripts, "show");
    Capture capture{capturing ? argv[2] : nullptr};
    if (capturing) {
        const std::string bridge = stand_in_bridge(molvex::app::to_json(molvex::app::read_setup_info(false)));
        WebKitUserScript* script =
            webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(scripts, script);
        webkit_user_script_unref(script);
        g_signal_connect(scripts, "script-message-received::captured", G_CALLBACK(captured), &capture);
        webkit_user_content_manager_register_script_message_handler(scripts, "captured");
    }
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", scripts, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    FirstScreenTable static_table;
    std::optional<PageScheme> scheme;
    if (first_screen) {
        const auto page = read_file(argv[2]);
        if (!page || !make_first_screen_table(*page, static_table)) {
            std::fprintf(stderr, "cannot read the first screen %s\n", argv[2]);
            return 1;
        }
        scheme.emplace(static_table.table, "");
    } else if (capturing) {
        static const PageTable setup_table = molvex::config::page_table();
        scheme.emplace(setup_table, "");
    }
    if (scheme) {
        scheme->register_on(webkit_web_view_get_context(WEBKIT_WEB_VIEW(view)));
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), molvex::shell::webkitgtk::page_uri("index.html").c_str());
    } else {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), one_line_page, "about:blank");
    }
    gtk_main();
    return capturing ? capture.status : 0;
}
