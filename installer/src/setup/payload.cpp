#include "setup/payload.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "config/payload.h"
#include "platform/digest.h"
#include "platform/files.h"
#include "windows_paths/paths.h"

namespace molvex::setup {
namespace {

// Raw DEFLATE read in place from memory. Every read fills the buffer as far as the stream
// allows; a failure met after some output is reported by the next read.
class RawInflate {
public:
    explicit RawInflate(std::span<const std::uint8_t> input) : rest_(input) {
        // With these arguments zlib can only fail for want of memory.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    RawInflate(const RawInflate&) = delete;
    RawInflate& operator=(const RawInflate&) = delete;
    ~RawInflate() { inflateEnd(&stream_); }

    // 0 bytes only once the stream has ended.
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) {
        if (failure_) return std::unexpected(*failure_);
        if (ended_) return 0;
        stream_.next_out = out.data();
        stream_.avail_out = static_cast<uInt>(out.size());
        while (stream_.avail_out > 0) {
            if (stream_.avail_in == 0 && !rest_.empty()) {
                std::size_t take = std::min<std::size_t>(rest_.size(), UINT_MAX);
                stream_.next_in = const_cast<Bytef*>(rest_.data());
                stream_.avail_in = static_cast<uInt>(take);
                rest_ = rest_.subspan(take);
            }
            int rc = inflate(&stream_, Z_NO_FLUSH);
            if (rc == Z_OK) continue;
            if (rc == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            if (rc == Z_MEM_ERROR) throw std::bad_alloc();
            bool input_exhausted = rc == Z_BUF_ERROR && stream_.avail_in == 0 && rest_.empty();
            failure_ = input_exhausted ? "incomplete deflate stream" : "corrupt deflate stream";
            break;
        }
        std::size_t produced = out.size() - stream_.avail_out;
        if (produced == 0 && failure_) return std::unexpected(*failure_);
        return produced;
    }

private:
    z_stream stream_{};
    std::span<const std::uint8_t> rest_;  // input not yet handed to zlib
    bool ended_ = false;
    std::optional<std::string> failure_;
};

// Only the progress value depends on it, so an unreadable text counts as 1.
double plain_size_for_progress(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 1.0;
    return static_cast<double>(value);
}

}  // namespace

Payload embedded_payload() {
    return {config::payload_bytes(), config::payload_plain_size_text(), config::payload_sha256_hex()};
}

std::expected<platform::WritableFile, std::string> extract_payload(const ProgressSink& progress, std::string_view folder,
                                                 const Payload& payload, std::chrono::milliseconds chunk_pause) {
    const double plain_size = plain_size_for_progress(payload.plain_size_text);
    const std::string path = windows_paths::join(folder, temporary_exe_name);

    // Nobody else may write or delete the file between writing it and giving it its final name:
    // what is checked here is what is later run with administrator rights.
    auto file = platform::create_for_writing(path, platform::share::read);
    if (!file) return std::unexpected("Could not write to " + std::string(folder) + ": " + platform::error_text(file.error()));

    RawInflate inflater(payload.deflate);
    platform::Sha256 digest;
    std::vector<std::uint8_t> buffer(chunk_size);
    std::uint64_t written = 0;
    for (;;) {
        auto read = inflater.read(buffer);
        if (!read) {
            (void)file->close();
            return std::unexpected("The installer is damaged: " + read.error());
        }
        if (*read == 0) break;
        auto chunk = std::as_bytes(std::span(buffer).first(*read));
        digest.update(chunk);
        if (auto wrote = file->write(chunk); !wrote) {
            (void)file->close();
            return std::unexpected("Could not write Molvex.exe: " + platform::error_text(wrote.error()));
        }
        written += *read;
        progress("extract", 0.05 + 0.75 * (static_cast<double>(written) / plain_size));
        if (chunk_pause.count() > 0) std::this_thread::sleep_for(chunk_pause);
    }

    if (platform::to_lower_hex(digest.finish()) != payload.sha256_hex) {
        (void)file->close();
        (void)platform::delete_file(path);
        return std::unexpected(std::string("The installer is damaged. Download it again from the Molvex website."));
    }
    return std::move(*file);
}

}  // namespace molvex::setup
