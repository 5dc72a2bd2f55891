// A web view whose size is the one it is given, never its page's.
#pragma once

#include <webkit2/webkit2.h>

namespace molvex::shell::webkitgtk {

// A WebKitWebView that asks its window for no room of its own: WebKit reports the page's size as
// the view's natural size, which would grow a window that cannot be resized to fit a tall page.
// Its size comes from gtk_widget_set_size_request alone. Takes the same construction properties.
GType fixed_size_view_get_type();

}  // namespace molvex::shell::webkitgtk
