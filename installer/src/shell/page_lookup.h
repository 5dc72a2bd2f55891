// Looking up the page-file table: finding the file for a request, decoding it, and the policy header of
// HTML responses. Pure functions over whatever table start-up hands the shell; each web-view backend
// calls them for every request.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/application_context.h"

namespace molvex::shell {

// The file for a request path (the URI's path, with or without its leading "/"): a trailing "/" is
// dropped and the path percent-decoded; the empty path means index.html. Tried in turn: the path,
// the path + ".html", the path + "/index.html", then index.html. Null only when none is in the table.
const PageFile* find_page_file(const PageTable& table, std::string_view request_path);

// The file's plain bytes, decoded from its brotli stream.
std::expected<std::vector<std::uint8_t>, std::string> decode_page_file(const PageFile& file);

// An HTML response is one whose file key ends in ".html".
bool is_html_page(const PageFile& file);

// The Content-Security-Policy of HTML responses: the policy with the table's script hashes added to
// its script-src directive (a policy without one is left as it is).
std::string html_content_security_policy(std::string_view policy, const PageTable& table);

}  // namespace molvex::shell
