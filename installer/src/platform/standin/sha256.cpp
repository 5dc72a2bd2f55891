// Stand-in machine: SHA-256 through OpenSSL's digest interface.
#include <openssl/evp.h>

#include <cstdlib>

#include "platform/digest.h"

namespace molvex::platform {

class Sha256::Impl {
public:
    Impl() : context_(EVP_MD_CTX_new()) {
        // A digest context that cannot be set up means the process is out of memory.
        if (!context_ || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) std::abort();
    }
    ~Impl() { EVP_MD_CTX_free(context_); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    EVP_MD_CTX* context_;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> data) {
    EVP_DigestUpdate(impl_->context_, data.data(), data.size());
}

Sha256::Digest Sha256::finish() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(impl_->context_, digest.data(), &length);
    EVP_DigestInit_ex(impl_->context_, EVP_sha256(), nullptr);
    return digest;
}

}  // namespace molvex::platform
