/*
 * Serves the embedded page files. find_page_file turns a request path into a table entry,
 * decode_page_file inflates that entry's brotli bytes, and html_content_security_policy builds the
 * policy for HTML responses from the table's script hashes. Nothing here keeps state; each call
 * reads only the table it is given.
 */
#include "shell/page_lookup.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <brotli/decode.h>

namespace molvex::shell {
namespace {

std::optional<int> hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// "%XX" becomes its byte; a "%" not followed by two hexadecimal digits stays as written.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the percent sign, e.g. "/a%20b" decodes to "/a b", while
        // "/50%" and "%zz" stay as written.
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                out += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

const PageFile* find_key(const PageTable& table, std::string_view key) {
    for (const PageFile& file : table.files) {
        if (file.key == key) return &file;
    }
    return nullptr;
}

}  // namespace

const PageFile* find_page_file(const PageTable& table, std::string_view request_path) {
    // Example: "docs/" becomes "/docs" and is tried as "/docs", "/docs.html" and
    // "/docs/index.html"; "/" and "" both end as "/index.html".
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    if (!path.starts_with('/')) path.insert(0, 1, '/');
    if (path == "/") path = "/index.html";

    // The last key makes every unknown path fall back to index.html, so null means the table has
    // no index.html either.
    for (const std::string& key : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
        if (const PageFile* file = find_key(table, key)) return file;
    }
    return nullptr;
}

std::expected<std::vector<std::uint8_t>, std::string> decode_page_file(const PageFile& file) {
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return std::unexpected("out of memory");

    std::vector<std::uint8_t> plain;
    std::size_t available_in = file.brotli.size();
    const std::uint8_t* next_in = file.brotli.data();
    BrotliDecoderResult result;
    do {
        // No output buffer of our own: the decoder's output is taken as it comes.
        std::size_t available_out = 0;
        // With available_out at zero and no output pointer, the decoder keeps its output
        // internally; the loop repeats while it reports NEEDS_MORE_OUTPUT.
        result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
        while (BrotliDecoderHasMoreOutput(decoder.get())) {
            std::size_t size = 0;
            const std::uint8_t* out = BrotliDecoderTakeOutput(decoder.get(), &size);
            plain.insert(plain.end(), out, out + size);
        }
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    const std::string key(file.key);
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return std::unexpected("incomplete brotli stream in " + key);
    if (result == BROTLI_DECODER_RESULT_ERROR) {
        return std::unexpected("corrupt brotli stream in " + key + ": " +
                               BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
    // Input left over after the stream ends is refused, so a file must hold exactly one brotli
    // stream.
    if (available_in != 0) return std::unexpected("data after the brotli stream in " + key);
    return plain;
}

bool is_html_page(const PageFile& file) { return file.key.ends_with(".html"); }

std::string html_content_security_policy(std::string_view policy, const PageTable& table) {
    std::string hashes;
    for (const std::string_view hash : table.script_hashes) {
        hashes += ' ';
        hashes += hash;
    }

    std::string out;
    while (!policy.empty()) {
        const std::size_t end = policy.find(';');
        const std::string_view directive = policy.substr(0, end);
        policy = end == std::string_view::npos ? std::string_view() : policy.substr(end + 1);

        if (!out.empty()) out += ';';
        out += directive;
        // Leading spaces are skipped before the first word is compared. With hashes H1 and H2, "
        // script-src 'self'" becomes " script-src 'self' H1 H2"; other directives and spacing are
        // copied unchanged.
        const std::string_view words = directive.substr(std::min(directive.find_first_not_of(' '), directive.size()));
        if (words.substr(0, words.find(' ')) == "script-src") out += hashes;
    }
    return out;
}

}  // namespace molvex::shell
