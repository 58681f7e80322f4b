#pragma once
// A read-only look at a JSON text without building a tree: for readers of
// many documents that keep only a verdict or a few fields, where making and
// freeing the tree costs several times opening the file.
#include "utils/json.h"

#include <QtCore/QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class JsonView {
public:
    // Shows `see` the document of `utf8` when it reads exactly as the tree
    // json::parse makes of it; false, and `see` not run, for anything that
    // might read otherwise (short texts, a "-0", a repeated key, a text either
    // reader refuses), which the caller reads as a tree. The view lives only
    // while `see` runs.
    static bool read(const QByteArray& utf8, const std::function<void(JsonView root)>& see);
    // What read makes sure of before it shows a text: that no object in it
    // repeats a key (`whole`), or only what a reader asks (`byReader`): one
    // that reads few of a document's objects asks each it reads whether its
    // keys are there once (keysOnce) and throws RepeatedKey from `see` when
    // they are not; read then returns false, and the caller reads the tree.
    // The check of every object was a walk of the whole document of its own.
    enum class KeyCheck { whole, byReader };
    struct RepeatedKey {};
    static bool read(const QByteArray& utf8, const std::function<void(JsonView root)>& see, KeyCheck keys);
    // Room past a text's end (free capacity of its buffer) with which read
    // parses it in place: a text without it is copied into the parser first.
    static constexpr qsizetype kInPlacePadding = 64;

    bool isNull() const;
    bool isBool() const;
    bool isString() const;
    bool isArray() const;
    bool isObject() const;
    bool isNumber() const;
    // As Json's is_number_integer / is_number_unsigned: a non-negative whole
    // number is unsigned, and every whole number an integer.
    bool isInteger() const;
    bool isUnsigned() const;

    bool boolean() const;
    std::int64_t integer() const;
    std::uint64_t unsignedInteger() const;
    // Any number as a real.
    double number() const;
    std::string_view text() const;

    // Whether no key of an object is there twice (the objects in its values
    // not looked at); true for any other value.
    bool keysOnce() const;

    // Elements of an array or members of an object; 0 otherwise.
    std::size_t size() const;
    // The member `key` of an object (null ones included); none otherwise.
    std::optional<JsonView> find(std::string_view key) const;
    // find for each of `keys` in one walk of the object's members: `found`
    // (as many as `keys`) gets each key's value, none for a key not there.
    // A checker that looks up a dozen members of every object walked the
    // object once per member.
    void findMembers(const std::string_view* keys, std::size_t count, std::optional<JsonView>* found) const;

    // The members of an object (none otherwise), in order, one call each
    // with no std::function between.
    class Members {
    public:
        bool next(std::string_view& key, JsonView& value);

    private:
        friend class JsonView;
        Members();
        alignas(8) unsigned char at_[16];
        alignas(8) unsigned char end_[16];
    };
    // The elements of an array (none otherwise), the same way.
    class Elements {
    public:
        bool next(JsonView& value);

    private:
        friend class JsonView;
        Elements();
        alignas(8) unsigned char at_[16];
        alignas(8) unsigned char end_[16];
    };
    Members members() const;
    Elements elements() const;

    template <class Visit>
    void forEachMember(Visit&& visit) const {
        Members walk = members();
        std::string_view key;
        JsonView value;
        while (walk.next(key, value)) visit(key, value);
    }
    template <class Visit>
    void forEachElement(Visit&& visit) const {
        Elements walk = elements();
        JsonView value;
        while (walk.next(value)) visit(value);
    }

    // The same value as a tree (for messages that quote it).
    Json toJson() const;

private:
    friend struct JsonViewAccess;  // utils/json_view_access.h
    JsonView() = default;
    alignas(8) unsigned char element_[16] = {};
};
