#pragma once
// A JSON value shared by its copies until one of them changes it. A listing
// copies every index record, and a deep copy of each record's nested key
// wraps cost more than all its other members together.
//
// Reading never copies; every changing member first gives this copy a value
// of its own when another copy still shares it. Copies may live on different
// threads; one copy is not to be changed and read on two threads at once.
//
// A value may also be made on its first read (`deferred`): an unlock lists
// ten thousand records whose wraps nothing reads until a note opens or the
// index is saved, and building them all cost a good part of its wait.
#include "utils/json.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class SharedJson {
public:
    // An empty object. Held by nothing: the lanes that read an index make
    // ten thousand of these at once, and one shared holder had every core
    // count it up and down.
    SharedJson() = default;
    SharedJson(Json value) : value_(std::make_shared<Held>(std::move(value))) {}  // NOLINT: implicit by design
    SharedJson& operator=(Json value) {
        value_ = std::make_shared<Held>(std::move(value));
        return *this;
    }

    // An object made by `make(source)` when first read, on whichever thread
    // reads it first, once for all copies. `keys` are its members' names,
    // which answer contains() and empty() without making it. `make` must give
    // an object with exactly those members; what it throws reaches that first
    // reader, and the next read tries again. Names holding a NUL are made at once.
    using Make = Json (*)(std::string_view source);
    static SharedJson deferred(Make make, std::string source, const std::vector<std::string>& keys) {
        std::string names;
        for (const std::string& k : keys) {
            if (k.find('\0') != std::string::npos) return SharedJson(make(source));
            names += k;
            names += '\0';
        }
        return deferredJoined(make, std::move(source), std::move(names));
    }
    // The same with the names as it keeps them, each ended by a NUL (so none
    // may hold one): a reader of many values joins them as it goes.
    static SharedJson deferredJoined(Make make, std::string source, std::string names) {
        SharedJson out;
        out.value_ = std::make_shared<Held>(make, std::move(source), std::move(names));
        return out;
    }
    // The same with its holder made through `alloc` (std::allocate_shared)
    // and its source read from `lent`, which must last as long as the
    // holder's memory: a reader of ten thousand values puts both in one of
    // its blocks, where each was two allocations.
    template <class Alloc>
    static SharedJson deferredLent(const Alloc& alloc, Make make, std::string_view lent, std::string names) {
        SharedJson out;
        out.value_ = std::allocate_shared<Held>(alloc, Held::Lent{}, make, lent, std::move(names));
        return out;
    }

    const Json& get() const { return value_ ? value_->get() : emptyObject(); }
    // A copy of the value. One deferred and not made yet is made for the
    // copy alone and stays unmade: a walk that reads each of a vault's
    // records once would otherwise keep every value it read.
    Json copy() const { return value_ ? value_->copy() : Json::object(); }
    operator const Json&() const { return get(); }  // NOLINT: reads as the value it holds

    bool is_object() const { return !value_ || value_->isObject(); }
    bool empty() const { return !value_ || value_->empty(); }
    bool contains(const std::string& key) const { return value_ && value_->contains(key); }
    const Json& at(const std::string& key) const { return get().at(key); }
    const Json& operator[](const std::string& key) const { return get().at(key); }

    // The value to change, no longer shared with any other copy.
    Json& edit() {
        if (!value_) {
            value_ = std::make_shared<Held>(Json::object());
            return value_->value;
        }
        const Json& current = value_->get();
        if (value_.use_count() > 1) value_ = std::make_shared<Held>(Json(current));
        return value_->value;
    }
    Json& operator[](const std::string& key) { return edit()[key]; }
    size_t erase(const std::string& key) { return edit().erase(key); }

    bool operator==(const SharedJson& other) const { return value_ == other.value_ || get() == other.get(); }
    bool operator==(const Json& other) const { return get() == other; }
    // Whether both copies hold the very same value (tests of the sharing).
    bool sharesWith(const SharedJson& other) const { return value_ == other.value_; }
    // Whether the value is made (false only for a deferred one not yet read).
    bool isMade() const { return !value_ || value_->made.load(std::memory_order_acquire); }
    // Asks for the held value's memory ahead of a read of it (a walk of
    // many records).
    void prefetch() const {
        if (value_) __builtin_prefetch(value_.get());
    }

private:
    struct Held {
        struct Lent {};
        explicit Held(Json v) : value(std::move(v)) { made.store(true, std::memory_order_relaxed); }
        Held(Make m, std::string s, std::string n) : make(m), source(std::move(s)), text(source), names(std::move(n)) {}
        Held(Lent, Make m, std::string_view lent, std::string n) : make(m), text(lent), names(std::move(n)) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

        // One lock for all: a value is made once, in microseconds.
        static std::mutex& making() {
            static std::mutex lock;
            return lock;
        }
        const Json& get() {
            if (!made.load(std::memory_order_acquire)) {
                std::lock_guard<std::mutex> lock(making());
                if (!made.load(std::memory_order_relaxed)) {
                    value = make(text);
                    text = std::string_view();
                    source = std::string();
                    made.store(true, std::memory_order_release);
                }
            }
            return value;
        }
        Json copy() {
            if (made.load(std::memory_order_acquire)) return value;
            std::string from;
            {
                // The text goes when another reader makes the value.
                std::lock_guard<std::mutex> lock(making());
                if (made.load(std::memory_order_relaxed)) return value;
                from.assign(text);
            }
            return make(from);
        }
        bool isObject() const { return !made.load(std::memory_order_acquire) || value.is_object(); }
        bool empty() const { return made.load(std::memory_order_acquire) ? value.empty() : names.empty(); }
        bool contains(const std::string& key) const {
            if (made.load(std::memory_order_acquire)) return value.contains(key);
            for (size_t at = 0; at < names.size();) {
                const size_t end = names.find('\0', at);
                if (names.compare(at, end - at, key) == 0) return true;
                at = end + 1;
            }
            return false;
        }

        Json value;
        Make make = nullptr;
        std::string source;
        // What `make` reads: `source`, or text lent by the holder's maker.
        std::string_view text;
        // The members' names, each ended by a NUL. Set with `make` and never
        // changed: readers use them while another thread makes the value.
        const std::string names;
        std::atomic<bool> made{false};
    };

    // What every default value reads; never changed.
    static const Json& emptyObject() {
        static const Json empty = Json::object();
        return empty;
    }

    // Null for a default value: an empty object.
    std::shared_ptr<Held> value_;
};
