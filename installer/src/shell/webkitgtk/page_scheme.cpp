/*
 * Serves the embedded page files to WebKit under a custom URI scheme. PageScheme registers itself
 * as the scheme handler's user data. For each request, it looks up the path in the page table,
 * decodes the file, and answers with the bytes and a content type guessed from the file's key.
 * HTML pages also get the configured Content-Security-Policy header. Lookup or decode failures
 * finish the request with a GIO error instead.
 */
#include "shell/webkitgtk/page_scheme.h"

#include <array>
#include <utility>

#include "shell/page_lookup.h"

namespace molvex::shell::webkitgtk {
namespace {

// Each failure path in serve ends the request here, and the GError is freed right after finishing.
void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

}  // namespace

std::string page_uri(std::string_view page) {
    return std::string(page_origin_prefix) + std::string(page);
}

std::string_view content_type_for(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> types = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // The first matching suffix wins, so "app.min.js" gets the JavaScript type. Anything unlisted,
    // including a key with no extension, is served as application/octet-stream.
    for (const auto& [extension, type] : types) {
        if (key.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

PageScheme::PageScheme(const PageTable& pages, std::string html_policy)
    : pages_(pages), html_policy_(std::move(html_policy)) {}

void PageScheme::register_on(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, std::string(page_scheme).c_str(), &PageScheme::on_request, this,
                                           nullptr);
}

void PageScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<const PageScheme*>(self)->serve(request);
}

void PageScheme::serve(WebKitURISchemeRequest* request) const {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A request without a path is looked up as the empty string.
    const PageFile* file = find_page_file(pages_, path == nullptr ? "" : path);
    if (file == nullptr) return fail(request, G_IO_ERROR_NOT_FOUND, "no page file for this path");
    auto bytes = decode_page_file(*file);
    if (!bytes) return fail(request, G_IO_ERROR_INVALID_DATA, bytes.error());

    auto size = static_cast<gint64>(bytes->size());
    // g_bytes_new copies the decoded data, so the stream stays valid after bytes goes out of
    // scope. The size passed to the response is the content length.
    GBytes* data = g_bytes_new(bytes->data(), bytes->size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, std::string(content_type_for(file->key)).c_str());
    // Only HTML pages get the header, and only when a policy was configured.
    if (is_html_page(*file) && !html_policy_.empty()) {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Security-Policy", html_policy_.c_str());
        webkit_uri_scheme_response_set_http_headers(response, headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These unrefs balance the response, stream and GBytes created above in this function.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(data);
}

}  // namespace molvex::shell::webkitgtk
