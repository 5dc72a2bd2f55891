// SHA-256 over a stream of chunks.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace molvex::platform {

class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(std::span<const std::byte> data);
    Digest finish();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// 64 lower-case hexadecimal characters.
std::string to_lower_hex(const Sha256::Digest& digest);

}  // namespace molvex::platform
