/*
 * Checks extract_payload against fixture payloads built by make_payload, looking at three results:
 * the returned writable file, the temporary Molvex.exe.new in the folder, and the progress values
 * reported. The fixture creates the folder before each test and records every progress value, each
 * of which must come under the step "extract". Tests cover chunked writing and its progress,
 * overwriting a leftover, damaged or cut deflate data, the digest check, the sharing mode that
 * locks the file while it is written and held, and the error when the temporary file cannot be
 * opened.
 */
#include "setup/payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_writes.h"
#include "fixture_payload.h"
#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"

namespace molvex::setup {
namespace {

using testing::FixturePayload;
using testing::make_payload;
using testing::sample_bytes;

constexpr std::string_view folder = "C:\\Program Files\\Molvex";
// The file that extraction writes to: the executable's name plus ".new", inside the folder.
constexpr std::string_view temporary = "C:\\Program Files\\Molvex\\Molvex.exe.new";
// Passed as extract_payload's pause argument; zero keeps the tests from waiting.
constexpr std::chrono::milliseconds no_pause{0};

class ExtractPayload : public testing::MachineFiles {
protected:
    void SetUp() override {
        testing::MachineFiles::SetUp();
        ASSERT_TRUE(platform::create_directories(folder));
    }

    // Every call goes through the recording callback, so a test can read the progress values
    // afterwards.
    std::expected<platform::WritableFile, std::string> extract(const Payload& payload) {
        return extract_payload([this](std::string_view step, double value) {
            EXPECT_EQ(step, "extract");
            values.push_back(value);
        }, folder, payload, no_pause);
    }

