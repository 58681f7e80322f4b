#include "core/validation/v2_schema_validator.h"

#include "utils/json_view.h"
#include "utils/json_view_access.h"
#include "utils/text_words.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

using Findings = QList<ValidationError>;

// The member names a rule looks up in one walk of an object, with their
// words worked out when compiled.
template <std::size_t K>
struct SchemaKeys {
    std::string_view names[K];
    TextWords words[K];
    // Their bits in a filter of a view's keys (JsonTape::keyBit).
    std::uint64_t bits = 0;
};

template <class... Names>
consteval auto schemaKeys(const Names&... names) {
    SchemaKeys<sizeof...(Names)> out{};
    std::size_t i = 0;
    ((out.names[i] = std::string_view(names), out.words[i] = textWordsOf(out.names[i].data(), out.names[i].size()),
      out.bits |= JsonTape::keyBitOf(out.names[i]), ++i),
     ...);
    return out;
}

// The rules read a document through one of two handles with the same
// calls: a tree (`Json`) or a view of the parsed text (`JsonView`), which
// bulk checks use so that no tree is built for a verdict.
class TreeNode {
public:
    explicit TreeNode(const Json& j) : j_(&j) {}
    bool isNull() const { return j_->is_null(); }
    bool isBool() const { return j_->is_boolean(); }
    bool isString() const { return j_->is_string(); }
    bool isArray() const { return j_->is_array(); }
    bool isObject() const { return j_->is_object(); }
    bool isNumber() const { return j_->is_number(); }
    bool isInteger() const { return j_->is_number_integer(); }
    bool isUnsigned() const { return j_->is_number_unsigned(); }
    bool boolean() const { return j_->get<bool>(); }
    qint64 integer() const { return j_->get<qint64>(); }
    std::uint64_t unsignedInteger() const { return j_->get<std::uint64_t>(); }
    double number() const { return j_->get<double>(); }
    std::string_view text() const { return j_->get_ref<const std::string&>(); }
    std::size_t size() const { return j_->size(); }
    // A member counts only when it exists and is not null.
    std::optional<TreeNode> member(std::string_view key) const {
        if (!j_->is_object()) return std::nullopt;
        auto it = j_->find(std::string(key));
        if (it == j_->end() || it->is_null()) return std::nullopt;
        return TreeNode(*it);
    }
    // member for each of `keys`, in one walk of the object.
    template <std::size_t K>
    std::array<std::optional<TreeNode>, K> members(const SchemaKeys<K>& keys) const {
        std::array<std::optional<TreeNode>, K> out;
        if (!j_->is_object()) return out;
        for (const auto& [key, value] : j_->get_ref<const Json::object_t&>()) {
            for (std::size_t i = 0; i < K; ++i) {
                if (keys.names[i] != key) continue;
                if (!value.is_null()) out[i] = TreeNode(value);
                break;
            }
        }
        return out;
    }
    template <class F>
    void forEachMember(F&& visit) const {
        for (auto it = j_->begin(); it != j_->end(); ++it) visit(std::string_view(it.key()), TreeNode(it.value()));
    }
    template <class F>
    void forEachElement(F&& visit) const {
        std::size_t i = 0;
        for (const Json& e : *j_) visit(i++, TreeNode(e));
    }
    const Json& tree() const { return *j_; }

private:
    const Json* j_;
};

// A view's values read straight off the parser's tape, inline: the rules
// look at every member of a note, and a call for each look was a third of
// the check; the parser's own iterators made a call for each step. Each
// answers as JsonView's call of the same name.
class ViewNode {
    using Word = JsonTape::Word;

public:
    struct Tape {
        const simdjson::dom::document* doc;
        const Word* words;
        const std::uint8_t* strings;
    };
    ViewNode(const Tape* tape, std::size_t at) : tape_(tape), at_(at) {}

    bool isNull() const { return type() == 'n'; }
    bool isBool() const { return type() == 't' || type() == 'f'; }
    bool isString() const { return type() == '"'; }
    bool isArray() const { return type() == '['; }
    bool isObject() const { return type() == '{'; }
    bool isNumber() const {
        const char t = type();
        return t == 'l' || t == 'u' || t == 'd';
    }
    bool isInteger() const { return type() == 'l' || type() == 'u'; }
    bool isUnsigned() const { return type() == 'u' || (type() == 'l' && static_cast<std::int64_t>(next()) >= 0); }
    bool boolean() const { return type() == 't'; }
    // A whole number's word read as either sign: the bits are the same.
    qint64 integer() const { return static_cast<qint64>(next()); }
    std::uint64_t unsignedInteger() const { return next(); }
    double number() const {
        switch (type()) {
        case 'l': return static_cast<double>(static_cast<std::int64_t>(next()));
        case 'u': return static_cast<double>(next());
        case 'd': return std::bit_cast<double>(next());
        default: return 0;
        }
    }
    std::string_view text() const { return textAt(at_); }
    // The parser's count (which stops at 0xFFFFFF), as JsonView gives it.
    std::size_t size() const { return isArray() || isObject() ? JsonTape::count(word()) : 0; }
    // A view's object may repeat a key (JsonView's KeyCheck::byReader): it
    // shows a repeated key's first value, a tree its last, so a repeat of a
    // key the rules read throws JsonView::RepeatedKey and the document is
    // read as a tree. A repeat of a key they do not read changes nothing
    // they read. A view whose every object was checked has no repeat.

