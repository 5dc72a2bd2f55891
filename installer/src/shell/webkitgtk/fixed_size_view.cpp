/*
 * Registers a WebKitWebView subclass that changes only its size reports: class_init replaces all
 * four preferred-size functions with ones reporting zero.
 */
#include "shell/webkitgtk/fixed_size_view.h"

namespace molvex::shell::webkitgtk {
namespace {

// The instance and class structs hold only their parent, placed first as GObject subclassing
// requires; the subclass adds no data.
struct FixedSizeView {
    WebKitWebView parent;
};

struct FixedSizeViewClass {
    WebKitWebViewClass parent_class;
};

// GTK raises both to the size request afterwards.
void no_preferred_size(GtkWidget*, gint* minimum, gint* natural) {
    *minimum = 0;
    *natural = 0;
}

void no_preferred_size_for(GtkWidget*, gint, gint* minimum, gint* natural) {
    *minimum = 0;
    *natural = 0;
}

void fixed_size_view_class_init(FixedSizeViewClass* type, gpointer) {
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(type);
    widget->get_preferred_width = no_preferred_size;
    widget->get_preferred_height = no_preferred_size;
    widget->get_preferred_width_for_height = no_preferred_size_for;
    widget->get_preferred_height_for_width = no_preferred_size_for;
}

}  // namespace

GType fixed_size_view_get_type() {
    // A function-local static registers the type once, on the first call.
    static const GType type = g_type_register_static_simple(
        WEBKIT_TYPE_WEB_VIEW, "MolvexFixedSizeView", sizeof(FixedSizeViewClass),
        reinterpret_cast<GClassInitFunc>(fixed_size_view_class_init), sizeof(FixedSizeView), nullptr,
        GTypeFlags{});
    return type;
}

}  // namespace molvex::shell::webkitgtk
