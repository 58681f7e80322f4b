#pragma once
// A JSON value shared by its copies until one of them changes it. A listing
// copies every index record, and a deep copy of each record's nested key
// wraps cost more than all its other members together.
//
// Reading never copies; every changing member first gives this copy a value
// of its own when another copy still shares it. Copies may live on different
// threads; one copy is not to be changed and read on two threads at once.
#include "utils/json.h"

#include <memory>
#include <string>

class SharedJson {
public:
    // An empty object.
    SharedJson() : value_(emptyObject()) {}
    SharedJson(Json value) : value_(std::make_shared<Json>(std::move(value))) {}  // NOLINT: implicit by design
    SharedJson& operator=(Json value) {
        value_ = std::make_shared<Json>(std::move(value));
        return *this;
    }

    const Json& get() const { return *value_; }
    operator const Json&() const { return *value_; }  // NOLINT: reads as the value it holds

    bool is_object() const { return value_->is_object(); }
    bool empty() const { return value_->empty(); }
    bool contains(const std::string& key) const { return value_->contains(key); }
    const Json& at(const std::string& key) const { return value_->at(key); }
    const Json& operator[](const std::string& key) const { return value_->at(key); }

    // The value to change, no longer shared with any other copy.
    Json& edit() {
        if (value_.use_count() > 1) value_ = std::make_shared<Json>(*value_);
        return *value_;
    }
    Json& operator[](const std::string& key) { return edit()[key]; }
    size_t erase(const std::string& key) { return edit().erase(key); }

    bool operator==(const SharedJson& other) const { return value_ == other.value_ || *value_ == *other.value_; }
    bool operator==(const Json& other) const { return *value_ == other; }
    // Whether both copies hold the very same value (tests of the sharing).
    bool sharesWith(const SharedJson& other) const { return value_ == other.value_; }

private:
    // One empty object for every default value; it always has a second
    // holder, so nothing ever changes it in place.
    static const std::shared_ptr<Json>& emptyObject() {
        static const std::shared_ptr<Json> empty = std::make_shared<Json>(Json::object());
        return empty;
    }

    std::shared_ptr<Json> value_;
};
