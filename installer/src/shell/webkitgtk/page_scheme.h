// The custom URI scheme that serves the embedded page files to the web view.
#pragma once

#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/application_context.h"

namespace molvex::shell::webkitgtk {

inline constexpr std::string_view page_scheme = "pagehost";
// Every URI of the embedded page starts with this; a page elsewhere is not local.
inline constexpr std::string_view page_origin_prefix = "pagehost://localhost/";

std::string page_uri(std::string_view page);

// The file's content type, from its name.
std::string_view content_type_for(std::string_view key);

class PageScheme {
public:
    // html_policy: the Content-Security-Policy value of every HTML response; empty for none.
    PageScheme(const PageTable& pages, std::string html_policy);
    // Registers the scheme on the web context; the object must live as long as the context.
    void register_on(WebKitWebContext* context);

private:
    static void on_request(WebKitURISchemeRequest* request, gpointer self);
    void serve(WebKitURISchemeRequest* request) const;

    const PageTable& pages_;
    std::string html_policy_;
};

}  // namespace molvex::shell::webkitgtk
