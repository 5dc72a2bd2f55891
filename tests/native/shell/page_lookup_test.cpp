// Finding, decoding and policy-stamping page files, on a small table of our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/page_lookup.h"
#include "pack/pack.h"

namespace molvex::shell {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A table whose every file holds its own key as text.
struct FixtureTable {
    explicit FixtureTable(std::vector<std::string_view> keys) {
        // Every stream is stored before any PageFile is made from streams[i], so files are only
        // built once the vector has stopped growing.
        for (const std::string_view key : keys) streams.push_back(*pack::brotli_compress(bytes_of(key)));
        for (std::size_t i = 0; i < keys.size(); ++i) files.push_back({keys[i], streams[i]});
    }
    // No script hashes, so the policy header is not affected by this table.
    PageTable table() const { return {files, {}}; }

    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<PageFile> files;
};

struct LookupCase {
    std::string_view request;
    std::string_view found;
};

// Lets gtest print a failing case as request -> expected key.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << '"' << c.request << "\" -> " << c.found; }

class FindPageFile : public testing::TestWithParam<LookupCase> {};

TEST_P(FindPageFile, FollowsTheFallbacks) {
    // Holds both "/guide" and "/guide.html", so the cases can show that an exact key wins over the
    // ".html" fallback.
    const FixtureTable fixture({"/index.html", "/js/lib.js", "/about.html", "/docs/index.html", "/guide",
                                "/guide.html", "/css/my style.css", "/fonts/Geist-Variable.woff2"});
    const PageFile* file = find_page_file(fixture.table(), GetParam().request);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->key, GetParam().found);
}

// Tried in order: the exact key, then ".html" added, then "/index.html" added, and finally
// "/index.html" itself. Percent escapes are decoded first, including %2F. A malformed escape stays
// as written and falls through to the last resort.
INSTANTIATE_TEST_SUITE_P(Requests, FindPageFile,
                         testing::Values(LookupCase{"", "/index.html"},                  // the origin's root
                                         LookupCase{"/", "/index.html"},                 //
                                         LookupCase{"/index.html", "/index.html"},       //
                                         LookupCase{"/js/lib.js", "/js/lib.js"},         // the path itself
                                         LookupCase{"js/lib.js", "/js/lib.js"},          // without its "/"
                                         LookupCase{"/js/lib.js/", "/js/lib.js"},        // trailing "/" dropped
                                         LookupCase{"/about", "/about.html"},            // + ".html"
                                         LookupCase{"/docs", "/docs/index.html"},        // + "/index.html"
                                         LookupCase{"/docs/", "/docs/index.html"},       //
                                         LookupCase{"/guide", "/guide"},                 // exact key first
                                         LookupCase{"/css/my%20style.css", "/css/my style.css"},
                                         LookupCase{"/fonts/Geist%2dVariable%2Ewoff2", "/fonts/Geist-Variable.woff2"},
                                         LookupCase{"/js%2Flib.js", "/js/lib.js"},
                                         LookupCase{"/missing.js", "/index.html"},       // last resort
                                         LookupCase{"/js/lib.j%", "/index.html"},        // "%" kept as written
                                         LookupCase{"/%zzjs/lib.js", "/index.html"},
                                         LookupCase{"/../index.html", "/index.html"}));

TEST(FindPageFileWithoutIndex, MissingFileFindsNothing) {
    const FixtureTable fixture({"/js/lib.js"});
    // Without "/index.html" there is no last resort, so both a missing file and the root find
    // nothing.
    EXPECT_EQ(find_page_file(fixture.table(), "/missing.js"), nullptr);
    EXPECT_EQ(find_page_file(fixture.table(), "/"), nullptr);
    EXPECT_NE(find_page_file(fixture.table(), "/js/lib.js"), nullptr);
}

TEST(DecodePageFile, GivesThePlainBytes) {
    const FixtureTable fixture({"/index.html"});
    EXPECT_EQ(decode_page_file(fixture.files[0]), bytes_of("/index.html"));
}

TEST(DecodePageFile, LargeIncompressibleFile) {
    std::vector<std::uint8_t> plain(1024 * 1024);
    std::uint32_t state = 12345;
    // Takes the top byte of each linear congruential step, which gives 1 MiB that barely
    // compresses and tests decoding into a large output.
    for (auto& byte : plain) byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    const auto stream = *pack::brotli_compress(plain);
    EXPECT_EQ(decode_page_file({"/big.bin", stream}), plain);
}

TEST(DecodePageFile, DamagedStreamsFail) {
    const auto stream = *pack::brotli_compress(bytes_of(std::string(1000, 'x') + "tail"));

    const std::span<const std::uint8_t> cut(stream.data(), stream.size() - 2);
    // Dropping the last two bytes leaves a stream that ends early.
    EXPECT_EQ(decode_page_file({"/a.css", cut}).error(), "incomplete brotli stream in /a.css");

    std::vector<std::uint8_t> trailing = stream;
    trailing.push_back(0);
    // A single extra zero byte after a complete stream is reported, not ignored.
    EXPECT_EQ(decode_page_file({"/a.css", trailing}).error(), "data after the brotli stream in /a.css");

    const std::vector<std::uint8_t> garbage(64, 0xFF);
    // Bytes that are not brotli fail with a message that starts with the file key; the decoder's
    // own detail follows the colon.
    EXPECT_TRUE(decode_page_file({"/a.css", garbage}).error().starts_with("corrupt brotli stream in /a.css: "));
}

TEST(IsHtmlPage, GoesByTheFoundKey) {
    EXPECT_TRUE(is_html_page({"/index.html", {}}));
    EXPECT_TRUE(is_html_page({"/docs/index.html", {}}));
    EXPECT_FALSE(is_html_page({"/js/lib.js", {}}));
    // Only the key's extension counts; "/html" has none.
    EXPECT_FALSE(is_html_page({"/html", {}}));
}

TEST(HtmlContentSecurityPolicy, AddsTheHashesToScriptSrcOnly) {
    const std::string_view hashes[] = {"'sha256-A='", "'sha256-B='"};
    // Hashes are appended to the script-src directive alone, and script-src-elem is not mistaken
    // for it. With no script-src, or with no hashes, the policy comes back unchanged.
    const PageTable table{{}, hashes};
    EXPECT_EQ(html_content_security_policy("default-src 'self'; script-src 'self'; style-src 'self'", table),
              "default-src 'self'; script-src 'self' 'sha256-A=' 'sha256-B='; style-src 'self'");
    EXPECT_EQ(html_content_security_policy("script-src-elem 'self'; script-src 'self'", table),
              "script-src-elem 'self'; script-src 'self' 'sha256-A=' 'sha256-B='");
    EXPECT_EQ(html_content_security_policy("default-src 'self'", table), "default-src 'self'");
    EXPECT_EQ(html_content_security_policy("default-src 'self'; script-src 'self'", {}),
              "default-src 'self'; script-src 'self'");
}

}  // namespace
}  // namespace molvex::shell
