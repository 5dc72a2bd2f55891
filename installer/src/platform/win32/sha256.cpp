// Win32: SHA-256 through the system's cryptography primitives (BCrypt).
#include "platform/digest.h"

#include "platform/win32/wide.h"

#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>

namespace molvex::platform {

namespace {

// The SHA-256 provider fails only when the process is out of memory.
void require(NTSTATUS status) {
    if (!BCRYPT_SUCCESS(status)) std::abort();
}

}  // namespace

class Sha256::Impl {
public:
    Impl() {
        require(::BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
        require(::BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0));
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        ::BCryptDestroyHash(hash_);
        ::BCryptCloseAlgorithmProvider(algorithm_, 0);
    }

    void update(std::span<const std::byte> data) {
        // One call takes at most 4 GiB.
        while (!data.empty()) {
            const auto chunk = data.first(std::min<std::size_t>(data.size(), 0x40000000));
            require(::BCryptHashData(hash_, reinterpret_cast<PUCHAR>(const_cast<std::byte*>(chunk.data())),
                                     static_cast<ULONG>(chunk.size()), 0));
            data = data.subspan(chunk.size());
        }
    }

    // The finished hash object is spent; a fresh one takes its place for the next digest.
    Digest finish() {
        Digest digest{};
        require(::BCryptFinishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0));
        ::BCryptDestroyHash(hash_);
        require(::BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0));
        return digest;
    }

private:
    BCRYPT_ALG_HANDLE algorithm_ = nullptr;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> data) { impl_->update(data); }

Sha256::Digest Sha256::finish() { return impl_->finish(); }

}  // namespace molvex::platform
