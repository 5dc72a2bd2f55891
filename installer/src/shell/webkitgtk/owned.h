// Owners of the GObject, cairo and GLib main-loop references that the shell's GTK code holds,
// released once when their owner goes, as the platform's scoped handles close system handles.
// GLib's g_autoptr owns what one function holds of the types that declare it.
#pragma once

#include <cairo.h>
#include <glib-object.h>

#include "platform/scoped_handle.h"

namespace molvex::shell::webkitgtk {

// A pointer released by `release`.
template <typename T, auto release>
struct PointerKind {
    using Value = T*;
    static Value none() { return nullptr; }
    static bool valid(Value value) { return value != nullptr; }
    static void close(Value value) { release(value); }
};

template <typename T>
using OwnedObject = platform::ScopedHandle<PointerKind<T, g_object_unref>>;
using OwnedSurface = platform::ScopedHandle<PointerKind<cairo_surface_t, cairo_surface_destroy>>;
using OwnedCairo = platform::ScopedHandle<PointerKind<cairo_t, cairo_destroy>>;
using OwnedRegion = platform::ScopedHandle<PointerKind<cairo_region_t, cairo_region_destroy>>;

// A source on GLib's main loop, removed with its owner. A source whose callback has ended it is
// released, not removed.
struct SourceKind {
    using Value = guint;
    static Value none() { return 0; }
    static bool valid(Value value) { return value != 0; }
    static void close(Value value) { g_source_remove(value); }
};
using OwnedSource = platform::ScopedHandle<SourceKind>;

}  // namespace molvex::shell::webkitgtk
