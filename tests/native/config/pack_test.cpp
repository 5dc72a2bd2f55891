// The build tool's hashes and its refusals of a page folder that does not fit the hash list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "pack/pack.h"

namespace molvex::pack {
namespace {

namespace fs = std::filesystem;

// The result is a CSP hash source: the SHA-256 of the bytes, Base64-encoded, after "sha256-", in
// single quotes.
TEST(ScriptHashSource, Base64OfTheSha256InQuotes) {
    const std::string_view script = "alert('Hello, world.');";
    EXPECT_EQ(script_hash_source({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()}),
              "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='");
}

class PageTableSource : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps parallel test processes out of each other's directory.
        dir_ = fs::temp_directory_path() / ("molvex-pack-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        // Each file holds its own name as content, so a.js and b.js hash differently.
        for (const char* name : {"index.html", "a.js", "b.js"}) std::ofstream(dir_ / name) << name;
    }
    // Removes the directory and everything in it after each test.
    void TearDown() override { fs::remove_all(dir_); }

    // Makes a page keyed "/name" whose file is read from the temporary directory.
    PageSource page(const std::string& name) const { return {"/" + name, dir_ / name}; }

    fs::path dir_;
};

TEST_F(PageTableSource, HashesTheScriptsInTheGivenOrder) {
    // The order list names b.js before a.js, the reverse of the page order.
    const auto source = page_table_source({page("index.html"), page("a.js"), page("b.js")}, {"/b.js", "/a.js"});
    ASSERT_TRUE(source) << source.error();
    const std::string hash_a = script_hash_source(read_file(dir_ / "a.js").value());
    const std::string hash_b = script_hash_source(read_file(dir_ / "b.js").value());
    // Hashes appear in the order list's order, not the page list's.
    EXPECT_LT(source->find(hash_b), source->find(hash_a));
    // Page files are numbered in page order, so index.html, given first, becomes file_0.
    EXPECT_NE(source->find("{\"/index.html\", file_0}"), std::string::npos);
}

TEST_F(PageTableSource, NamedScriptMissingFromThePages) {
    const auto source = page_table_source({page("index.html"), page("a.js"), page("b.js")}, {"/a.js", "/b.js", "/c.js"});
    EXPECT_EQ(source.error(), "the script hash list needs /c.js, which is not among the page files");
}

// A script page left out of the order list is refused, even when every name in the list is found.
TEST_F(PageTableSource, ScriptWithoutAPlaceInTheOrder) {
    const auto source = page_table_source({page("a.js"), page("b.js")}, {"/a.js"});
    EXPECT_EQ(source.error(), "page script /b.js has no place in the script hash order");
}

TEST_F(PageTableSource, UnreadableFile) {
    // gone.css is never created, so reading it fails and the error names its full path.
    const auto source = page_table_source({page("index.html"), {"/gone.css", dir_ / "gone.css"}}, {});
    EXPECT_EQ(source.error(), "cannot read " + (dir_ / "gone.css").string());
}

}  // namespace
}  // namespace molvex::pack
