#include "shell/webkitgtk/page_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gdk/gdkx.h>

#include "shell/webkitgtk/fixed_size_view.h"
#include "shell/webkitgtk/page_scheme.h"
#include "shell/webkitgtk/picture_match.h"
#include "shell/webkitgtk/window_fit.h"

namespace molvex::shell::webkitgtk {
namespace {

constexpr const char* message_handler = "shellHostCall";

// Resolves once the page has rendered two frames after the call: the first holds what the page
// had drawn when it asked to be shown. Runs in a world of its own, out of the page's reach.
constexpr const char* two_frames_script =
    "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));";
constexpr const char* shell_world = "shell-window";
// A page whose drawing never reaches the view is shown all the same, well after any loaded start.
constexpr guint reveal_deadline_ms = 6000;
// How soon a window held undrawn looks again at its view: about a frame.
constexpr guint held_recheck_ms = 16;
// How clear a compositing manager draws a window, 0 to 0xffffffff; opaque when absent.
constexpr const char* opacity_property = "_NET_WM_WINDOW_OPACITY";

// Tells the bridge script which window it lives in; runs before it.
std::string window_label_script(const std::string& label) {
    return "Object.defineProperty(window, '__shellHostWindow', { value: " +
           Json(label).dump(-1, ' ', true, Json::error_handler_t::replace) + ", configurable: true });";
}

void add_user_script(WebKitUserContentManager* manager, const std::string& source) {
    g_autoptr(WebKitUserScript) script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
}

GdkRGBA to_gdk(Rgba colour) {
    return {colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0};
}

void paint_background(GtkWindow* window, Rgba colour) {
    g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
    std::string css = "window { background-color: rgba(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) +
                      ", " + std::to_string(colour.b) + ", " + std::to_string(colour.a / 255.0) + "); }";
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return;
    g_autoptr(GBytes) pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    g_autoptr(GdkPixbuf) pixbuf =
        gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    gtk_window_set_icon(window, pixbuf);
}

// A frameless window keeps its shadow only through client-side decorations with an empty title
// bar. A compositing screen draws them, and the window manager must know where the shadow ends:
// one that does not frames the whole window, shadow and all, with a light border.
bool draws_client_shadow(GdkScreen* screen) {
    if (gdk_screen_get_rgba_visual(screen) == nullptr || !gdk_screen_is_composited(screen)) return false;
    if (!GDK_IS_X11_SCREEN(screen)) return true;
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_GTK_FRAME_EXTENTS"));
}

void set_frame(GtkWindow* window, const WindowConfig& config) {
    if (config.decorations) return;
    GdkScreen* screen = gtk_window_get_screen(window);
    if (config.shadow && draws_client_shadow(screen)) {
        gtk_widget_set_visual(GTK_WIDGET(window), gdk_screen_get_rgba_visual(screen));
        gtk_window_set_titlebar(window, gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
        return;
    }
    gtk_window_set_decorated(window, FALSE);
}

// WebKitGTK composites the page's layers on a thread of its own, and now and then put a layer on
// the screen before it was painted: for a frame or three a button, the title bar's name or the
// whole body was missing, most often around a theme change. Painted in one piece, every frame is
// whole. View transitions need the compositor, so they go with it: a theme change is instant.
OwnedObject<WebKitSettings> page_settings() {
    OwnedObject<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_autoptr(WebKitFeatureList) features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::string_view(webkit_feature_get_identifier(feature)) == "ViewTransitions") {
            webkit_settings_set_feature_enabled(settings.get(), feature, FALSE);
        }
    }
    return settings;
}

// Logs why an asynchronous call failed, unless the window went away first.
void log_failure(const char* what, const GError* error) {
    if (error != nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_warning("%s failed: %s", what, error->message);
    }
}

// A drag that began in another program: the web view would open a dropped file as its page or
// type its name into a field, so the shell takes such drags itself and accepts none of them.
bool from_another_program(GdkDragContext* context) { return gtk_drag_get_source_widget(context) == nullptr; }

// A Wayland client does not know where the pointer is, and a seat may have none: there the
// compositor places the window, most likely on the primary monitor.
Area work_area_under_pointer(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    GdkMonitor* monitor = nullptr;
    if (pointer != nullptr && GDK_IS_X11_DISPLAY(display)) {
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {area.x, area.y, area.width, area.height};
}

// How much the desktop enlarges text, which WebKitGTK applies to the whole page.
double text_scale(GtkWindow* window) {
    const double dpi = gdk_screen_get_resolution(gtk_window_get_screen(window));
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace

GtkPageWindow::GtkPageWindow(const WindowConfig& config, const ApplicationContext& context,
                             WebKitWebContext* web_context, Hooks hooks)
    : config_(config), hooks_(std::move(hooks)), cancellable_(g_cancellable_new()) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config.title.c_str());
    const Extent page{static_cast<int>(std::lround(config.width)), static_cast<int>(std::lround(config.height))};
    const WindowFit fit = fit_window(page, text_scale(window_), work_area_under_pointer(window_));
    const int width = fit.window.width;
    const int height = fit.window.height;
    gtk_window_set_default_size(window_, width, height);
    gtk_window_set_resizable(window_, config.resizable);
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

    g_autoptr(WebKitUserContentManager) manager = webkit_user_content_manager_new();
    add_user_script(manager, window_label_script(config.label));
    for (const auto& script : context.bridge_scripts) add_user_script(manager, script);
    g_signal_connect(manager, (std::string("script-message-received::") + message_handler).c_str(),
                     G_CALLBACK(&GtkPageWindow::on_message), this);
    webkit_user_content_manager_register_script_message_handler(manager, message_handler);

    const OwnedObject<WebKitSettings> settings = page_settings();
    view_ = WEBKIT_WEB_VIEW(g_object_new(fixed_size_view_get_type(), "web-context", web_context, "user-content-manager",
                                         manager, "settings", settings.get(), nullptr));
    if (config.background) {
        GdkRGBA colour = to_gdk(*config.background);
        webkit_web_view_set_background_color(view_, &colour);
    }
    webkit_web_view_set_zoom_level(view_, fit.zoom);
    // A window that cannot be resized takes its size from its content, which asks for exactly this.
    if (!config.resizable) gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkPageWindow::on_load_changed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkPageWindow::on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(&GtkPageWindow::on_create), this);
    if (config.drag_drop) {
        g_signal_connect(view_, "drag-motion", G_CALLBACK(&GtkPageWindow::on_drag_motion), this);
        g_signal_connect(view_, "drag-drop", G_CALLBACK(&GtkPageWindow::on_drag_drop), this);
        g_signal_connect(view_, "drag-leave", G_CALLBACK(&GtkPageWindow::on_drag_leave), this);
    }
    g_signal_connect_after(view_, "draw", G_CALLBACK(&GtkPageWindow::on_view_drawn), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&GtkPageWindow::on_button_press), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkPageWindow::on_destroy), this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    hooks_.bridge->attach(*this);
}

