// One owner for a system handle of any kind: it is closed once, when its owner goes.
#pragma once

#include <utility>

namespace molvex::platform {

// Kind says what a handle of its kind is: `Value`, the `none()` that owns nothing, `valid(v)`
// (the system may mark failure with more than one value) and `close(v)`.
template <typename Kind>
class ScopedHandle {
public:
    using Value = typename Kind::Value;

    ScopedHandle() = default;
    explicit ScopedHandle(Value value) : value_(Kind::valid(value) ? value : Kind::none()) {}
    ScopedHandle(ScopedHandle&& other) noexcept : value_(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~ScopedHandle() { reset(); }

    Value get() const { return value_; }
    Value release() { return std::exchange(value_, Kind::none()); }
    explicit operator bool() const { return Kind::valid(value_); }
    void reset(Value value = Kind::none()) {
        const Value old = std::exchange(value_, Kind::valid(value) ? value : Kind::none());
        if (Kind::valid(old)) Kind::close(old);
    }

private:
    Value value_ = Kind::none();
};

}  // namespace molvex::platform