    // Progress values in the order they were reported; the tests expect one per chunk written.
    std::vector<double> values;
};

TEST_F(ExtractPayload, WritesTheExecutableInFullChunksWithRisingProgressEndingAtFourFifths) {
    // Three full chunks and one short one.
    const FixturePayload payload = make_payload(sample_bytes(3 * chunk_size + 1000));
    ASSERT_TRUE(extract(payload.view()));

    EXPECT_EQ(read_file(temporary), payload.plain);
    ASSERT_EQ(values.size(), 4u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double written = static_cast<double>(std::min((i + 1) * chunk_size, payload.plain.size()));
        // Progress maps the bytes written into 0.05 to 0.8. For example, after the first of four
        // chunks, written is chunk_size, so the value is 0.05 + 0.75 * chunk_size / (3 *
        // chunk_size + 1000).
        EXPECT_EQ(values[i], 0.05 + 0.75 * (written / static_cast<double>(payload.plain.size())));
    }
    // Once all bytes are written the ratio is 1, giving 0.05 + 0.75.
    EXPECT_EQ(values.back(), 0.8);
}

TEST_F(ExtractPayload, OverwritesALeftoverFromItsFirstByte) {
    // The leftover is longer than the new content, so equality below also shows that the file was
    // cut to the new length.
    write_file(temporary, std::vector<std::uint8_t>(3 * chunk_size, 0xAA));
    const FixturePayload payload = make_payload(sample_bytes(70'000));
    ASSERT_TRUE(extract(payload.view()));
    EXPECT_EQ(read_file(temporary), payload.plain);
}

TEST_F(ExtractPayload, AnUnreadablePlainSizeOnlyChangesTheProgressValues) {
    FixturePayload payload = make_payload(sample_bytes(1000));
    payload.plain_size_text = "5 MB";
    ASSERT_TRUE(extract(payload.view()));
    // The expected value is the progress formula with a total of one byte: 1000 bytes written
    // gives 0.05 + 0.75 * 1000.
    EXPECT_EQ(values, std::vector<double>{0.05 + 0.75 * 1000.0});
}

TEST_F(ExtractPayload, ADamagedPayloadNeverSucceeds) {
    const std::string corrupt = "The installer is damaged: corrupt deflate stream";
    const std::string mismatch = "The installer is damaged. Download it again from the Molvex website.";
    const FixturePayload good = make_payload(sample_bytes(600'000));
    int corrupt_seen = 0;
    int mismatch_seen = 0;
    // Flips one bit at roughly 97 evenly spaced offsets across the compressed stream. A flip
    // either breaks inflation, which leaves the partial file in place, or inflates to other bytes
    // whose digest differs, which deletes the file. Both outcomes must happen at least once.
    for (std::size_t at = 0; at < good.deflate.size(); at += good.deflate.size() / 97) {
        SCOPED_TRACE("byte " + std::to_string(at));
        FixturePayload damaged = good;
        damaged.deflate[at] ^= 0x10;
        auto result = extract(damaged.view());
        ASSERT_FALSE(result);
        if (result.error() == corrupt) {
            ++corrupt_seen;
            EXPECT_TRUE(file_exists(temporary)) << "the partial file stays";
        } else {
            ASSERT_EQ(result.error(), mismatch);
            ++mismatch_seen;
            EXPECT_FALSE(file_exists(temporary)) << "a file that does not match is deleted";
        }
    }
    EXPECT_GT(corrupt_seen, 0);
    EXPECT_GT(mismatch_seen, 0);
}

TEST_F(ExtractPayload, AStreamCutShortIsIncompleteAndLeavesThePartialFile) {
    FixturePayload payload = make_payload(sample_bytes(2 * chunk_size));
    // Keeping two thirds of the compressed bytes ends the stream early, after some whole chunks
    // have already been written.
    payload.deflate.resize(payload.deflate.size() * 2 / 3);
    auto result = extract(payload.view());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "The installer is damaged: incomplete deflate stream");
    EXPECT_TRUE(file_exists(temporary));
    EXPECT_FALSE(values.empty()) << "the chunks before the cut were written and reported";
}

TEST_F(ExtractPayload, AnUpperCaseDigestNeverMatches) {
    FixturePayload payload = make_payload(sample_bytes(1000));
    // The digest is compared as text, so an upper-case copy of the same hex digest is rejected.
    for (char& c : payload.sha256_hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto result = extract(payload.view());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "The installer is damaged. Download it again from the Molvex website.");
    EXPECT_FALSE(file_exists(temporary));
}

TEST_F(ExtractPayload, NobodyElseMayWriteOrDeleteTheFileWhileItIsWrittenAndChecked) {
    const FixturePayload payload = make_payload(sample_bytes(2 * chunk_size));
    std::vector<platform::OsError> refusals;
    // Runs at each progress report, while extraction still holds the file. Two chunks give two
    // reports, so four attempts are made: an open with full sharing and a delete each time. All
    // four must fail with a sharing violation.
    auto result = extract_payload([&](std::string_view, double) {
        auto writer = platform::create_for_writing(
            temporary, platform::share::read | platform::share::write | platform::share::remove);
        refusals.push_back(writer ? platform::OsError{} : writer.error());
        auto deleted = platform::delete_file(temporary);
        refusals.push_back(deleted ? platform::OsError{} : deleted.error());
    }, folder, payload.view(), no_pause);
    ASSERT_TRUE(result);
    EXPECT_EQ(refusals, std::vector<platform::OsError>(4, {platform::win32::ERROR_SHARING_VIOLATION}));
    EXPECT_EQ(read_file(temporary), payload.plain);
}

TEST_F(ExtractPayload, TheVerifiedFileStaysHeldUntilItHasItsFinalName) {
    const FixturePayload payload = make_payload(sample_bytes(chunk_size + 10));
    auto verified = extract(payload.view());
    ASSERT_TRUE(verified) << verified.error();
    const std::string exe = std::string(folder) + "\\Molvex.exe";
    // The returned file keeps its handle open, so neither replacing it by rename nor deleting it
    // succeeds.
    EXPECT_EQ(testing::rename_new_over(std::string(folder) + "\\swapped.exe", temporary).error().code,
              platform::win32::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(platform::delete_file(temporary).error().code, platform::win32::ERROR_SHARING_VIOLATION);

    // rename_to moves the file while it stays held. Only close releases it, after which it exists
    // only under its final name.
    ASSERT_TRUE(verified->rename_to(exe));
    EXPECT_EQ(platform::delete_file(exe).error().code, platform::win32::ERROR_SHARING_VIOLATION)
        << "still held under its new name";
    ASSERT_TRUE(verified->close());
    EXPECT_EQ(read_file(exe), payload.plain);
    EXPECT_FALSE(file_exists(temporary));
}

TEST_F(ExtractPayload, ATemporaryFileHeldOpenWithoutWriteSharingNamesTheFolder) {
    // The holder shares read access only, so extraction cannot open the file for writing. The
    // resulting error names the folder, not the file.
    auto holder = platform::create_for_writing(temporary, platform::share::read);
    ASSERT_TRUE(holder);
    auto result = extract(make_payload(sample_bytes(10)).view());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not write to C:\\Program Files\\Molvex: " +
                                  platform::error_text({platform::win32::ERROR_SHARING_VIOLATION}));
}

}  // namespace
}  // namespace molvex::setup