void GtkPageWindow::open() {
    webkit_web_view_load_uri(view_, page_uri(config_.page).c_str());
    if (config_.visible) {
        show();
    } else {
        map_unseen();
    }
}

void GtkPageWindow::move_to_its_place() {
    if (!config_.center) return;
    Extent size;
    gtk_window_get_size(window_, &size.width, &size.height);
    const Area place = place_window(size, work_area_under_pointer(window_));
    gtk_window_move(window_, place.x, place.y);
}

// Mapped at its place with nothing of it on the screen, so that the web view draws. A compositing
// X window manager is told the window is clear: it would never draw a window of empty shape, and
// one that paces the program's drawing by its own frames (mutter) then leaves GTK waiting, drawing
// nothing. Without a compositor an empty shape shows nothing. A Wayland compositor neither lets a
// window be placed nor hidden, but shows it only once it has drawn a frame: GTK draws none while
// the window's updates are held, and the view draws its page all the same.
void GtkPageWindow::map_unseen() {
    move_to_its_place();
    gtk_widget_realize(GTK_WIDGET(window_));
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!GDK_IS_X11_WINDOW(surface)) {
        hiding_ = Hiding::undrawn;
        gdk_window_freeze_updates(surface);
    } else if (gdk_screen_is_composited(gtk_window_get_screen(window_))) {
        hiding_ = Hiding::clear;
        // Set on the X window itself: GTK keeps a toplevel's opacity to itself until it changes.
        const long clear = 0;
        gdk_property_change(surface, gdk_atom_intern_static_string(opacity_property),
                            gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                            reinterpret_cast<const guchar*>(&clear), 1);
    } else {
        hiding_ = Hiding::empty_shape;
        const OwnedRegion nothing(cairo_region_create());
        gdk_window_shape_combine_region(surface, nothing.get(), 0, 0);
    }
    gtk_widget_show(GTK_WIDGET(window_));
    stage_ = Stage::unseen;
}