    // The first member of that name, absent when null.
    std::optional<ViewNode> member(std::string_view key) const {
        if (!isObject()) return std::nullopt;
        std::optional<ViewNode> out;
        bool found = false;
        for (std::size_t i = at_ + 1, end = endOf(at_); i < end; i = after(i + 1)) {
            if (textAt(i) != key) continue;
            if (found) throw JsonView::RepeatedKey{};
            found = true;
            const ViewNode value(tape_, i + 1);
            if (!value.isNull()) out = value;
        }
        return out;
    }
    // member for each of `keys`, in one walk of the object. The app writes
    // the members in the order the rules ask for them, so the key after the
    // last one found is tried first. Once all are found, the keys left are
    // only told apart from them, by the filter's bits first.
    template <std::size_t K>
    std::array<std::optional<ViewNode>, K> members(const SchemaKeys<K>& keys) const {
        static_assert(K < 32);
        std::array<std::optional<ViewNode>, K> out;
        if (!isObject()) return out;
        constexpr std::uint32_t kAll = (std::uint32_t(1) << K) - 1;
        std::uint32_t found = 0;
        std::size_t next = 0;
        auto is = [&](std::size_t k, std::string_view key, const TextWords& words) {
            return keys.names[k].size() == key.size() &&
                   sameWordedText(key.data(), words, keys.names[k].data(), keys.words[k], key.size());
        };
        for (std::size_t i = at_ + 1, end = endOf(at_); i < end; i = after(i + 1)) {
            if (found == kAll) {
                if (JsonTape::keyBit(tape_->words, tape_->strings, i) & keys.bits) {
                    const std::string_view key = textAt(i);
                    const TextWords words = textWordsOf(key.data(), key.size());
                    for (std::size_t k = 0; k < K; ++k) {
                        if (is(k, key, words)) throw JsonView::RepeatedKey{};
                    }
                }
                continue;
            }
            const std::string_view key = textAt(i);
            const TextWords words = textWordsOf(key.data(), key.size());
            std::size_t k = next;
            if (k >= K || !is(k, key, words)) {
                for (k = 0; k < K && !is(k, key, words); ++k) {
                }
                if (k == K) continue;
            }
            if (found >> k & 1) throw JsonView::RepeatedKey{};
            found |= std::uint32_t(1) << k;
            next = k + 1;
            const ViewNode value(tape_, i + 1);
            if (!value.isNull()) out[k] = value;
        }
        return out;
    }
    // Every key is read: each is told apart from those before it.
    template <class F>
    void forEachMember(F&& visit) const {
        if (!isObject()) return;
        KeysOnce once(*this);
        for (std::size_t i = at_ + 1, end = endOf(at_); i < end; i = after(i + 1)) {
            once.see(i);
            visit(textAt(i), ViewNode(tape_, i + 1));
        }
    }
    template <class F>
    void forEachElement(F&& visit) const {
        if (!isArray()) return;
        std::size_t n = 0;
        for (std::size_t i = at_ + 1, end = endOf(at_); i < end; i = after(i)) visit(n++, ViewNode(tape_, i));
    }
    Json tree() const { return JsonViewAccess::viewOf(JsonViewAccess::elementAt({tape_->doc, at_})).toJson(); }

private:
    // Whether a key repeats among all of an object's, asked in the walk that
    // reads them: a small object's keys are told apart by a filter as the
    // walk meets them; a larger one is asked in full first.
    class KeysOnce {
    public:
        explicit KeysOnce(const ViewNode& object) : object_(object) {
            if (JsonTape::count(object.word()) > JsonTape::kFilteredKeysUpTo) {
                filtered_ = false;
                const Tape& t = *object.tape_;
                if (!JsonTape::ownKeysOnce(t.words, t.strings, object.at_)) throw JsonView::RepeatedKey{};
            }
        }
        // The key at `i`.
        [[gnu::always_inline]] void see(std::size_t i) {
            if (!filtered_) return;
            const Tape& t = *object_.tape_;
            const std::uint64_t bit = JsonTape::keyBit(t.words, t.strings, i);
            if ((marked_ & bit) && JsonTape::repeatsEarlierKey(t.words, t.strings, object_.at_, i)) {
                throw JsonView::RepeatedKey{};
            }
            marked_ |= bit;
        }

    private:
        const ViewNode& object_;
        bool filtered_ = true;
        std::uint64_t marked_ = 0;
    };

    Word word() const { return tape_->words[at_]; }
    Word next() const { return tape_->words[at_ + 1]; }
    char type() const { return JsonTape::type(word()); }
    std::string_view textAt(std::size_t i) const { return JsonTape::text(tape_->words, tape_->strings, i); }
    std::size_t endOf(std::size_t i) const { return JsonTape::endOf(tape_->words, i); }
    std::size_t after(std::size_t i) const { return JsonTape::after(tape_->words, i); }

    const Tape* tape_;
    std::size_t at_;
};

template <class N>
using Opt = std::optional<N>;

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// Whole numbers as a JSON decoder yields them (no fraction, no exponent).
template <class N>
std::optional<qint64> integerValue(const Opt<N>& v) {
    if (!v) return std::nullopt;
    if (v->isUnsigned()) {
        const auto u = v->unsignedInteger();
        return u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : static_cast<qint64>(u);
    }
    if (v->isInteger()) return v->integer();
    return std::nullopt;
}

template <class N>
std::optional<double> numberValue(const Opt<N>& v) {
    if (!v || !v->isNumber()) return std::nullopt;
    return v->number();
}

template <class N>
std::optional<QString> textValue(const Opt<N>& v) {
    if (!v || !v->isString()) return std::nullopt;
    return keyText(v->text());
}

// Whether the value is a string equal to `expected`, without making a QString.
template <class N>
bool textIs(const Opt<N>& v, QLatin1StringView expected) {
    return v && v->isString() && v->text() == std::string_view(expected.data(), size_t(expected.size()));
}

// What the span and sentinel rules need of a text: its length in UTF-16
// units and whether it holds a sentinel (all of which lie in the BMP).
struct TextFacts {
    qsizetype length = 0;
    bool sentinel = false;
};

bool isSentinel(char16_t u) { return (u >= 0x2061 && u <= 0x2066) || u == 0xE000 || u == 0xE001; }

// A tree's string may hold any bytes, so it is read as QString reads it.
TextFacts factsOf(const TreeNode& v) {
    const QString text = keyText(v.text());
    TextFacts facts{text.size(), false};
    for (QChar c : text) facts.sentinel = facts.sentinel || isSentinel(c.unicode());
    return facts;
}

// A view's strings are valid UTF-8 (the parser checks): counted in place.
// A leading byte-order mark counts for nothing, as QString::fromUtf8 drops it.
TextFacts factsOf(const ViewNode& v) {
    std::string_view s = v.text();
    if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
    TextFacts facts;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Eight ASCII bytes at a time: eight units, no sentinel among them.
        while (i + 8 <= s.size()) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            if (word & 0x8080808080808080ull) break;
            facts.length += 8;
            i += 8;
        }
        // Fewer than eight left: the last eight bytes, all ASCII, end it.
        if (i + 8 > s.size() && s.size() >= 8) {
            std::uint64_t last;
            std::memcpy(&last, s.data() + s.size() - 8, 8);
            if ((last & 0x8080808080808080ull) == 0) {
                facts.length += qsizetype(s.size() - i);
                break;
            }
        }
        if (i >= s.size()) break;
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) ++facts.length;  // a character starts
        if (b >= 0xF0) ++facts.length;           // beyond the BMP: two units
        // U+2061..U+2066 are E2 81 A1..A6; U+E000/U+E001 are EE 80 80/81.
        if (b == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x81) {
            const auto c = static_cast<unsigned char>(s[i + 2]);
            facts.sentinel = facts.sentinel || (c >= 0xA1 && c <= 0xA6);
        } else if (b == 0xEE && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
            const auto c = static_cast<unsigned char>(s[i + 2]);
            facts.sentinel = facts.sentinel || c == 0x80 || c == 0x81;
        }
    }
    return facts;
}

