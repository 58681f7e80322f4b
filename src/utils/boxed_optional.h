#pragma once
// An optional value kept behind a pointer: one pointer wide when empty, so a
// type listed by the thousand can carry many rarely set fields without paying
// for each one's full size. Reads and writes as std::optional does (a copy
// copies the value), and converts to and from it.
#include <compare>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

template <class T>
class BoxedOptional {
public:
    using value_type = T;

    BoxedOptional() = default;
    BoxedOptional(std::nullopt_t) {}
    BoxedOptional(const BoxedOptional& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    BoxedOptional(BoxedOptional&&) noexcept = default;
    BoxedOptional(const std::optional<T>& o) : p_(o ? std::make_unique<T>(*o) : nullptr) {}
    BoxedOptional(std::optional<T>&& o) : p_(o ? std::make_unique<T>(std::move(*o)) : nullptr) {}
    template <class U = T>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, BoxedOptional> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
    BoxedOptional(U&& v) : p_(std::make_unique<T>(std::forward<U>(v))) {}

    BoxedOptional& operator=(std::nullopt_t) {
        p_.reset();
        return *this;
    }
    BoxedOptional& operator=(const BoxedOptional& o) {
        if (this != &o) assignFrom(o.p_.get());
        return *this;
    }
    BoxedOptional& operator=(BoxedOptional&&) noexcept = default;
    BoxedOptional& operator=(const std::optional<T>& o) {
        assignFrom(o ? &*o : nullptr);
        return *this;
    }
    BoxedOptional& operator=(std::optional<T>&& o) {
        if (!o) {
            p_.reset();
        } else if (p_) {
            *p_ = std::move(*o);
        } else {
            p_ = std::make_unique<T>(std::move(*o));
        }
        return *this;
    }
    template <class U = T>
        requires(std::is_constructible_v<T, U &&> && std::is_assignable_v<T&, U &&> &&
                 !std::is_same_v<std::remove_cvref_t<U>, BoxedOptional> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
    BoxedOptional& operator=(U&& v) {
        if (p_) {
            *p_ = std::forward<U>(v);
        } else {
            p_ = std::make_unique<T>(std::forward<U>(v));
        }
        return *this;
    }

    operator std::optional<T>() const { return p_ ? std::optional<T>(*p_) : std::nullopt; }

    bool has_value() const noexcept { return p_ != nullptr; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    T& operator*() & { return *p_; }
    const T& operator*() const& { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }

    T& value() & { return p_ ? *p_ : throw std::bad_optional_access(); }
    const T& value() const& { return p_ ? *p_ : throw std::bad_optional_access(); }
    template <class U>
    T value_or(U&& fallback) const {
        return p_ ? *p_ : static_cast<T>(std::forward<U>(fallback));
    }

    template <class... Args>
    T& emplace(Args&&... args) {
        p_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *p_;
    }
    void reset() noexcept { p_.reset(); }

    friend bool operator==(const BoxedOptional& a, const BoxedOptional& b) {
        return a.p_ ? (b.p_ && *a.p_ == *b.p_) : !b.p_;
    }
    friend bool operator==(const BoxedOptional& a, std::nullopt_t) { return !a.p_; }
    friend bool operator==(const BoxedOptional& a, const std::optional<T>& b) {
        return a.p_ ? (b && *a.p_ == *b) : !b;
    }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, BoxedOptional> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
    friend bool operator==(const BoxedOptional& a, const U& v) {
        return a.p_ && *a.p_ == v;
    }

private:
    void assignFrom(const T* v) {
        if (!v) {
            p_.reset();
        } else if (p_) {
            *p_ = *v;
        } else {
            p_ = std::make_unique<T>(*v);
        }
    }

    std::unique_ptr<T> p_;
};