void GtkPageWindow::run_script(const std::string& script) {
    if (window_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        cancellable_.get(), &GtkPageWindow::on_script_run, nullptr);
}

void GtkPageWindow::on_script_run(GObject* view, GAsyncResult* result, gpointer) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    log_failure("a script for the page", error);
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
    if (window_ == nullptr || stage_ == Stage::revealing) return;
    if (stage_ == Stage::unseen) return reveal_when_drawn();
    if (stage_ == Stage::unmapped) move_to_its_place();
    stage_ = Stage::shown;
    gtk_widget_show(GTK_WIDGET(window_));
    if (config_.focus) gtk_window_present(window_);
}

void GtkPageWindow::reveal_when_drawn() {
    stage_ = Stage::revealing;
    reveal_deadline_.reset(g_timeout_add(reveal_deadline_ms, &GtkPageWindow::on_reveal_deadline, this));
    webkit_web_view_call_async_javascript_function(view_, two_frames_script, -1, nullptr, shell_world, nullptr,
                                                   cancellable_.get(), &GtkPageWindow::on_frames_rendered, this);
}

void GtkPageWindow::on_frames_rendered(GObject* view, GAsyncResult* result, gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    log_failure("waiting for the page's frames", error);
    if (window.window_ == nullptr || window.stage_ != Stage::revealing) return;
    // The page's own painting of itself is what the view must show before the window comes in;
    // the view may lag behind it by some frames.
    webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                 window.cancellable_.get(), &GtkPageWindow::on_page_painted, self);
}

void GtkPageWindow::on_page_painted(GObject* view, GAsyncResult* result, gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    g_autoptr(GError) error = nullptr;
    OwnedSurface picture(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error));
    log_failure("a snapshot of the page", error);
    if (!picture || window.window_ == nullptr || window.stage_ != Stage::revealing) return;
    window.page_picture_ = std::move(picture);
    // The view may hold that drawing already and draw nothing more.
    if (!window.reveal_check_) window.reveal_check_.reset(g_idle_add(&GtkPageWindow::on_reveal_check, self));
}

gboolean GtkPageWindow::on_view_drawn(GtkWidget*, cairo_t*, gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    if (window.stage_ != Stage::revealing || !window.page_picture_ || window.looking_) return FALSE;
    // Looked at once this drawing is over.
    if (!window.reveal_check_) window.reveal_check_.reset(g_idle_add(&GtkPageWindow::on_reveal_check, self));
    return FALSE;
}

gboolean GtkPageWindow::on_reveal_check(gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    window.reveal_check_.release();
    if (window.window_ == nullptr) return G_SOURCE_REMOVE;
    if (window.view_shows_page()) {
        window.reveal();
    } else if (window.hiding_ == Hiding::undrawn) {
        // While the window's updates are held, nothing draws the view to say it has changed.
        window.reveal_check_.reset(g_timeout_add(held_recheck_ms, &GtkPageWindow::on_reveal_check, self));
    }
    return G_SOURCE_REMOVE;
}

