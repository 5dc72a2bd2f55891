#include "shell/webkitgtk/page_window.h"

#include <cmath>

#include "shell/webkitgtk/page_scheme.h"

namespace molvex::shell::webkitgtk {
namespace {

constexpr const char* message_handler = "shellHostCall";

// Tells the bridge script which window it lives in; runs before it.
std::string window_label_script(const std::string& label) {
    return "Object.defineProperty(window, '__shellHostWindow', { value: " +
           Json(label).dump(-1, ' ', true, Json::error_handler_t::replace) + ", configurable: true });";
}

void add_user_script(WebKitUserContentManager* manager, const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

GdkRGBA to_gdk(Rgba colour) {
    return {colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0};
}

void paint_background(GtkWindow* window, Rgba colour) {
    GtkCssProvider* provider = gtk_css_provider_new();
    std::string css = "window { background-color: rgba(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) +
                      ", " + std::to_string(colour.b) + ", " + std::to_string(colour.a / 255.0) + "); }";
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return;
    GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(pixels);
}

// A frameless window keeps its shadow only through client-side decorations with an empty title
// bar, and only a compositing screen draws them.
void set_frame(GtkWindow* window, const WindowConfig& config) {
    if (config.decorations) return;
    GdkScreen* screen = gtk_window_get_screen(window);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    if (config.shadow && rgba != nullptr && gdk_screen_is_composited(screen)) {
        gtk_widget_set_visual(GTK_WIDGET(window), rgba);
        gtk_window_set_titlebar(window, gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
        return;
    }
    gtk_window_set_decorated(window, FALSE);
}

}  // namespace

GtkPageWindow::GtkPageWindow(const WindowConfig& config, const ApplicationContext& context,
                             WebKitWebContext* web_context, Hooks hooks)
    : config_(config), hooks_(std::move(hooks)) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config.title.c_str());
    int width = static_cast<int>(std::lround(config.width));
    int height = static_cast<int>(std::lround(config.height));
    gtk_window_set_default_size(window_, width, height);
    gtk_window_set_resizable(window_, config.resizable);
    if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    set_frame(window_, config);
    gtk_window_set_deletable(window_, config.closable);
    gtk_window_set_focus_on_map(window_, config.focus);
    gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar);
    gtk_window_set_keep_above(window_, config.always_on_top);
    gtk_window_set_keep_below(window_, config.always_on_bottom);
    if (config.visible_on_all_workspaces) gtk_window_stick(window_);
    if (config.maximized) gtk_window_maximize(window_);
    if (config.fullscreen) gtk_window_fullscreen(window_);
    if (config.background) paint_background(window_, *config.background);
    if (context.window_icon) set_icon(window_, *context.window_icon);

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    add_user_script(manager, window_label_script(config.label));
    for (const auto& script : context.bridge_scripts) add_user_script(manager, script);
    g_signal_connect(manager, (std::string("script-message-received::") + message_handler).c_str(),
                     G_CALLBACK(&GtkPageWindow::on_message), this);
    webkit_user_content_manager_register_script_message_handler(manager, message_handler);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                         manager, nullptr));
    g_object_unref(manager);
    if (config.background) {
        GdkRGBA colour = to_gdk(*config.background);
        webkit_web_view_set_background_color(view_, &colour);
    }
    // A window that cannot be resized takes its size from its content.
    if (!config.resizable) gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkPageWindow::on_load_changed), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&GtkPageWindow::on_button_press), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkPageWindow::on_destroy), this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    hooks_.bridge->attach(*this);
}

void GtkPageWindow::open() {
    webkit_web_view_load_uri(view_, page_uri(config_.page).c_str());
    if (config_.visible) show();
}

void GtkPageWindow::run_script(const std::string& script) {
    if (window_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void GtkPageWindow::minimize() {
    if (window_ != nullptr) gtk_window_iconify(window_);
}

void GtkPageWindow::close() {
    // The call arrives inside a signal of the web view; it is destroyed once that has returned.
    // A window never shown has no close request to answer, so it goes at once.
    hooks_.queue->post([this] {
        if (window_ == nullptr) return;
        if (gtk_widget_get_realized(GTK_WIDGET(window_))) {
            gtk_window_close(window_);
        } else {
            gtk_widget_destroy(GTK_WIDGET(window_));
        }
    });
}

void GtkPageWindow::show() {
    if (window_ == nullptr) return;
    gtk_widget_show(GTK_WIDGET(window_));
    if (config_.focus) gtk_window_present(window_);
}

void GtkPageWindow::start_dragging() {
    if (window_ == nullptr || !last_press_) return;
    gtk_window_begin_move_drag(window_, static_cast<gint>(last_press_->button), last_press_->root_x,
                               last_press_->root_y, last_press_->time);
}

void GtkPageWindow::toggle_maximize() {
    if (window_ == nullptr || !config_.resizable || !config_.maximizable) return;
    if (gtk_window_is_maximized(window_)) {
        gtk_window_unmaximize(window_);
    } else {
        gtk_window_maximize(window_);
    }
}

bool GtkPageWindow::page_is_local() const {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr && std::string_view(uri).starts_with(page_origin_prefix);
}

void GtkPageWindow::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (window.window_ == nullptr || !jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    window.hooks_.bridge->receive(window, text, window.page_is_local());
    g_free(text);
}

void GtkPageWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    if (event == WEBKIT_LOAD_COMMITTED) window.hooks_.bridge->page_replaced(window);
}

gboolean GtkPageWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    window.last_press_ = Press{event->button, static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                               event->time};
    return FALSE;
}

void GtkPageWindow::on_destroy(GtkWidget*, gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    window.window_ = nullptr;
    window.hooks_.bridge->detach(window);
    if (window.hooks_.on_destroyed) window.hooks_.on_destroyed(window);
}

}  // namespace molvex::shell::webkitgtk
