#pragma once
// An optional integer as wide as the integer: its least value stands for
// "none", where std::optional adds a flag and pads it to another word. For
// the times and counts a type listed by the thousand carries (a vault's
// records and listed notes), none of which can be that value. Reads and
// writes as std::optional does, and converts to and from it.
#include <compare>
#include <concepts>
#include <limits>
#include <optional>

template <std::integral T>
class CompactOptional {
public:
    using value_type = T;
    // The value that reads as none.
    static constexpr T kNone = std::numeric_limits<T>::min();

    constexpr CompactOptional() noexcept = default;
    constexpr CompactOptional(std::nullopt_t) noexcept {}
    constexpr CompactOptional(T v) noexcept : v_(v) {}
    constexpr CompactOptional(const std::optional<T>& o) noexcept : v_(o ? *o : kNone) {}

    constexpr CompactOptional& operator=(std::nullopt_t) noexcept {
        v_ = kNone;
        return *this;
    }
    constexpr CompactOptional& operator=(T v) noexcept {
        v_ = v;
        return *this;
    }
    constexpr CompactOptional& operator=(const std::optional<T>& o) noexcept {
        v_ = o ? *o : kNone;
        return *this;
    }

    constexpr operator std::optional<T>() const noexcept { return has_value() ? std::optional<T>(v_) : std::nullopt; }

    constexpr bool has_value() const noexcept { return v_ != kNone; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    // As std::optional's, only for a value that is there.
    constexpr T operator*() const noexcept { return v_; }
    constexpr T value() const { return has_value() ? v_ : throw std::bad_optional_access(); }
    template <class U>
    constexpr T value_or(U&& fallback) const {
        return has_value() ? v_ : static_cast<T>(fallback);
    }
    constexpr void reset() noexcept { v_ = kNone; }
    constexpr T& emplace(T v) noexcept { return v_ = v; }

    constexpr bool operator==(const CompactOptional&) const noexcept = default;
    constexpr bool operator==(std::nullopt_t) const noexcept { return !has_value(); }
    constexpr bool operator==(const std::optional<T>& o) const noexcept { return std::optional<T>(*this) == o; }
    constexpr bool operator==(T v) const noexcept { return has_value() && v_ == v; }
    // None first, as std::optional orders.
    constexpr std::strong_ordering operator<=>(const CompactOptional& o) const noexcept {
        if (has_value() != o.has_value()) return has_value() <=> o.has_value();
        return v_ <=> o.v_;
    }

private:
    T v_ = kNone;
};