// Whether the value is a string that reads as a non-empty text. Any byte
// but a byte-order mark's first reads as at least one character, so only
// such a text is read to tell.
template <class N>
bool isNonEmptyText(const Opt<N>& v) {
    if (!v || !v->isString()) return false;
    const std::string_view s = v->text();
    if (s.empty()) return false;
    return static_cast<unsigned char>(s[0]) != 0xEF || !keyText(s).isEmpty();
}

template <class N>
bool isBool(const Opt<N>& v) {
    return v && v->isBool();
}

// The text form of an offending value in messages.
QString treeValueText(const Json* v) {
    if (!v || v->is_null()) return QStringLiteral("null");
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    if (v->is_boolean()) return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v->is_number()) return json::dumpString(*v);
    QStringList parts;
    if (v->is_object()) {
        for (auto it = v->begin(); it != v->end(); ++it) {
            parts << QString::fromStdString(it.key()) + QStringLiteral(": ") + treeValueText(&it.value());
        }
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    for (const Json& e : *v) parts << treeValueText(&e);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <class N>
QString valueText(const Opt<N>& v) {
    if (!v) return QStringLiteral("null");
    const auto tree = v->tree();
    return treeValueText(&tree);
}

// An enumeration's values: the words for messages, the bytes for the test
// (all ASCII, so bytes compare as characters would). The test hashes a
// value's words into a small table: a walk of the list cost a note's
// blocks a few dozen comparisons each.
class Allowed {
public:
    Allowed(std::initializer_list<const char*> values) {
        for (const char* v : values) {
            names_ << QLatin1String(v);
            bytes_.emplace_back(v);
        }
        index();
    }
    explicit Allowed(const QStringList& values) : names_(values) {
        for (const QString& v : values) bytes_.push_back(v.toStdString());
        index();
    }
    const QStringList& names() const { return names_; }
    bool contains(std::string_view text) const {
        if (text.size() > kWordedTextUpTo) {
            for (const std::string& v : longer_) {
                if (std::string_view(v) == text) return true;
            }
            return false;
        }
        const TextWords words = textWordsOf(text.data(), text.size());
        for (std::size_t at = slotOf(words, text.size());; at = (at + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[at];
            if (!slot.used) return false;
            if (slot.size == text.size() && slot.words == words) return true;
        }
    }

private:
    struct Slot {
        bool used = false;
        std::size_t size = 0;
        TextWords words;
    };

    // Open addressing, the table at most a quarter full.
    void index() {
        std::size_t count = 1;
        while (count < 4 * bytes_.size()) count *= 2;
        slots_.assign(count, Slot{});
        shift_ = 64 - std::countr_zero(count);
        for (const std::string& v : bytes_) {
            if (v.size() > kWordedTextUpTo) {
                longer_.push_back(v);
                continue;
            }
            if (contains(v)) continue;
            const TextWords words = textWordsOf(v.data(), v.size());
            std::size_t at = slotOf(words, v.size());
            while (slots_[at].used) at = (at + 1) & (count - 1);
            slots_[at] = Slot{true, v.size(), words};
        }
    }
    std::size_t slotOf(const TextWords& words, std::size_t size) const {
        if (shift_ >= 64) return 0;
        return std::size_t(textWordsHash(words, size) >> shift_);
    }

    QStringList names_;
    std::vector<std::string> bytes_;
    std::vector<std::string> longer_;
    std::vector<Slot> slots_;
    int shift_ = 64;
};

QString allowedText(const Allowed& values) {
    return QLatin1Char('{') + values.names().join(QStringLiteral(", ")) + QLatin1Char('}');
}

template <class N>
bool isOneOf(const Opt<N>& v, const Allowed& values) {
    return v && v->isString() && values.contains(v->text());
}

template <class N>
QString oneOfMessage(const QString& name, const Allowed& values, const Opt<N>& v) {
    return name + QStringLiteral(" must be one of ") + allowedText(values) + QStringLiteral(", got: ") + valueText(v);
}

// Where a rule looks, spelled out only for a finding: most documents have
// none, and spelling every path cost as much as the rest of the check. A
// path refers to its parent, which outlives it on the stack.
class Path {
public:
    Path(const char* root) : root_(root) {}  // NOLINT: a literal is a path
    Path key(const char* key) const { return Path(this, key); }
    // A member whose name comes from the document ("doc.blocks.<id>").
    Path name(std::string_view name) const { return Path(this, name); }
    Path element(std::size_t i) const { return Path(this, i); }

    QString text() const {
        if (!parent_) return QLatin1String(root_);
        QString out = parent_->text();
        if (root_) return out + QLatin1Char('.') + QLatin1String(root_);
        if (named_) return out + QLatin1Char('.') + QString::fromUtf8(name_.data(), qsizetype(name_.size()));
        return out + QLatin1Char('[') + QString::number(index_) + QLatin1Char(']');
    }

private:
    Path(const Path* parent, const char* key) : parent_(parent), root_(key) {}
    Path(const Path* parent, std::string_view name) : parent_(parent), name_(name), named_(true) {}
    Path(const Path* parent, std::size_t i) : parent_(parent), index_(i) {}

    const Path* parent_ = nullptr;
    const char* root_ = nullptr;
    std::string_view name_;
    bool named_ = false;
    std::size_t index_ = 0;
};

ValidationError finding(const char* code, const Path& path, const QString& message,
                        ValidationSeverity severity = ValidationSeverity::error) {
    return ValidationError{QLatin1String(code), path.text(), message, severity};
}

const Allowed kStatuses{"active", "hidden", "archived", "deleted"};
const Allowed kNoteKinds{"note", "task", "project", "meeting", "reference", "journal", "diary", "idea", "other"};
const Allowed kDecorationKinds{"sticker", "tape", "stamp", "sticky_note"};
const Allowed kAnchorRels{"before", "after", "overlay", "free"};
const Allowed kRenders{"stamp", "tape", "sticker", "polaroid", "asset"};
const Allowed kTapePatterns{"solid", "stripe"};
const Allowed kStampShapes{"circle", "oval", "rounded_rect", "hexagon", "shield", "starburst", "none", "square"};
const Allowed kStampFonts{"condensed", "serif", "mono"};
const Allowed kStampTextPos{"center", "arc"};
const Allowed kStampInks{"relief", "intaglio"};
const Allowed kFilters{"none", "mono", "sepia", "fade", "cool", "warm", "vivid", "punch", "invert"};
const Allowed kDensities{"unlimited", "normal", "minimal"};
const Allowed kBlockTypes{"paragraph", "heading",   "blockquote", "code_block", "math_block",
                              "list_item", "todo_item", "asset",      "hr",         "image",
                              "table",     "collapsible", "raw",      "diagram",    "ref_block",
                              "image_caption", "embed", "canvas",     "ink_canvas", "deck"};
const Allowed kTextBlockTypes{"paragraph", "heading",   "blockquote", "code_block",   "math_block",
                                  "list_item", "todo_item", "asset",      "image_caption"};
const Allowed kSpanKinds{"bold", "italic",          "underline", "strike", "code",      "superscript", "subscript",
                             "math_inline", "math_inline_new", "link", "wiki", "highlight", "text_color", "font_size"};
const Allowed kCachePolicies{"memory", "session", "none"};
const Allowed kResourceKinds{"image", "file", "audio", "video", "web"};
const Allowed kRefModes{"reference", "embed"};
const Allowed kTagKinds{"static", "dynamic"};

const Allowed& tagSources() {
    static const Allowed sources(V2SchemaValidator::tagSources());
    return sources;
}

void append(Findings& into, Findings&& more) { into.append(std::move(more)); }

template <class N>
Opt<N> member(const N& obj, std::string_view key) {
    return obj.member(key);
}

// member for each of `keys`, the object walked once.
template <class N, std::size_t K>
std::array<Opt<N>, K> members(const N& obj, const SchemaKeys<K>& keys) {
    return obj.members(keys);
}

// The keys of the blocks that are there (not null), for the root's look-ups:
// a root lists the blocks mostly in their own order, so the key after the
// last one found is tried first; then all of them, hashed when there are many.
class BlockKeys {
public:
    void reserve(std::size_t count) { keys_.reserve(count); }
    void add(std::string_view key) { keys_.push_back(key); }
    bool contains(std::string_view key) {
        if (next_ < keys_.size() && sameText(keys_[next_], key)) {
            ++next_;
            return true;
        }
        constexpr std::size_t kLookThrough = 32;
        if (keys_.size() <= kLookThrough) {
            const auto it = std::find_if(keys_.begin(), keys_.end(), [&](std::string_view k) { return sameText(k, key); });
            if (it == keys_.end()) return false;
            next_ = std::size_t(it - keys_.begin()) + 1;
            return true;
        }
        if (!hashed_) hashed_.emplace(keys_.begin(), keys_.end());
        return hashed_->contains(key);
    }

private:
    std::vector<std::string_view> keys_;
    std::size_t next_ = 0;
    std::optional<std::unordered_set<std::string_view>> hashed_;
};

// A version 4 UUID in either case, as the pattern
// ^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$ read
// without case took it, one newline at the end included (its "$" matched
// before one). Read on the bytes: every character it takes is ASCII. The
// expression was a tenth of checking a note.
bool isValidUuid(std::string_view s) {
    if (s.size() == 37 && s[36] == '\n') s.remove_suffix(1);
    if (s.size() != 36) return false;
    // The fixed places first, then every place against one table with no
    // branch a character: a branch for each of the 36 was most of the test.
    static constexpr auto kHex = [] {
        std::array<bool, 256> hex{};
        for (const char c : std::string_view("0123456789abcdefABCDEF")) hex[static_cast<unsigned char>(c)] = true;
        return hex;
    }();
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-' || s[14] != '4') return false;
    const char variant = s[19];
    if (variant != '8' && variant != '9' && variant != 'a' && variant != 'b' && variant != 'A' && variant != 'B') return false;
    bool hex = true;
    for (std::size_t i = 0; i < 36; ++i) {
        const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        hex &= dashPlace || kHex[static_cast<unsigned char>(s[i])];
    }
    return hex;
}

template <class N>
bool isUuidValue(const Opt<N>& v) {
    return v && v->isString() && isValidUuid(v->text());
}

bool isHexColor(const QString& text) {
    static thread_local const QRegularExpression re(QStringLiteral("^#?[0-9a-fA-F]{6}([0-9a-fA-F]{2})?$"));
    return re.match(text).hasMatch();
}


// The members each rule reads of its object.
constexpr auto kTagAssignmentKeys = schemaKeys("tag_id", "kind", "source", "confidence", "confirmed");
constexpr auto kBlockKeys = schemaKeys("id", "type", "content");
constexpr auto kTextContentKeys = schemaKeys("text", "spans");
constexpr auto kDecorationKeys = schemaKeys("id", "kind", "resource_id", "anchor", "transform", "extras");
constexpr auto kTopLevelKeys = schemaKeys("format", "schema_version", "note_id", "meta", "doc", "security", "resources", "refs", "tags");
constexpr auto kDocSectionKeys = schemaKeys("payload_kind", "root", "blocks");
constexpr auto kSecondaryLockKeys = schemaKeys("required", "title_visible", "cache_policy");
constexpr auto kMetaKeys = schemaKeys("title", "created_at", "updated_at", "status", "pinned", "kind", "decorations", "style_override");
constexpr auto kTagPolicyKeys = schemaKeys("dynamic_enabled", "allow_multi_parent");
constexpr auto kDeclaredRefKeys = schemaKeys("ref_id", "target", "mode");
constexpr auto kSpanKeys = schemaKeys("kind", "start", "end");
constexpr auto kStyleOverrideKeys = schemaKeys("show_decorations", "decoration_density", "favorite_pack_ids");
constexpr auto kTagSectionKeys = schemaKeys("assignments", "policy");
constexpr auto kTransformKeys = schemaKeys("scale", "opacity");
constexpr auto kDecorationExtrasKeys =
    schemaKeys("text", "pack_id", "bg_color", "text_color", "tint_color", "tape_color", "sha256", "render", "tape_pattern",
               "stamp_border", "stamp_shape", "stamp_font", "stamp_text_pos", "stamp_ink", "polaroid_filter", "photo_filter");

template <class N>
struct Rules {
static ValidationResult validate(const N& doc) {
    // A top level that is not an object is read as one without any member
    // (member lookups of a non-object find nothing).

    const auto [format, version, noteId, meta, body, security, resources, refs, tags] = members<N>(doc, kTopLevelKeys);
    ValidationResult result;
    append(result.errors, validateHeader(format, version, noteId));
    if (meta) {
        append(result.errors, validateMeta(*meta));
    } else {
        result.errors << finding("MISSING_META", "meta", QStringLiteral("meta section is required"));
    }
    if (body) {
        append(result.errors, validateDoc(*body));
    } else {
        result.errors << finding("MISSING_DOC", "doc", QStringLiteral("doc section is required"));
    }
    if (security) append(result.errors, validateSecurity(*security));
    if (resources) append(result.errors, validateResources(*resources));
    if (refs) append(result.errors, validateRefs(*refs));
    if (tags) append(result.errors, validateTags(*tags));
    return result;
}

static Findings validateHeader(const Opt<N>& format, const Opt<N>& version, const Opt<N>& noteId) {
    Findings out;
    if (!textIs(format, QLatin1StringView("qvnote.primary"))) {
        out << finding("INVALID_FORMAT", "format",
                       QStringLiteral("format must be \"qvnote.primary\", got: ") + valueText(format));
    }
    if (numberValue(version) != 2.0) {
        out << finding("INVALID_SCHEMA_VERSION", "schema_version",
                       QStringLiteral("schema_version must be 2, got: ") + valueText(version));
    }
    if (!isUuidValue(noteId)) {
        out << finding("INVALID_NOTE_ID", "note_id",
                       QStringLiteral("note_id must be a valid UUID, got: ") + valueText(noteId));
    }
    return out;
}

static Findings validateMeta(const N& meta) {
    const Path base("meta");
    Findings out;
    if (!meta.isObject()) {
        out << finding("INVALID_META_TYPE", base, QStringLiteral("meta must be an object"));
        return out;
    }
    const auto [title, createdAt, updatedAt, status, pinned, kind, decorations, style] = members<N>(meta, kMetaKeys);
    if (title && !title->isString()) {
        out << finding("INVALID_TITLE_TYPE", base.key("title"), QStringLiteral("title must be a string"));
    }
    const auto created = integerValue(createdAt);
    if (!created || *created <= 0) {
        out << finding("INVALID_CREATED_AT", base.key("created_at"),
                       QStringLiteral("created_at must be a positive integer timestamp"));
    }
    const auto updated = integerValue(updatedAt);
    if (!updated || *updated <= 0) {
        out << finding("INVALID_UPDATED_AT", base.key("updated_at"),
                       QStringLiteral("updated_at must be a positive integer timestamp"));
    }
    if (created && updated && *updated < *created) {
        out << finding("UPDATED_BEFORE_CREATED", base.key("updated_at"), QStringLiteral("updated_at must be >= created_at"),
                       ValidationSeverity::warning);
    }
    if (status && !isOneOf(status, kStatuses)) {
        out << finding("INVALID_STATUS", base.key("status"), oneOfMessage(QStringLiteral("status"), kStatuses, status));
    }
    if (pinned && !pinned->isBool()) {
        out << finding("INVALID_PINNED_TYPE", base.key("pinned"), QStringLiteral("pinned must be a boolean"));
    }
    if (kind && !isOneOf(kind, kNoteKinds)) {
        out << finding("INVALID_KIND", base.key("kind"), oneOfMessage(QStringLiteral("kind"), kNoteKinds, kind));
    }
    if (decorations) append(out, validateDecorations(*decorations, base.key("decorations")));
    if (style) append(out, validateStyleOverride(*style, base.key("style_override")));
    return out;
}

static Findings validateDecorations(const N& decorations, const Path& base) {
    Findings out;
    if (!decorations.isArray()) {
        out << finding("INVALID_DECORATIONS_TYPE", base, QStringLiteral("decorations must be an array"));
        return out;
    }
    decorations.forEachElement([&](std::size_t i, const N& d) {
        const Path e = base.element(i);
        if (!d.isObject()) {
            out << finding("INVALID_DECORATION_TYPE", e, QStringLiteral("decoration must be an object"));
            return;
        }
        const auto [idMember, kind, resourceIdMember, anchor, transform, extras] = members<N>(d, kDecorationKeys);
        if (!isNonEmptyText(idMember)) {
            out << finding("INVALID_DECORATION_ID", e.key("id"), QStringLiteral("id must be a non-empty string"));
        }
        if (!isOneOf(kind, kDecorationKinds)) {
            out << finding("INVALID_DECORATION_KIND", e.key("kind"),
                           oneOfMessage(QStringLiteral("kind"), kDecorationKinds, kind));
        }
        if (!isNonEmptyText(resourceIdMember)) {
            out << finding("INVALID_DECORATION_RESOURCE_ID", e.key("resource_id"),
                           QStringLiteral("resource_id must be a non-empty string"));
        }
        if (anchor && anchor->isObject()) {
            const auto rel = member<N>(*anchor, "rel");
            if (!isOneOf(rel, kAnchorRels)) {
                out << finding("INVALID_ANCHOR_REL", e.key("anchor").key("rel"),
                               oneOfMessage(QStringLiteral("anchor.rel"), kAnchorRels, rel));
            }
        }
        if (anchor && !anchor->isObject()) {
            out << finding("INVALID_ANCHOR_TYPE", e.key("anchor"), QStringLiteral("anchor must be an object"));
        }
        if (transform && transform->isObject()) {
            const auto [scale, opacity] = members<N>(*transform, kTransformKeys);
            if (scale) {
                auto n = numberValue(scale);
                if (!n || *n < 0.1 || *n > 20.0) {
                    out << finding("INVALID_TRANSFORM_SCALE", e.key("transform").key("scale"),
                                   QStringLiteral("transform.scale must be a number in [0.1, 20.0]"));
                }
            }
            if (opacity) {
                auto n = numberValue(opacity);
                if (!n || *n < 0.0 || *n > 1.0) {
                    out << finding("INVALID_TRANSFORM_OPACITY", e.key("transform").key("opacity"),
                                   QStringLiteral("transform.opacity must be a number in [0.0, 1.0]"));
                }
            }
        }
        if (transform && !transform->isObject()) {
            out << finding("INVALID_TRANSFORM_TYPE", e.key("transform"), QStringLiteral("transform must be an object"));
        }
        if (extras) append(out, validateDecorationExtras(*extras, e.key("extras")));
    });
    return out;
}

static Findings validateDecorationExtras(const N& extras, const Path& path) {
    Findings out;
    if (!extras.isObject()) {
        out << finding("INVALID_DECORATION_EXTRAS_TYPE", path, QStringLiteral("extras must be an object"));
        return out;
    }
    // Every member the rules read, in one walk: each is read once, and a
    // view's object is asked once whether a key repeats.
    const auto [text, packId, bgColor, textColor, tintColor, tapeColor, sha, render, tapePattern, border, stampShape,
                stampFont, stampTextPos, stampInk, polaroidFilter, photoFilter] = members<N>(extras, kDecorationExtrasKeys);
    // A text test, followed for colour keys by a format test (a warning).
    auto checkString = [&](const char* key, const Opt<N>& v, bool colour) {
        if (!v) return;
        if (!v->isString()) {
            out << finding("INVALID_DECORATION_EXTRAS_STRING", path.key(key),
                           QLatin1String(key) + QStringLiteral(" must be a string"));
            return;
        }
        if (colour && !isHexColor(*textValue(v))) {
            out << finding("INVALID_DECORATION_EXTRAS_HEX", path.key(key),
                           QLatin1String(key) + QStringLiteral(" should be a hex color (#RRGGBB or #AARRGGBB)"),
                           ValidationSeverity::warning);
        }
    };
    checkString("text", text, false);
    checkString("pack_id", packId, false);
    checkString("bg_color", bgColor, true);
    checkString("text_color", textColor, true);
    checkString("tint_color", tintColor, true);
    checkString("tape_color", tapeColor, true);

    if (sha) {
        static thread_local const QRegularExpression re(QStringLiteral("^[0-9a-f]{64}$"));
        if (!sha->isString()) {
            out << finding("INVALID_DECORATION_EXTRAS_SHA256_TYPE", path.key("sha256"),
                           QStringLiteral("sha256 must be a string"), ValidationSeverity::warning);
        } else if (const QString s = *textValue(sha); s.size() != 64 || !re.match(s).hasMatch()) {
            out << finding("INVALID_DECORATION_EXTRAS_SHA256_FORMAT", path.key("sha256"),
                           QStringLiteral("sha256 must be 64-char lowercase hex; backfill will repair"),
                           ValidationSeverity::warning);
        }
    }

    auto checkEnum = [&](const char* code, const char* key, const Opt<N>& v, const Allowed& allowed) {
        if (v && !isOneOf(v, allowed)) {
            out << finding(code, path.key(key), oneOfMessage(QLatin1String(key), allowed, v));
        }
    };
    checkEnum("INVALID_DECORATION_EXTRAS_RENDER", "render", render, kRenders);
    checkEnum("INVALID_DECORATION_EXTRAS_TAPE_PATTERN", "tape_pattern", tapePattern, kTapePatterns);
    if (border && !border->isBool()) {
        out << finding("INVALID_DECORATION_EXTRAS_STAMP_BORDER", path.key("stamp_border"),
                       QStringLiteral("stamp_border must be a boolean"));
    }
    checkEnum("INVALID_DECORATION_EXTRAS_STAMP_SHAPE", "stamp_shape", stampShape, kStampShapes);
    checkEnum("INVALID_DECORATION_EXTRAS_STAMP_FONT", "stamp_font", stampFont, kStampFonts);
    checkEnum("INVALID_DECORATION_EXTRAS_STAMP_TEXT_POS", "stamp_text_pos", stampTextPos, kStampTextPos);
    checkEnum("INVALID_DECORATION_EXTRAS_STAMP_INK", "stamp_ink", stampInk, kStampInks);
    checkEnum("INVALID_DECORATION_EXTRAS_POLAROID_FILTER", "polaroid_filter", polaroidFilter, kFilters);
    checkEnum("INVALID_DECORATION_EXTRAS_PHOTO_FILTER", "photo_filter", photoFilter, kFilters);
    return out;
}

static Findings validateStyleOverride(const N& style, const Path& base) {
    Findings out;
    if (!style.isObject()) {
        out << finding("INVALID_STYLE_OVERRIDE_TYPE", base, QStringLiteral("style_override must be an object"));
        return out;
    }
    const auto [show, density, ids] = members<N>(style, kStyleOverrideKeys);
    if (const auto& v = show; v && !v->isBool()) {
        out << finding("INVALID_SHOW_DECORATIONS_TYPE", base.key("show_decorations"),
                       QStringLiteral("show_decorations must be a boolean"));
    }
    if (const auto& v = density; v && !isOneOf(v, kDensities)) {
        out << finding("INVALID_DECORATION_DENSITY", base.key("decoration_density"),
                       oneOfMessage(QStringLiteral("decoration_density"), kDensities, v));
    }
    if (ids) {
        const Path p = base.key("favorite_pack_ids");
        if (!ids->isArray()) {
            out << finding("INVALID_FAVORITE_PACK_IDS_TYPE", p, QStringLiteral("favorite_pack_ids must be an array"));
            return out;
        }
        ids->forEachElement([&](std::size_t i, const N& id) {
            auto t = textValue(Opt<N>(id));
            if (!t || t->trimmed().isEmpty()) {
                out << finding("INVALID_FAVORITE_PACK_ID_ENTRY", p.element(i),
                               QStringLiteral("favorite_pack_ids entries must be non-empty strings"));
            }
        });
    }
    return out;
}

static Findings validateDoc(const N& doc) {
    const Path base("doc");
    Findings out;
    if (!doc.isObject()) {
        out << finding("INVALID_DOC_TYPE", base, QStringLiteral("doc must be an object"));
        return out;
    }
    const auto [payloadKind, root, blocks] = members<N>(doc, kDocSectionKeys);
    if (!textIs(payloadKind, QLatin1StringView("blocks_v2_primary"))) {
        out << finding("INVALID_PAYLOAD_KIND", base.key("payload_kind"),
                       QStringLiteral("payload_kind must be \"blocks_v2_primary\""));
    }
    const bool rootOk = root && root->isArray();
    const bool blocksOk = blocks && blocks->isObject();
    if (!rootOk) out << finding("INVALID_ROOT_TYPE", base.key("root"), QStringLiteral("root must be an array"));
    if (!blocksOk) out << finding("INVALID_BLOCKS_TYPE", base.key("blocks"), QStringLiteral("blocks must be an object"));
    if (!rootOk || !blocksOk) return out;

    // The blocks are checked in the walk that keys them; their findings
    // still come after the root's.
    BlockKeys present;
    present.reserve(blocks->size());
    Findings blockFindings;
    const Path blocksPath = base.key("blocks");
    blocks->forEachMember([&](std::string_view name, const N& block) {
        if (block.isNull()) return;
        present.add(name);
        append(blockFindings, validateBlock(block, name, blocksPath.name(name)));
    });
    const Path rootPath = base.key("root");
    root->forEachElement([&](std::size_t i, const N& id) {
        const Path p = rootPath.element(i);
        if (!id.isString()) {
            out << finding("INVALID_ROOT_ID_TYPE", p, QStringLiteral("root ID must be a string"));
            return;
        }
        // Looked up as a C string: an id with a NUL finds the key before it.
        std::string_view key = id.text();
        key = key.substr(0, key.find('\0'));
        if (!present.contains(key)) {
            out << finding("ROOT_ID_NOT_IN_BLOCKS", p,
                           QStringLiteral("root ID \"") + keyText(id.text()) + QStringLiteral("\" not found in blocks"));
        }
    });
    append(out, std::move(blockFindings));
    return out;
}

static Findings validateBlock(const N& block, std::string_view key, const Path& path) {
    Findings out;
    if (!block.isObject()) {
        out << finding("INVALID_BLOCK_TYPE", path, QStringLiteral("block must be an object"));
        return out;
    }
    const auto [id, type, content] = members<N>(block, kBlockKeys);
    if (!(id && id->isString() && sameText(id->text(), key))) {
        out << finding("BLOCK_ID_MISMATCH", path.key("id"),
                       QStringLiteral("block id must match key, expected: ") + keyText(key) + QStringLiteral(", got: ") +
                           valueText(id));
    }
    // Every text block's type is a block type: one look-up for most blocks.
    const bool textBlock = isOneOf(type, kTextBlockTypes);
    if (!textBlock && !isOneOf(type, kBlockTypes)) {
        out << finding("INVALID_BLOCK_TYPE_VALUE", path.key("type"),
                       QStringLiteral("block type must be one of ") + allowedText(kBlockTypes) +
                           QStringLiteral(", got: ") + valueText(type));
    }
    if (!content || !content->isObject()) {
        out << finding("INVALID_CONTENT_TYPE", path.key("content"), QStringLiteral("content must be an object"));
    } else if (textBlock) {
        append(out, validateTextContent(*content, path.key("content")));
    }
    return out;
}

static Findings validateTextContent(const N& content, const Path& path) {
    Findings out;
    const auto [text, spans] = members<N>(content, kTextContentKeys);
    if (text && !text->isString()) {
        out << finding("INVALID_TEXT_TYPE", path.key("text"), QStringLiteral("text must be a string"));
    }
    const std::optional<TextFacts> str = text && text->isString() ? std::optional(factsOf(*text)) : std::nullopt;
    if (str && str->sentinel) {
        out << finding("SENTINEL_IN_TEXT", path.key("text"), QStringLiteral("text contains forbidden sentinel characters"));
    }
    if (!spans) return out;
    if (!spans->isArray()) {
        out << finding("INVALID_SPANS_TYPE", path.key("spans"), QStringLiteral("spans must be an array"));
        return out;
    }
    const qsizetype length = str ? str->length : 0;
    const Path spansPath = path.key("spans");
    spans->forEachElement([&](std::size_t i, const N& span) { append(out, validateSpan(span, spansPath.element(i), length)); });
    return out;
}

static Findings validateSpan(const N& span, const Path& path, qsizetype textLength) {
    Findings out;
    if (!span.isObject()) {
        out << finding("INVALID_SPAN_TYPE", path, QStringLiteral("span must be an object"));
        return out;
    }
    const auto [kind, startMember, endMember] = members<N>(span, kSpanKeys);
    if (!isOneOf(kind, kSpanKinds)) {
        out << finding("INVALID_SPAN_KIND", path.key("kind"),
                       QStringLiteral("span kind must be one of ") + allowedText(kSpanKinds) +
                           QStringLiteral(", got: ") + valueText(kind));
    }
    const auto start = integerValue(startMember);
    const auto end = integerValue(endMember);
    if (!start || *start < 0) {
        out << finding("INVALID_SPAN_START", path.key("start"), QStringLiteral("span start must be a non-negative integer"));
    }
    if (!end || *end < 0) {
        out << finding("INVALID_SPAN_END", path.key("end"), QStringLiteral("span end must be a non-negative integer"));
    }
    if (start && end && *end < *start) {
        out << finding("SPAN_START_AFTER_END", path, QStringLiteral("span start must be <= end"));
    }
    if (end && *end > textLength) {
        out << finding("SPAN_BEYOND_TEXT", path.key("end"), QStringLiteral("span end exceeds text length"));
    }
    return out;
}

static Findings validateSecurity(const N& security) {
    const Path base("security");
    Findings out;
    if (!security.isObject()) {
        out << finding("INVALID_SECURITY_TYPE", base, QStringLiteral("security must be an object"));
        return out;
    }
    const auto lock = member<N>(security, "secondary_lock");
    if (!lock || !lock->isObject()) return out;
    const Path p = base.key("secondary_lock");
    const auto [required, titleVisible, cachePolicy] = members<N>(*lock, kSecondaryLockKeys);
    if (const auto& v = required; v && !isBool(v)) {
        out << finding("INVALID_LOCK_REQUIRED", p.key("required"), QStringLiteral("required must be a boolean"));
    }
    if (const auto& v = titleVisible; v && !isBool(v)) {
        out << finding("INVALID_TITLE_VISIBLE", p.key("title_visible"), QStringLiteral("title_visible must be a boolean"));
    }
    if (const auto& v = cachePolicy; v && !isOneOf(v, kCachePolicies)) {
        out << finding("INVALID_CACHE_POLICY", p.key("cache_policy"),
                       QStringLiteral("cache_policy must be one of ") + allowedText(kCachePolicies));
    }
    return out;
}

static Findings validateResources(const N& resources) {
    Findings out;
    if (!resources.isObject()) {
        out << finding("INVALID_RESOURCES_TYPE", "resources", QStringLiteral("resources must be an object"));
        return out;
    }
    const auto items = member<N>(resources, "items");
    if (!items || !items->isObject()) return out;
    const Path resourcesPath("resources");
    const Path itemsPath = resourcesPath.key("items");
    items->forEachMember([&](std::string_view name, const N& item) {
        if (!item.isObject()) return;
        const auto kind = member<N>(item, "kind");
        if (kind && !isOneOf(kind, kResourceKinds)) {
            out << finding("INVALID_RESOURCE_KIND", itemsPath.name(name).key("kind"),
                           QStringLiteral("resource kind must be one of ") + allowedText(kResourceKinds));
        }
    });
    return out;
}

static Findings validateRefs(const N& refs) {
    Findings out;
    if (!refs.isObject()) {
        out << finding("INVALID_REFS_TYPE", "refs", QStringLiteral("refs must be an object"));
        return out;
    }
    const auto declared = member<N>(refs, "declared");
    if (!declared || !declared->isObject()) return out;
    const Path refsPath("refs");
    const Path declaredPath = refsPath.key("declared");
    declared->forEachMember([&](std::string_view name, const N& ref) {
        if (!ref.isObject()) return;
        const Path p = declaredPath.name(name);
        const auto [refId, target, mode] = members<N>(ref, kDeclaredRefKeys);
        if (!(refId && refId->isString() && sameText(refId->text(), name))) {
            out << finding("REF_ID_MISMATCH", p.key("ref_id"), QStringLiteral("ref_id must match key"));
        }
        if (target && target->isObject()) {
            if (!isUuidValue(member<N>(*target, "note_id"))) {
                out << finding("INVALID_TARGET_NOTE_ID", p.key("target").key("note_id"),
                               QStringLiteral("target note_id must be a valid UUID"));
            }
        }
        if (mode && !isOneOf(mode, kRefModes)) {
            out << finding("INVALID_REF_MODE", p.key("mode"), QStringLiteral("mode must be one of ") + allowedText(kRefModes));
        }
    });
    return out;
}

static Findings validateTags(const N& tags) {
    const Path base("tags");
    Findings out;
    if (!tags.isObject()) {
        out << finding("INVALID_TAGS_TYPE", base, QStringLiteral("tags must be an object"));
        return out;
    }
    const auto [assignments, policy] = members<N>(tags, kTagSectionKeys);
    if (assignments && assignments->isArray()) {
        const Path assignmentsPath = base.key("assignments");
        assignments->forEachElement([&](std::size_t i, const N& a) {
            if (!a.isObject()) return;
            const Path p = assignmentsPath.element(i);
            const auto [tagIdMember, kind, source, confidence, confirmed] = members<N>(a, kTagAssignmentKeys);
            if (!isNonEmptyText(tagIdMember)) {
                out << finding("INVALID_TAG_ID", p.key("tag_id"), QStringLiteral("tag_id must be a non-empty string"));
            }
            if (kind && !isOneOf(kind, kTagKinds)) {
                out << finding("INVALID_TAG_KIND", p.key("kind"), QStringLiteral("kind must be one of ") + allowedText(kTagKinds));
            }
            if (source && !isOneOf(source, tagSources())) {
                out << finding("INVALID_TAG_SOURCE", p.key("source"),
                               QStringLiteral("source must be one of ") + allowedText(tagSources()));
            }
            if (confidence) {
                auto n = numberValue(confidence);
                if (!n || *n < 0.0 || *n > 1.0) {
                    out << finding("INVALID_CONFIDENCE", p.key("confidence"),
                                   QStringLiteral("confidence must be a number between 0 and 1"));
                }
            }
            if (confirmed && !confirmed->isBool()) {
                out << finding("INVALID_CONFIRMED", p.key("confirmed"), QStringLiteral("confirmed must be a boolean"));
            }
        });
    }
    if (policy && policy->isObject()) {
        const Path p = base.key("policy");
        const auto [dynamicEnabled, multiParent] = members<N>(*policy, kTagPolicyKeys);
        if (const auto& v = dynamicEnabled; v && !v->isBool()) {
            out << finding("INVALID_DYNAMIC_ENABLED", p.key("dynamic_enabled"), QStringLiteral("dynamic_enabled must be a boolean"));
        }
        if (const auto& v = multiParent; v && !v->isBool()) {
            out << finding("INVALID_MULTI_PARENT", p.key("allow_multi_parent"),
                           QStringLiteral("allow_multi_parent must be a boolean"));
        }
    }
    return out;
}
};
}  // namespace

QString validationSeverityText(ValidationSeverity severity) {
    return severity == ValidationSeverity::error ? QStringLiteral("ValidationSeverity.error")
                                                 : QStringLiteral("ValidationSeverity.warning");
}

QString ValidationError::toString() const {
    return QLatin1Char('[') + validationSeverityText(severity) + QStringLiteral("] ") + path + QStringLiteral(": ") +
           message + QStringLiteral(" (") + code + QLatin1Char(')');
}

bool ValidationResult::isValid() const {
    for (const auto& e : errors) {
        if (e.severity == ValidationSeverity::error) return false;
    }
    return true;
}

QList<ValidationError> ValidationResult::errorsOnly() const {
    QList<ValidationError> out;
    for (const auto& e : errors) {
        if (e.severity == ValidationSeverity::error) out << e;
    }
    return out;
}

QStringList ValidationResult::codes() const {
    QStringList out;
    for (const auto& e : errors) out << e.code;
    return out;
}

const V2SchemaValidator& V2SchemaValidator::instance() {
    static const V2SchemaValidator validator;
    return validator;
}

const QStringList& V2SchemaValidator::tagSources() {
    static const QStringList sources{"user", "ai", "rule", "import"};
    return sources;
}

ValidationResult V2SchemaValidator::validate(const Json& document) const { return Rules<TreeNode>::validate(TreeNode(document)); }

ValidationResult V2SchemaValidator::validate(JsonView document) const {
    const JsonViewAccess::Place root = JsonViewAccess::placeOf(JsonViewAccess::element(document));
    const ViewNode::Tape tape{root.doc, root.doc->tape.get(), root.doc->string_buf.get()};
    return Rules<ViewNode>::validate(ViewNode(&tape, root.index));
}