gboolean GtkPageWindow::on_reveal_deadline(gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    window.reveal_deadline_.release();
    if (window.window_ == nullptr) return G_SOURCE_REMOVE;
    g_warning("the window was shown before its view held the page's drawing");
    window.reveal();
    return G_SOURCE_REMOVE;
}

bool GtkPageWindow::view_shows_page() {
    cairo_surface_t* expected = page_picture_.get();
    const int width = cairo_image_surface_get_width(expected);
    const int height = cairo_image_surface_get_height(expected);
    if (width <= 0 || height <= 0) return true;
    // The snapshot holds the view's device pixels, but on a scaled screen it says scale 1.
    GtkWidget* view = GTK_WIDGET(view_);
    const int view_width = gtk_widget_get_allocated_width(view);
    const int view_height = gtk_widget_get_allocated_height(view);
    if (view_width <= 0 || view_height <= 0) return false;
    const OwnedSurface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    cairo_surface_set_device_scale(picture.get(), static_cast<double>(width) / view_width,
                                   static_cast<double>(height) / view_height);
    {
        const OwnedCairo cr(cairo_create(picture.get()));
        looking_ = true;
        gtk_widget_draw(view, cr.get());
        looking_ = false;
    }
    cairo_surface_flush(picture.get());
    cairo_surface_flush(expected);
    const auto rows = [](cairo_surface_t* surface) {
        return PixelRows{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                         cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
    };
    return shows_picture(rows(picture.get()), rows(expected));
}

void GtkPageWindow::reveal() {
    cancel_reveal_timers();
    stage_ = Stage::shown;
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
    switch (hiding_) {
        case Hiding::clear:
            gdk_property_delete(surface, gdk_atom_intern_static_string(opacity_property));
            break;
        case Hiding::empty_shape:
            gdk_window_shape_combine_region(surface, nullptr, 0, 0);
            break;
        case Hiding::undrawn:
            gdk_window_thaw_updates(surface);
            break;
    }
    if (config_.focus) gtk_window_present(window_);
}

void GtkPageWindow::cancel_reveal_timers() {
    reveal_check_.reset();
    reveal_deadline_.reset();
    page_picture_.reset();
}

void GtkPageWindow::start_dragging() {
    if (window_ == nullptr || !last_press_) return;
    // The page asks once the press has reached it; a button already up again would leave the
    // window following the pointer until the next press.
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    GdkModifierType buttons{};
    gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &buttons);
    const guint held = last_press_->button >= 1 && last_press_->button <= 5 ? GDK_BUTTON1_MASK << (last_press_->button - 1) : 0;
    if ((buttons & held) == 0) return;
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
    g_autofree char* text = jsc_value_to_string(value);
    window.hooks_.bridge->receive(window, text, window.page_is_local());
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

gboolean GtkPageWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    // The view never leaves the program's own page, and never opens another window.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri != nullptr && std::string_view(uri).starts_with(page_origin_prefix)) return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* GtkPageWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean GtkPageWindow::on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (!from_another_program(context)) return FALSE;
    gdk_drag_status(context, GdkDragAction{}, time);
    return TRUE;
}

gboolean GtkPageWindow::on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (!from_another_program(context)) return FALSE;
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
}

// The view never saw this drag arrive, so it must not see it leave either.
void GtkPageWindow::on_drag_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer) {
    if (from_another_program(context)) g_signal_stop_emission_by_name(view, "drag-leave");
}

void GtkPageWindow::on_destroy(GtkWidget*, gpointer self) {
    auto& window = *static_cast<GtkPageWindow*>(self);
    g_cancellable_cancel(window.cancellable_.get());
    window.cancel_reveal_timers();
    window.window_ = nullptr;
    window.hooks_.bridge->detach(window);
    if (window.hooks_.on_destroyed) window.hooks_.on_destroyed(window);
}

}  // namespace molvex::shell::webkitgtk
