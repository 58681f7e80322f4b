#include "services/enc_store/index_codec.h"

#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/crypto_core_padded.h"
#include "foundation/io/core_apart.h"
#include "services/enc_store/open_buffers.h"
#include "services/enc_store/record_ids.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_markers.h"
#include "utils/errors.h"
#include "utils/json_fast_write.h"
#include "utils/block_allocator.h"
#include "utils/platform_utils.h"
#include "utils/text_block.h"

#include <QtCore/QHash>
#include <QtCore/QScopeGuard>
#include <QtCore/QStringDecoder>
#include <QtCore/QThread>

#include <openssl/crypto.h>
#include <simdjson.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>


namespace index_codec {
namespace detail_index_codec {

TypeError badDocument(const QString& detail) {
    return TypeError(QStringLiteral("The vault index is malformed: %1").arg(detail),
                     QStringLiteral("笔记库索引格式错误：%1").arg(detail), QStringLiteral("bad_index"));
}

const char* kSealedKey = "index_sealed";
const char* kSealedTsKey = "index_sealed_ts";

}  // namespace detail_index_codec

using detail_index_codec::badDocument;

bool isSealed(const QByteArray& fileBytes) {
    if (crypto_core::looksLikeSecretBoxJson(fileBytes)) return true;
    try {
        return crypto_core::looksLikeSecretBoxJson(crypto_core::b64d(fileBytes.trimmed()));
    } catch (const CryptoError&) {
        return false;
    }
}

std::optional<IndexRecordList> openSealed(const SecureBytes& key, const QByteArray& fileBytes) {
    QByteArray plain;
    try {
        plain = crypto_core::decryptBytesWithDek(key, fileBytes);
    } catch (const CryptoError&) {
        return std::nullopt;
    }
    IndexRecordList records = parseDocument(plain);
    wipeBytes(plain);
    return records;
}

IndexRecordList parseDocument(const QByteArray& jsonText) {
    std::optional<Json> doc = json::parse(jsonText);
    if (!doc) throw badDocument(QStringLiteral("not JSON"));
    if (!doc->is_object()) throw badDocument(QStringLiteral("not a JSON object"));
    IndexRecordList out;
    auto it = doc->find("items");
    if (it == doc->end() || it->is_null()) return out;
    if (!it->is_array()) throw badDocument(QStringLiteral("\"items\" is not a list"));
    out.reserve(it->size());
    for (const Json& item : *it) {
        if (!item.is_object()) throw badDocument(QStringLiteral("an item is not an object"));
        out.push_back(std::make_shared<IndexRecord>(IndexRecord::fromJson(item)));
    }
    return out;
}

IndexRecordList parseLegacy(const QByteArray& fileBytes) {
    QByteArray text = fileBytes;
    try {
        const QByteArray decoded = crypto_core::b64d(fileBytes.trimmed());
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString s = utf8.decode(decoded);
        if (!decoded.isEmpty() && !utf8.hasError()) text = s.toUtf8();
    } catch (const CryptoError&) {
        // not base64: the JSON text itself
    }
    return parseDocument(text);
}

QByteArray encodeDocument(const std::vector<IndexRecord>& records) {
    Json items = Json::array();
    for (const IndexRecord& r : records) items.push_back(r.toJson());
    Json doc = Json::object();
    doc["version"] = 1;
    doc["items"] = std::move(items);
    return json::dump(doc);
}

// ---- Compact encoding of one record ---------------------------------------
//
// The same bytes nlohmann's compact dump gives for IndexRecord::toJson(), written
// straight into one buffer: the index is re-encoded record by record, and
// building a JSON tree per record cost more than sealing the whole file.
// (the writer is json_fast, shared with the derived index)

using namespace json_fast;

QByteArray encodeRecord(const IndexRecord& r, bool asSaved) {
    // Written into this thread's buffer and copied out at its length: the form
    // is kept with its record while the vault is open, and a block reserved
    // for a guess and then shrunk stays whole under mimalloc, which shrinks
    // in place only below half a block (24 MB more at 100,000 notes).
    thread_local QByteArray scratch;
    QByteArray& out = scratch;
    out.resize(0);
    if (out.capacity() < 512) out.reserve(512);
    out.append("{\"id\":");
    appendText(out, r.id);
    out.append(",\"kind\":");
    appendText(out, r.kind);
    out.append(",\"title\":");
    appendText(out, r.title);
    if (!r.aliases.isEmpty()) {
        out.append(",\"aliases\":");
        appendTextList(out, r.aliases);
    }
    out.append(",\"tags\":");
    appendTextList(out, r.tags);
    out.append(r.pinned ? ",\"pinned\":true" : ",\"pinned\":false");
    out.append(r.hidden ? ",\"hidden\":true" : ",\"hidden\":false");
    out.append(r.hasWrap("np") || (!asSaved && r.hasNp) ? ",\"has_np\":true" : ",\"has_np\":false");
    if (r.npHint && !r.npHint->isEmpty()) {
        out.append(",\"np_hint\":");
        appendText(out, *r.npHint);
    }
    out.append(",\"created\":");
    appendInt(out, r.created);
    out.append(",\"updated\":");
    appendInt(out, r.updated);
    out.append(",\"wraps\":");
    if (r.wraps.is_object()) {
        // The encoded forms of every record are made after an unlock: wraps
        // not read yet are read for this alone and stay unmade, where making
        // them kept tens of megabytes of trees in a large vault.
        if (r.wraps.isMade()) {
            appendJson(out, r.wraps.get());
        } else {
            appendJson(out, r.wraps.copy());
        }
    } else {
        out.append("{}");
    }
    out.append(r.trashed ? ",\"trashed\":true" : ",\"trashed\":false");
    auto optInt = [&out](const char* key, const std::optional<qint64>& v) {
        if (!v) return;
        out.append(key);
        appendInt(out, *v);
    };
    auto optText = [&out](const char* key, const BoxedOptional<QString>& v) {
        if (!v) return;
        out.append(key);
        appendText(out, *v);
    };
    optInt(",\"due_date\":", r.dueDateMs);
    optInt(",\"reminder_minutes\":", r.reminderMinutesBefore);
    optInt(",\"remind_at\":", r.remindAtMs);
    optInt(",\"remind_fired\":", r.remindFiredMs);
    optText(",\"recurring_pattern\":", r.recurringPattern);
    optInt(",\"recurring_end\":", r.recurringEndMs);
    optText(",\"recurring_days\":", r.recurringDays);
    optText(",\"task_status\":", r.taskStatus);
    optText(",\"task_priority\":", r.taskPriority);
    optInt(",\"title_updated\":", r.titleUpdatedMs);
    if (r.isDeck) out.append(",\"is_deck\":true");
    out.append('}');
    QByteArray form(out.constData(), out.size());
    // The form holds the note's title and tags in the clear: what this call
    // wrote is wiped, and a large wrap's room is not kept on this thread.
    OPENSSL_cleanse(out.data(), static_cast<size_t>(out.size()));
    out.truncate(0);
    if (out.capacity() > 64 * 1024) out = QByteArray();
    return form;
}

std::vector<QByteArrayView> itemParts(const std::vector<QByteArray>& items) {
    static constexpr char kHead[] = "{\"version\":1,\"items\":[";
    std::vector<QByteArrayView> parts;
    parts.reserve(items.size() * 2 + 2);
    parts.emplace_back(kHead, qsizetype(sizeof(kHead) - 1));
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) parts.emplace_back(",", 1);
        parts.emplace_back(items[i]);
    }
    parts.emplace_back("]}", 2);
    return parts;
}

QByteArray joinItems(const std::vector<QByteArray>& items) {
    const std::vector<QByteArrayView> parts = itemParts(items);
    qsizetype size = 0;
    for (const QByteArrayView part : parts) size += part.size();
    QByteArray out;
    out.reserve(size);
    for (const QByteArrayView part : parts) out.append(part);
    return out;
}

// ---- Fast reading ----------------------------------------------------------
//
// The index is read with simdjson into records directly. Anything the fast
// reader does not take as it is (a wrong type, a number out of range, a list
// element that is not text, a syntax error) sends the whole document to the
// general reader, which gives the same records or the same error as always.
namespace detail_fast_read {

struct NotPlain {};

QString textOf(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// ---- The records' memory ----
//
// An unlock reads ten thousand records at once, each of them five blocks of
// the allocator (the record, its id and title, its wraps' text and holder)
// in a heap the reader's lanes share. Each lane takes the records from
// large blocks of its own instead, each freed with the last record in it,
// and writes their texts side by side (utils/text_block.h).

// Records, taken in turn from the front.
class RecordBlock {
public:
    static constexpr size_t kAlign = alignof(std::max_align_t);
    // From the heap, under the bound from which blocks are mapped on their own.
    static constexpr size_t kBytes = 32 * 1024;

    static RecordBlock* make() { return new (::operator new(kBytes)) RecordBlock; }

    size_t room() const { return kBytes - used_; }
    // `bytes` must fit in room().
    void* take(size_t bytes) {
        users_.fetch_add(1, std::memory_order_relaxed);
        void* at = reinterpret_cast<unsigned char*>(this) + used_;
        used_ += (bytes + kAlign - 1) / kAlign * kAlign;
        return at;
    }
    // `bytes` (within room()) that live as long as the block: for what
    // lives with an object taken from it, which holds the block for both.
    char* lend(size_t bytes) {
        char* at = reinterpret_cast<char*>(this) + used_;
        used_ += (bytes + kAlign - 1) / kAlign * kAlign;
        return at;
    }
    void release() {
        if (users_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        this->~RecordBlock();
        ::operator delete(this);
    }

private:
    RecordBlock() = default;

    // What was taken and still lives, and one more while a lane fills it.
    std::atomic<size_t> users_{1};
    size_t used_ = (sizeof(RecordBlock) + kAlign - 1) / kAlign * kAlign;
};

// The most a record's holder taken through RecordAllocator may be; a larger
// one (another library's layout) is allocated on its own.
constexpr size_t kHolderRoom = 512;
static_assert(sizeof(StoredRecord) + 64 <= kHolderRoom, "a record and its counts fit in a holder's room");

template <class T>
using RecordAllocator = BlockAllocator<T, RecordBlock, kHolderRoom>;

// A wraps' holder, always from the block its text was lent from (never the
// heap): the text then lasts as long as the holder.
template <class T>
struct WrapsHolderAllocator {
    using value_type = T;
    explicit WrapsHolderAllocator(RecordBlock* b) : block(b) {}
    template <class U>
    WrapsHolderAllocator(const WrapsHolderAllocator<U>& o) : block(o.block) {}

    T* allocate(size_t n) {
        static_assert(sizeof(T) <= kHolderRoom && alignof(T) <= RecordBlock::kAlign, "a wraps holder fits in its room");
        if (n != 1) throw std::bad_alloc();
        return static_cast<T*>(block->take(sizeof(T)));
    }
    void deallocate(T*, size_t) { block->release(); }
    template <class U>
    bool operator==(const WrapsHolderAllocator<U>& o) const {
        return block == o.block;
    }

    RecordBlock* block;
};

// Blocks made, and their pages written, while the key is derived: in a
// fresh heap each block's pages were faulted in by the lanes as they filled
// them, about a thousand faults of the unlock's wait. The lanes take these
// in turn before they make their own; what is not taken goes with them.
class SpareBlocks {
public:
    SpareBlocks() = default;
    SpareBlocks(const SpareBlocks&) = delete;
    SpareBlocks& operator=(const SpareBlocks&) = delete;
    ~SpareBlocks() {
        for (size_t i = std::min(next_.load(std::memory_order_relaxed), blocks_.size()); i < blocks_.size(); ++i) {
            blocks_[i]->release();
        }
    }

    // Not while the blocks are taken. Their pages are written by the caller
    // (`blocks()`), past the header a block writes as it is made.
    void make(size_t count) {
        blocks_.reserve(blocks_.size() + count);
        for (size_t i = 0; i < count; ++i) blocks_.push_back(RecordBlock::make());
    }
    const std::vector<RecordBlock*>& blocks() const { return blocks_; }
    // A block of its own to the caller, or null when none is left.
    RecordBlock* take() {
        const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        return i < blocks_.size() ? blocks_[i] : nullptr;
    }

private:
    std::vector<RecordBlock*> blocks_;
    std::atomic<size_t> next_{0};
};

// What one lane fills its records from.
class RecordMemory {
public:
    explicit RecordMemory(SpareBlocks* spares = nullptr) : spares_(spares) {}
    RecordMemory(const RecordMemory&) = delete;
    RecordMemory& operator=(const RecordMemory&) = delete;
    ~RecordMemory() {
        if (block_) block_->release();
    }

    // A block with at least `bytes` left.
    RecordBlock* withRoom(size_t bytes) {
        if (block_ && block_->room() < bytes) {
            block_->release();
            block_ = nullptr;
        }
        if (!block_ && spares_) block_ = spares_->take();
        if (!block_) block_ = RecordBlock::make();
        return block_;
    }

    TextBlock texts;
    // A record's wraps are written here before they go to a block.
    std::string wrapsText;
    // The same, written without the string's checks at every character
    // (writeCompact), made at the first record's.
    char* wrapsRoom(size_t bytes) {
        if (!room_) room_ = std::make_unique<char[]>(bytes);
        return room_.get();
    }

private:
    SpareBlocks* spares_ = nullptr;
    RecordBlock* block_ = nullptr;
    std::unique_ptr<char[]> room_;
};

Json jsonOf(simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::ARRAY: {
        Json a = Json::array();
        // A named copy: the result the value comes from ends with the expression.
        const simdjson::dom::array items = e.get_array().value_unsafe();
        for (simdjson::dom::element x : items) a.push_back(jsonOf(x));
        return a;
    }
    case T::OBJECT: {
        Json o = Json::object();
        const simdjson::dom::object members = e.get_object().value_unsafe();
        for (simdjson::dom::key_value_pair kv : members) o[std::string(kv.key)] = jsonOf(kv.value);
        return o;
    }
    case T::INT64: {
        const int64_t v = e.get_int64().value_unsafe();
        return v >= 0 ? Json(static_cast<uint64_t>(v)) : Json(v);
    }
    case T::UINT64: return Json(e.get_uint64().value_unsafe());
    case T::DOUBLE: return Json(e.get_double().value_unsafe());
    case T::STRING: return Json(std::string(e.get_string().value_unsafe()));
    case T::BOOL: return Json(e.get_bool().value_unsafe());
    case T::NULL_VALUE: return Json(nullptr);
    }
    throw NotPlain{};
}

qint64 numberOf(simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::INT64: return e.get_int64().value_unsafe();
    case T::UINT64: {
        const uint64_t v = e.get_uint64().value_unsafe();
        if (v > static_cast<uint64_t>(INT64_MAX)) throw NotPlain{};
        return static_cast<qint64>(v);
    }
    case T::DOUBLE: {
        const double t = std::trunc(e.get_double().value_unsafe());
        if (!std::isfinite(t) || t < -9.2e18 || t > 9.2e18) throw NotPlain{};
        return static_cast<qint64>(t);
    }
    default: throw NotPlain{};
    }
}

QString stringOf(simdjson::dom::element e, RecordMemory* memory = nullptr) {
    std::string_view s;
    if (e.get_string().get(s)) throw NotPlain{};
    return memory ? memory->texts.fromUtf8(s) : textOf(s);
}

// Nearly every record is of the one kind: its text is shared, not made anew.
QString kindOf(simdjson::dom::element e) {
    std::string_view s;
    if (e.get_string().get(s)) throw NotPlain{};
    if (s == "note") return QStringLiteral("note");
    return textOf(s);
}

std::optional<QString> optStringOf(simdjson::dom::element e, RecordMemory* memory) {
    if (e.is_null()) return std::nullopt;
    return stringOf(e, memory);
}

std::optional<qint64> optNumberOf(simdjson::dom::element e) {
    if (e.is_null()) return std::nullopt;
    return numberOf(e);
}

QStringList textListOf(simdjson::dom::element e, RecordMemory* memory) {
    QStringList out;
    if (e.is_null()) return out;
    simdjson::dom::array a;
    if (e.get_array().get(a)) throw NotPlain{};
    for (simdjson::dom::element x : a) out << stringOf(x, memory);
    return out;
}

bool isTrueOf(simdjson::dom::element e) {
    bool b = false;
    return !e.get_bool().get(b) && b;
}

Json wrapsOf(simdjson::dom::object w) {
    Json wraps = Json::object();
    for (simdjson::dom::key_value_pair wk : w) {
        if (!wk.value.is_object()) throw NotPlain{};
        wraps[std::string(wk.key)] = jsonOf(wk.value);
    }
    return wraps;
}

// The wraps as their compact text, turned into JSON when first read: the
// same reader then gives what it would have given at once.
Json wrapsFromText(std::string_view text) {
    thread_local simdjson::dom::parser reader;
    simdjson::dom::object again;
    if (reader.parse(text.data(), text.size(), true).get(again)) throw badDocument(QStringLiteral("wraps"));
    try {
        return wrapsOf(again);
    } catch (const NotPlain&) {
        throw badDocument(QStringLiteral("wraps"));
    }
}

// The length of the run at the start of `s` that needs no escape, eight
// bytes at a time: the wraps are long base64 texts with nothing to escape.
size_t plainRun(std::string_view s) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // A byte below 0x20, a quote or a backslash sets its high bit here
        // (bytes from 0x80 up are kept out by `~w`).
        const uint64_t quote = w ^ (kOnes * '"');
        const uint64_t slash = w ^ (kOnes * '\\');
        const uint64_t special = ((w - kOnes * 0x20) | (quote - kOnes) | (slash - kOnes)) & ~w & kHigh;
        if (special) break;
    }
    return i;
}

// Compact JSON text that reads back as the same values. simdjson's own
// minifier wrote it a character at a time and copied it once more; an unlock
// writes the wraps of every record this way.
void appendQuoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;
    for (size_t i = plainRun(s); i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else {
            const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(esc, sizeof(esc));
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out += '"';
}

template <class T>
void appendNumber(std::string& out, T v) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof(digits), v).ptr;
    out.append(digits, end);
    if constexpr (std::is_floating_point_v<T>) {
        // Shortest digits round-trip, but a whole number would read back as an integer.
        if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end) out.append(".0");
    }
}

void appendCompact(std::string& out, simdjson::dom::element e);

void appendCompactObject(std::string& out, simdjson::dom::object members) {
    out += '{';
    bool first = true;
    for (simdjson::dom::key_value_pair kv : members) {
        if (!first) out += ',';
        first = false;
        appendQuoted(out, kv.key);
        out += ':';
        appendCompact(out, kv.value);
    }
    out += '}';
}

void appendCompact(std::string& out, simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::OBJECT: {
        // Named copies: the result a value comes from ends with its expression.
        const simdjson::dom::object members = e.get_object().value_unsafe();
        appendCompactObject(out, members);
        return;
    }
    case T::ARRAY: {
        out += '[';
        bool first = true;
        const simdjson::dom::array items = e.get_array().value_unsafe();
        for (simdjson::dom::element x : items) {
            if (!first) out += ',';
            first = false;
            appendCompact(out, x);
        }
        out += ']';
        return;
    }
    case T::STRING: appendQuoted(out, e.get_string().value_unsafe()); return;
    case T::INT64: appendNumber(out, e.get_int64().value_unsafe()); return;
    case T::UINT64: appendNumber(out, e.get_uint64().value_unsafe()); return;
    case T::DOUBLE: appendNumber(out, e.get_double().value_unsafe()); return;
    case T::BOOL: out += e.get_bool().value_unsafe() ? "true" : "false"; return;
    case T::NULL_VALUE: out += "null"; return;
    }
    throw NotPlain{};
}

namespace compact_write {

inline bool put(char*& at, char* end, std::string_view s) {
    if (static_cast<size_t>(end - at) < s.size()) return false;
    std::memcpy(at, s.data(), s.size());
    at += s.size();
    return true;
}

inline bool quoted(char*& at, char* end, std::string_view s) {
    if (static_cast<size_t>(end - at) < s.size() + 2) return false;
    for (size_t i = plainRun(s); i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == '"' || c == '\\') return false;
    }
    *at++ = '"';
    std::memcpy(at, s.data(), s.size());
    at += s.size();
    *at++ = '"';
    return true;
}

}  // namespace compact_write

// appendCompact's text of `e` written at `at`, which it moves past what it
// wrote, without passing `end`. False when it would, or when a text needs an
// escape; appendCompact then writes it. The wraps are short objects of
// base64 texts: written a character at a time into a string, they were
// about two fifths of the time an unlock's records took.
bool writeCompact(char*& at, char* end, simdjson::dom::element e);

bool writeCompactObject(char*& at, char* end, simdjson::dom::object members) {
    using compact_write::put;
    if (!put(at, end, "{")) return false;
    bool first = true;
    for (simdjson::dom::key_value_pair kv : members) {
        if (!first && !put(at, end, ",")) return false;
        first = false;
        if (!compact_write::quoted(at, end, kv.key) || !put(at, end, ":") || !writeCompact(at, end, kv.value)) {
            return false;
        }
    }
    return put(at, end, "}");
}

bool writeCompact(char*& at, char* end, simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    const auto put = [&](std::string_view s) { return compact_write::put(at, end, s); };
    switch (e.type()) {
    // Named copies: the result a value comes from ends with its expression.
    case T::OBJECT: {
        const simdjson::dom::object members = e.get_object().value_unsafe();
        return writeCompactObject(at, end, members);
    }
    case T::ARRAY: {
        if (!put("[")) return false;
        bool first = true;
        const simdjson::dom::array items = e.get_array().value_unsafe();
        for (simdjson::dom::element x : items) {
            if (!first && !put(",")) return false;
            first = false;
            if (!writeCompact(at, end, x)) return false;
        }
        return put("]");
    }
    case T::STRING: return compact_write::quoted(at, end, e.get_string().value_unsafe());
    case T::INT64:
    case T::UINT64:
    case T::DOUBLE: {
        std::string digits;
        if (e.type() == T::INT64) {
            appendNumber(digits, e.get_int64().value_unsafe());
        } else if (e.type() == T::UINT64) {
            appendNumber(digits, e.get_uint64().value_unsafe());
        } else {
            appendNumber(digits, e.get_double().value_unsafe());
        }
        return put(digits);
    }
    case T::BOOL: return put(e.get_bool().value_unsafe() ? "true" : "false");
    case T::NULL_VALUE: return put("null");
    }
    return false;
}

// The wraps' text and holder go to the lane's block when they fit in one,
// the holder with its text after it: the text lasts as long as the holder.
constexpr size_t kMostLentWraps = 4096;

// `holdsNp`: whether one of the names is "np" (the record's own check would
// look through the names again).
SharedJson deferredWrapsOf(simdjson::dom::object w, RecordMemory* memory, bool& holdsNp) {
    // The names joined as the value keeps them; a record's one or two fit
    // in the string itself, where a list of them was two allocations more.
    std::string names;
    bool nameHoldsNul = false;
    for (simdjson::dom::key_value_pair wk : w) {
        if (!wk.value.is_object()) throw NotPlain{};
        nameHoldsNul = nameHoldsNul || wk.key.find('\0') != std::string_view::npos;
        holdsNp = holdsNp || wk.key == "np";
        names.append(wk.key);
        names += '\0';
    }
    if (names.empty()) return Json::object();
    // Most wraps are written at once into the lane's room; the rest (long,
    // or with a text to escape) a character at a time.
    std::string_view written;
    if (memory) {
        char* const room = memory->wrapsRoom(kMostLentWraps);
        char* at = room;
        if (writeCompactObject(at, room + kMostLentWraps, w)) {
            written = std::string_view(room, static_cast<size_t>(at - room));
        }
    }
    std::string own;
    if (written.empty()) {
        std::string& text = memory ? memory->wrapsText : own;
        text.clear();
        text.reserve(256);
        appendCompactObject(text, w);
        written = text;
    }
    if (nameHoldsNul) return wrapsFromText(written);
    if (memory && written.size() <= kMostLentWraps) {
        RecordBlock* block = memory->withRoom(kHolderRoom + written.size() + RecordBlock::kAlign);
        char* at = block->lend(written.size());
        std::memcpy(at, written.data(), written.size());
        return SharedJson::deferredLent(WrapsHolderAllocator<char>(block), &wrapsFromText,
                                        std::string_view(at, written.size()), std::move(names));
    }
    return SharedJson::deferredJoined(&wrapsFromText, memory ? std::string(written) : std::move(own), std::move(names));
}

// Into `r`, which is as a new record is. With `memory`, the record's texts
// come from its lane's blocks.
void readRecord(IndexRecord& r, simdjson::dom::object obj, bool deferWraps, RecordMemory* memory) {
    bool id = false, title = false, created = false, updated = false, hasNpFlag = false;
    // Whether the wraps read last hold "np", when known as they are read.
    std::optional<bool> wrapsHoldNp;
    for (simdjson::dom::key_value_pair kv : obj) {
        const std::string_view k = kv.key;
        const simdjson::dom::element v = kv.value;
        if (k == "id") {
            r.id = stringOf(v, memory);
            id = true;
        } else if (k == "kind") {
            r.kind = v.is_null() ? QStringLiteral("note") : kindOf(v);
        } else if (k == "title") {
            r.title = stringOf(v, memory);
            title = true;
        } else if (k == "aliases") {
            r.aliases = textListOf(v, memory);
        } else if (k == "tags") {
            r.tags = textListOf(v, memory);
        } else if (k == "pinned") {
            r.pinned = isTrueOf(v);
        } else if (k == "hidden") {
            r.hidden = isTrueOf(v);
        } else if (k == "has_np") {
            hasNpFlag = isTrueOf(v);
        } else if (k == "np_hint") {
            r.npHint = optStringOf(v, memory);
            if (r.npHint && r.npHint->isEmpty()) r.npHint.reset();
        } else if (k == "created") {
            r.created = numberOf(v);
            created = true;
        } else if (k == "updated") {
            r.updated = numberOf(v);
            updated = true;
        } else if (k == "wraps") {
            if (v.is_null()) {
                r.wraps = SharedJson();
                wrapsHoldNp = false;
                continue;
            }
            simdjson::dom::object w;
            if (v.get_object().get(w)) throw NotPlain{};
            if (deferWraps) {
                bool holdsNp = false;
                r.wraps = deferredWrapsOf(w, memory, holdsNp);
                wrapsHoldNp = holdsNp;
            } else {
                r.wraps = wrapsOf(w);
                wrapsHoldNp.reset();
            }
        } else if (k == "trashed") {
            r.trashed = isTrueOf(v);
        } else if (k == "due_date") {
            r.dueDateMs = optNumberOf(v);
        } else if (k == "reminder_minutes") {
            r.reminderMinutesBefore = optNumberOf(v);
        } else if (k == "remind_at") {
            r.remindAtMs = optNumberOf(v);
        } else if (k == "remind_fired") {
            r.remindFiredMs = optNumberOf(v);
        } else if (k == "recurring_pattern") {
            r.recurringPattern = optStringOf(v, memory);
        } else if (k == "recurring_end") {
            r.recurringEndMs = optNumberOf(v);
        } else if (k == "recurring_days") {
            r.recurringDays = optStringOf(v, memory);
        } else if (k == "task_status") {
            r.taskStatus = optStringOf(v, memory);
        } else if (k == "task_priority") {
            r.taskPriority = optStringOf(v, memory);
        } else if (k == "title_updated") {
            r.titleUpdatedMs = optNumberOf(v);
        } else if (k == "is_deck") {
            r.isDeck = isTrueOf(v);
        }
    }
    // A key that is given twice is read by its last value, as the general reader does.
    if (!id || !title || !created || !updated) throw NotPlain{};
    r.hasNp = (wrapsHoldNp ? *wrapsHoldNp : r.hasWrap("np")) || hasNpFlag;
}

IndexRecord recordOf(simdjson::dom::object obj) {
    IndexRecord r;
    readRecord(r, obj, false, nullptr);
    return r;
}

// A parser keeps buffers of about ten times the largest document it read. A
// worker keeps one for small documents, so that a fresh one does not map and
// unmap them on every load; the index of a vault of many notes gets its own,
// freed with it, or tens of megabytes would stay with the thread for good.
constexpr size_t kKeptParserCapacity = size_t(1) << 20;

template <class Parser>
Parser& parserFor(size_t length, std::optional<Parser>& own) {
    thread_local Parser kept;
    return length <= kKeptParserCapacity ? kept : own.emplace();
}

// The records' lanes at most. Measured over the unlock of 100,000 records
// on 15 cores: 4 lanes took 7-8 ms, 8 lanes 4-4.5 (the key's derivation has
// ended by then, and its core is free).
constexpr int kMostRecordLanes = 8;
constexpr size_t kSliceChunk = 256;

// A second step of inSlices: `work(k)` for each k in [0, count), on the
// same lanes once every chunk of the first is done.
struct ThenInLanes {
    size_t count = 0;
    std::function<void(size_t)> work;
};

// Runs `slice(from, to)` over [0, count) on a few lanes, the calling thread
// being one: the index of a vault of many notes is read while the user waits
// for the unlock, and one core takes a few microseconds for each of its
// items. The lanes take contiguous chunks (kSliceChunk items, the last one
// maybe fewer) in turn rather than a fixed share, so a lane that runs slower
// (a fresh thread faulting its allocator's pages in, a core shared with the
// file's read) leaves the rest to the others instead of holding up the end.
// False when any chunk is; a NotPlain or any other failure reaches the
// caller (the first chunk's in order) after every chunk has run, and after
// `then`, which runs whatever the chunks gave.
// Each lane fills its records from a RecordMemory of its own, `slice(from,
// to, memory)`, which takes the blocks of `spares` before it makes any.
template <class Slice>
bool inSlices(size_t count, const Slice& slice, SpareBlocks* spares = nullptr, const ThenInLanes* then = nullptr) {
    constexpr size_t kMinSlice = 1024;
    constexpr size_t kChunk = kSliceChunk;
    const size_t lanes = std::min<size_t>({size_t(std::clamp(QThread::idealThreadCount(), 1, kMostRecordLanes)),
                                            std::max<size_t>(count / kMinSlice, 1)});
    const size_t chunks = (count + kChunk - 1) / kChunk;
    std::vector<std::exception_ptr> failures(chunks);
    std::vector<char> done(chunks, 0);
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::atomic<size_t> nextThen{0};
    std::exception_ptr thenFailure;
    std::once_flag thenFailed;
    auto run = [&] {
        {
            RecordMemory memory(spares);
            for (size_t c = next.fetch_add(1, std::memory_order_relaxed); c < chunks;
                 c = next.fetch_add(1, std::memory_order_relaxed)) {
                try {
                    done[c] = slice(c * kChunk, std::min(count, (c + 1) * kChunk), memory) ? 1 : 0;
                } catch (...) {
                    failures[c] = std::current_exception();
                }
                if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) finished.notify_all();
            }
        }
        if (!then) return;
        // The lanes end their last chunks within about one chunk's time of
        // each other: the wait is short.
        for (size_t f = finished.load(std::memory_order_acquire); f < chunks; f = finished.load(std::memory_order_acquire)) {
            finished.wait(f, std::memory_order_acquire);
        }
        for (size_t k = nextThen.fetch_add(1, std::memory_order_relaxed); k < then->count;
             k = nextThen.fetch_add(1, std::memory_order_relaxed)) {
            try {
                then->work(k);
            } catch (...) {
                std::call_once(thenFailed, [&] { thenFailure = std::current_exception(); });
            }
        }
    };
    if (lanes <= 1) {
        run();
        for (const std::exception_ptr& f : failures) {
            if (f) std::rethrow_exception(f);
        }
        if (thenFailure) std::rethrow_exception(thenFailure);
        return std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
    }
    // The program caps the allocator at two arenas, and a helper that shares
    // the caller's waits on its lock at nearly every block the two make: a
    // launch's records then took 20-30 ms instead of 5-7, in about two
    // launches of five. A fresh thread takes the arena after the one the
    // thread started before it took, so a helper that finds itself on the
    // caller's hands its lane to a thread started after it.
    const std::optional<bool> callerOnMain = lanes == 2 ? onMainArena() : std::nullopt;
    // Each lane on a core of its own: a fresh thread starts on its maker's
    // core, and on two cores both lanes were seen sharing one for 4-6 ms
    // while the other idled.
    CoreApart apart;
    const auto helper = [&] {
        const CoreApart::KeepOff off(apart, std::chrono::milliseconds(2));
        runOffCallersArena(callerOnMain, run);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(lanes - 1);
    const int here = thread_placement::currentCpu();
    try {
        for (size_t lane = 1; lane < lanes; ++lane) {
            helpers.emplace_back(helper);
            thread_placement::moveOff(helpers.back(), here);
        }
    } catch (const std::system_error&) {
        // Fewer threads to be had: the lanes there are take every chunk.
    }
    {
        const CoreApart::Claim claim(apart);
        run();
    }
    for (std::thread& t : helpers) t.join();
    for (const std::exception_ptr& f : failures) {
        if (f) std::rethrow_exception(f);
    }
    if (thenFailure) std::rethrow_exception(thenFailure);
    return std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
}

// A record's place in the reader's output: in the list, or one of its own.
inline StoredRecord& placeOf(StoredRecord& s, RecordMemory&) { return s; }
inline StoredRecord& placeOf(std::shared_ptr<StoredRecord>& s, RecordMemory& memory) {
    s = std::allocate_shared<StoredRecord>(RecordAllocator<StoredRecord>(memory.withRoom(kHolderRoom)));
    return *s;
}

// The items of a large save are read in this many pieces at once, one
// parser each: in two halves the parse was still about a third of what an
// unlock of 100,000 records waits for after the key.
constexpr size_t kPieces = 8;

// The parsers of the pieces after the first, made ready beside the first.
// The item between two pieces is read from a copy of its own by a parser of
// its own (parsed one after the other, the later parse would take the
// earlier one's items).
struct LaterPieces {
    std::array<simdjson::dom::parser, kPieces - 1> parsers;
    std::array<simdjson::dom::parser, kPieces - 1> between;
    // The copies of the items between the pieces, each as a list of one,
    // side by side, with the parser's padding after the last.
    QByteArray text;
};

// The rest of what a large index's decode writes first, made ahead with
// its parsers: the blocks its records go to, and the list of its items.
struct RecordsAhead {
    SpareBlocks spares;
    std::vector<simdjson::dom::element> elements;
    SharedOrder order;
};

// The items of a save's document ({"version":1,"items":[...]}) read as
// kPieces arrays at once in the text itself, the later ones on helper
// threads: a closing bracket is written over the comma after each piece's
// last item and an opening one over the comma after the next item (all put
// back after), and that one item, between two pieces, is read from a copy:
// a copy of a whole piece held up its thread for about 0.2 ms of a
// 10,000-note index's read. A piece ends at the first `},{"id":` after its
// share of the text: a brace, a comma and a brace with a quote after them
// are never inside a string (that quote would end it, and no string ends
// before a letter). Meeting inside an item instead (an object in it with an
// id) leaves a piece that does not read. Each piece and each item between
// reads on its own, so together they read as the whole text would. False,
// with nothing kept, when the text is not of that shape or a piece does not
// read; the text is then read whole.
bool itemsInPieces(char* text, size_t length, simdjson::dom::parser& first, LaterPieces& later,
                   std::vector<simdjson::dom::element>& elements) {
    static constexpr std::string_view kHead = "{\"version\":1,\"items\":[";
    static constexpr std::string_view kBetween = "},{\"id\":";
    constexpr size_t kMeets = kPieces - 1;
    const std::string_view whole(text, length);
    if (!whole.starts_with(kHead) || !whole.ends_with("]}")) return false;
    const size_t arrayStart = kHead.size() - 1;  // '['
    const size_t arrayEnd = length - 1;          // just past ']'
    // Where piece k + 1 meets piece k: the comma a ']' goes over, and the
    // one after the item between them, which a '[' goes over.
    std::array<size_t, kMeets> closeAt{};
    std::array<size_t, kMeets> openAt{};
    size_t from = arrayStart;
    for (size_t m = 0; m < kMeets; ++m) {
        const size_t share = arrayStart + (arrayEnd - arrayStart) / kPieces * (m + 1);
        const size_t at = whole.find(kBetween, std::max(share, from));
        if (at == std::string_view::npos) return false;
        closeAt[m] = at + 1;
        const size_t next = whole.find(kBetween, at + 2);  // from the item's '{'
        if (next == std::string_view::npos) return false;
        openAt[m] = next + 1;
        from = openAt[m] + 1;
    }
    // Each piece, '[' through ']'.
    std::array<size_t, kPieces> pieceFrom{};
    std::array<size_t, kPieces> pieceLength{};
    pieceFrom[0] = arrayStart;
    pieceLength[0] = closeAt[0] + 1 - arrayStart;
    for (size_t p = 1; p < kPieces; ++p) {
        pieceFrom[p] = openAt[p - 1];
        pieceLength[p] = (p + 1 < kPieces ? closeAt[p] + 1 : arrayEnd) - pieceFrom[p];
    }
    if (first.capacity() < pieceLength[0]) return false;
    for (size_t p = 1; p < kPieces; ++p) {
        if (later.parsers[p - 1].capacity() < pieceLength[p]) return false;
    }
    // The items between as lists of one: a list reads only if its item is
    // one value, and ends where the next piece starts.
    std::array<size_t, kMeets> copyAt{};
    std::array<size_t, kMeets> copyLength{};
    size_t copied = 0;
    for (size_t m = 0; m < kMeets; ++m) {
        copyAt[m] = copied;
        copyLength[m] = openAt[m] - (closeAt[m] + 1) + 2;
        copied += copyLength[m];
    }
    later.text.resize(static_cast<qsizetype>(copied + simdjson::SIMDJSON_PADDING));
    later.text.resize(static_cast<qsizetype>(copied));
    for (size_t m = 0; m < kMeets; ++m) {
        char* to = later.text.data() + copyAt[m];
        to[0] = '[';
        std::memcpy(to + 1, text + closeAt[m] + 1, copyLength[m] - 2);
        to[copyLength[m] - 1] = ']';
    }
    // Every bracket is written before the helpers start: from then on the
    // threads only read the text (each piece's padding reaches into the
    // next).
    for (size_t m = 0; m < kMeets; ++m) {
        text[closeAt[m]] = ']';
        text[openAt[m]] = '[';
    }
    const auto putBack = qScopeGuard([&] {
        for (size_t m = 0; m < kMeets; ++m) {
            text[closeAt[m]] = ',';
            text[openAt[m]] = ',';
        }
    });
    std::array<std::vector<simdjson::dom::element>, kPieces> read;
    std::array<char, kPieces> readWhole{};
    auto readPiece = [&](size_t p, simdjson::dom::parser& parser) {
        try {
            simdjson::dom::element root;
            simdjson::dom::array items;
            if (parser.parse(text + pieceFrom[p], pieceLength[p], false).get(root) || root.get_array().get(items)) {
                return;
            }
            read[p].reserve(items.size());
            for (simdjson::dom::element e : items) read[p].push_back(e);
            readWhole[p] = 1;
        } catch (...) {
            read[p].clear();
        }
    };
    // The pieces on cores of their own, as the records' lanes are.
    CoreApart apart;
    std::vector<std::thread> helpers;
    helpers.reserve(kPieces - 1);
    // A throw before the join below must not leave a joinable thread.
    const auto joinHelpers = qScopeGuard([&helpers] {
        for (std::thread& t : helpers)
            if (t.joinable()) t.join();
    });
    const int here = thread_placement::currentCpu();
    try {
        for (size_t p = 1; p < kPieces; ++p) {
            helpers.emplace_back([&, p] {
                const CoreApart::KeepOff off(apart, std::chrono::milliseconds(2));
                readPiece(p, later.parsers[p - 1]);
            });
            thread_placement::moveOff(helpers.back(), here);
        }
    } catch (const std::system_error&) {
        // Fewer threads to be had: this one reads the pieces left.
    }
    std::array<simdjson::dom::element, kMeets> betweenItems;
    bool betweenRead = true;
    {
        const CoreApart::Claim claim(apart);
        readPiece(0, first);
        for (size_t m = 0; m < kMeets && betweenRead; ++m) {
            simdjson::dom::element root;
            simdjson::dom::array items;
            betweenRead = !later.between[m].parse(later.text.constData() + copyAt[m], copyLength[m], false).get(root) &&
                          !root.get_array().get(items) && items.size() == 1;
            if (betweenRead) betweenItems[m] = items.at(0).value_unsafe();
        }
        for (size_t p = helpers.size() + 1; p < kPieces; ++p) readPiece(p, later.parsers[p - 1]);
    }
    for (std::thread& t : helpers) t.join();
    // The copies are decrypted text, wiped by the caller of decodeShared
    // once the records are handed on (what the parsers read from them lives
    // in their own buffers), or here when the pieces are not used.
    const bool allRead = betweenRead && std::all_of(readWhole.begin(), readWhole.end(), [](char r) { return r != 0; });
    if (!allRead) {
        wipeBytes(later.text);
        return false;
    }
    size_t count = kMeets;
    for (const auto& piece : read) count += piece.size();
    elements.reserve(count);
    for (size_t p = 0; p < kPieces; ++p) {
        elements.insert(elements.end(), read[p].begin(), read[p].end());
        if (p < kMeets) elements.push_back(betweenItems[p]);
    }
    return true;
}

// `writable`, when given, is the text's own bytes, which a read in pieces
// (with `later`) changes while it reads them.
// With `ids`, set to the table of the records' ids whenever records are
// given, filled by the lanes that make them; the list must then keep its
// elements where they are (a deque).
template <class Out, class List = std::vector<Out>>
std::optional<List> decodeFast(const QByteArray& jsonText, bool withEncoded, simdjson::dom::parser* ready = nullptr,
                               char* writable = nullptr, LaterPieces* later = nullptr, RecordsAhead* ahead = nullptr,
                               std::optional<RecordIds>* ids = nullptr) {
    try {
        std::optional<simdjson::dom::parser> own;
        const size_t length = static_cast<size_t>(jsonText.size());
        simdjson::dom::parser& parser = ready && ready->capacity() >= length ? *ready : parserFor(length, own);
        const bool padded = jsonText.capacity() - jsonText.size() >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
        std::vector<simdjson::dom::element> elements;
        if (ahead) elements = std::exchange(ahead->elements, {});
        elements.clear();
        if (!(writable && later && padded && itemsInPieces(writable, length, parser, *later, elements))) {
            elements.clear();
            simdjson::dom::element root;
            if (parser.parse(jsonText.constData(), length, !padded).get(root)) return std::nullopt;
            simdjson::dom::object top;
            if (root.get_object().get(top)) return std::nullopt;
            std::optional<simdjson::dom::element> items;
            for (simdjson::dom::key_value_pair kv : top) {
                if (kv.key == "items") items = kv.value;
            }
            if (!items || items->is_null()) {
                if (ids) ids->emplace();
                return List();
            }
            simdjson::dom::array list;
            if (items->get_array().get(list)) return std::nullopt;
            elements.reserve(list.size());
            for (simdjson::dom::element item : list) elements.push_back(item);
        }
        List out;
        std::unique_ptr<RecordIds::Filling> filling;
        if constexpr (std::is_same_v<List, SharedOrder>) {
            // Made while the key derived, its elements empty.
            if (ahead) out = std::exchange(ahead->order, {});
            if (ids) filling = std::make_unique<RecordIds::Filling>(elements.size(), kSliceChunk);
        } else {
            // A table names the list's elements, which a vector moves.
            static_assert(std::is_same_v<List, std::vector<Out>>);
            if (ids) return std::nullopt;
        }
        out.resize(elements.size());
        ThenInLanes fillIds;
        if constexpr (std::is_same_v<List, SharedOrder>) {
            if (filling) fillIds = {RecordIds::kShards, [&](size_t s) { filling->fill(s, out); }};
        }
        // The parsed document is only read from here on, so its items are
        // turned into records in slices, each slice into its own places.
        const bool plain = inSlices(elements.size(), [&](size_t from, size_t to, RecordMemory& memory) {
            for (size_t i = from; i < to; ++i) {
                simdjson::dom::object obj;
                if (elements[i].get_object().get(obj)) return false;
                StoredRecord& place = placeOf(out[i], memory);
                // Records whose forms are made later leave their wraps to that step.
                readRecord(place.record, obj, !withEncoded, &memory);
                if (withEncoded) place.encoded = encodeRecord(place.record, true);
                // While the id's text is at hand, and on this lane: built
                // after the lanes, the table fetched each record and its id
                // again from memory, on threads of its own.
                if (filling) filling->hashAt(i) = RecordIds::hashOf(place.record.id);
            }
            if (filling) filling->group(from);
            return true;
        }, ahead ? &ahead->spares : nullptr, filling ? &fillIds : nullptr);
        if (!plain) return std::nullopt;
        if (ids && filling) *ids = std::move(*filling).take();
        return out;
    } catch (const NotPlain&) {
        return std::nullopt;
    }
}

// The items of the document against the encoded forms in memory. Only the
// shape a save writes is taken ({"version":1,"items":[...]} with nothing
// between the items but commas); the items' bounds come from an on-demand
// pass, an item equal to an encoded form is that record, and any other item
// is read whole by the DOM reader. Anything else goes to the full readers.
std::optional<std::vector<DecodedItem>> decodeAgainstFast(const QByteArray& jsonText,
                                                          const std::vector<QByteArray>& known) {
    static constexpr std::string_view kHead = "{\"version\":1,\"items\":";
    const std::string_view text(jsonText.constData(), static_cast<size_t>(jsonText.size()));
    if (!text.starts_with(kHead) || !text.ends_with("]}")) return std::nullopt;
    // The array alone: from '[' to ']'.
    const size_t arrayStart = kHead.size();
    const size_t arrayEnd = text.size() - 1;  // one past ']'
    if (text[arrayStart] != '[') return std::nullopt;
    try {
        simdjson::padded_string copy;
        simdjson::padded_string_view view;
        const size_t arrayLen = arrayEnd - arrayStart;
        const size_t room = static_cast<size_t>(jsonText.capacity()) - arrayStart;
        if (room >= arrayLen + simdjson::SIMDJSON_PADDING) {
            view = simdjson::padded_string_view(text.data() + arrayStart, arrayLen, room);
        } else {
            copy = simdjson::padded_string(text.data() + arrayStart, arrayLen);
            view = copy;
        }
        std::optional<simdjson::ondemand::parser> ownOnDemand;
        simdjson::ondemand::parser& onDemand = parserFor(arrayLen, ownOnDemand);
        simdjson::ondemand::document doc;
        if (onDemand.iterate(view).get(doc)) return std::nullopt;
        simdjson::ondemand::array items;
        if (doc.get_array().get(items)) return std::nullopt;

        // Records keep their order across saves: try the next position first.
        // Each record in memory matches one item at most.
        QHash<QByteArrayView, int> byBytes;
        std::vector<bool> used(known.size(), false);
        size_t expect = 0;
        auto match = [&](std::string_view raw) -> int {
            const QByteArrayView bytes(raw.data(), static_cast<qsizetype>(raw.size()));
            if (expect < known.size() && !used[expect] && QByteArrayView(known[expect]) == bytes) {
                used[expect] = true;
                return static_cast<int>(expect++);
            }
            if (byBytes.isEmpty()) {
                byBytes.reserve(static_cast<qsizetype>(known.size()));
                for (size_t i = 0; i < known.size(); ++i) {
                    if (!known[i].isEmpty()) byBytes.insert(QByteArrayView(known[i]), static_cast<int>(i));
                }
            }
            auto it = byBytes.constFind(bytes);
            if (it == byBytes.constEnd() || used[static_cast<size_t>(*it)]) return -1;
            used[static_cast<size_t>(*it)] = true;
            expect = static_cast<size_t>(*it) + 1;
            return *it;
        };

        thread_local simdjson::dom::parser dom;
        std::vector<DecodedItem> out;
        out.reserve(known.size() + 8);
        const char* next = view.data() + 1;  // just past '['
        for (auto element : items) {
            simdjson::ondemand::object obj;
            std::string_view raw;
            if (element.get_object().get(obj) || obj.raw_json().get(raw)) return std::nullopt;
            if (raw.data() != next) return std::nullopt;
            next = raw.data() + raw.size();
            if (*next == ',') ++next;
            DecodedItem d;
            d.known = match(raw);
            if (d.known < 0) {
                simdjson::dom::element item;
                simdjson::dom::object domObj;
                if (dom.parse(raw.data(), raw.size(), true).get(item) || item.get_object().get(domObj)) {
                    return std::nullopt;
                }
                StoredRecord& stored = d.stored.emplace();
                stored.record = recordOf(domObj);
                stored.encoded = encodeRecord(stored.record, true);
            }
            out.push_back(std::move(d));
        }
        // Nothing after the last item but the closing bracket.
        if (next != view.data() + arrayLen - 1 || (!out.empty() && next[-1] == ',')) return std::nullopt;
        return out;
    } catch (const NotPlain&) {
        return std::nullopt;
    }
}

}  // namespace detail_fast_read

std::vector<DecodedItem> decodeAgainst(const QByteArray& jsonText, const std::vector<QByteArray>& known) {
    if (std::optional<std::vector<DecodedItem>> fast = detail_fast_read::decodeAgainstFast(jsonText, known)) {
        return std::move(*fast);
    }
    std::vector<DecodedItem> out;
    for (StoredRecord& s : decodeDocument(jsonText)) out.push_back({-1, std::move(s)});
    return out;
}

std::optional<std::vector<DecodedItem>> openSealedAgainst(const SecureBytes& key, const QByteArray& fileBytes,
                                                          const std::vector<QByteArray>& known) {
    QByteArray plain;
    try {
        plain = crypto_core::decryptBytesWithDekPadded(key, fileBytes, static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
    } catch (const CryptoError&) {
        return std::nullopt;
    }
    try {
        std::vector<DecodedItem> items = decodeAgainst(plain, known);
        wipeBytes(plain);
        return items;
    } catch (...) {
        wipeBytes(plain);
        throw;
    }
}

namespace {

std::vector<StoredRecord> decodeGeneral(const QByteArray& jsonText, bool withEncoded) {
    std::vector<StoredRecord> out;
    for (auto& r : parseDocument(jsonText)) out.push_back({std::move(*r), QByteArray()});
    if (withEncoded) {
        for (StoredRecord& s : out) s.encoded = encodeRecord(s.record, true);
    }
    return out;
}

std::vector<StoredRecord> decodeDocumentWith(const QByteArray& jsonText, bool withEncoded,
                                             simdjson::dom::parser* ready) {
    if (std::optional<std::vector<StoredRecord>> fast =
            detail_fast_read::decodeFast<StoredRecord>(jsonText, withEncoded, ready)) {
        return std::move(*fast);
    }
    return decodeGeneral(jsonText, withEncoded);
}

// Writes to one byte of every page, so that the pages are there when the
// open writes them.
void touchPages(void* data, size_t bytes) {
    constexpr size_t kPage = 4096;
    auto* p = static_cast<volatile unsigned char*>(data);
    for (size_t at = 0; at < bytes; at += kPage) p[at] = 0;
}

// Memory to write ahead, gathered before it is written.
struct PageSpan {
    void* data;
    size_t bytes;
};

// The spans written on a few threads at once: a large index's open writes
// some 200 MB first, and one thread faulting them in outlasted the key's
// derivation by up to half of it. The threads keep to the cores the caller
// may use (off the derivation's).
class PageTouch {
public:
    explicit PageTouch(const std::vector<PageSpan>& spans) {
        constexpr size_t kChunkBytes = size_t(1) << 20;
        for (const PageSpan& span : spans) {
            for (size_t at = 0; at < span.bytes; at += kChunkBytes) {
                chunks_.push_back({static_cast<unsigned char*>(span.data) + at, std::min(kChunkBytes, span.bytes - at)});
            }
        }
    }
    PageTouch(const PageTouch&) = delete;
    PageTouch& operator=(const PageTouch&) = delete;
    ~PageTouch() { finish(); }

    // Threads of its own on the chunks, from now on.
    void start() {
        // The derivation has a core and the caller another.
        const int helpers = std::clamp(QThread::idealThreadCount() - 2, 0, 3);
        lanes_.reserve(static_cast<size_t>(helpers));
        try {
            for (int i = 0; i < helpers; ++i) lanes_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            // The threads there are write the rest.
        }
    }
    // The chunks left written on the calling thread too; back once all are.
    void finish() {
        run();
        for (std::thread& t : lanes_) t.join();
        lanes_.clear();
    }

private:
    void run() {
        for (size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < chunks_.size();
             i = next_.fetch_add(1, std::memory_order_relaxed)) {
            touchPages(chunks_[i].data, chunks_[i].bytes);
        }
    }

    std::vector<PageSpan> chunks_;
    std::atomic<size_t> next_{0};
    std::vector<std::thread> lanes_;
};

}  // namespace

std::vector<StoredRecord> decodeDocument(const QByteArray& jsonText, bool withEncoded) {
    return decodeDocumentWith(jsonText, withEncoded, nullptr);
}

// From this much text on, its ciphertext is opened in place (the tag's
// check then decodes the ciphertext a second time); below it the plain text
// is written into room of its own, which costs less than that decode.
constexpr size_t kOpenedInPlaceFrom = size_t(16) << 20;

struct ReadyOpen {
    // The ciphertext decoded ahead (opened in place for a large text).
    QByteArray plain;
    // Room for a smaller text's plain text, written apart from the
    // ciphertext, which its tag's check goes on reading meanwhile.
    QByteArray opened;
    simdjson::dom::parser parser;
    detail_fast_read::LaterPieces later;
    detail_fast_read::RecordsAhead records;
    // The file's sealed text decoded ahead into the memory of `plain`, and
    // the bytes it was decoded from.
    std::optional<crypto_core::SealedAhead> ahead;
    const char* aheadOf = nullptr;
    qsizetype aheadSize = 0;
};

std::shared_ptr<ReadyOpen> prepareOpen(qsizetype fileBytes) {
    // The plain text is the base64 of the sealed text decoded: three
    // quarters of the file at most.
    const size_t capacity = static_cast<size_t>(std::max<qsizetype>(fileBytes, 0)) / 4 * 3 + 64;
    if (capacity <= detail_fast_read::kKeptParserCapacity) return nullptr;
    // What an earlier open left goes before this one takes as much again.
    open_buffers::release();
    auto ready = std::make_shared<ReadyOpen>();
    std::vector<PageSpan> spans;
    // The parser's own buffers and its document's, which it makes only at a parse.
    if (ready->parser.allocate(capacity) || ready->parser.doc.allocate(capacity)) return nullptr;
    ready->plain.resize(static_cast<qsizetype>(capacity + simdjson::SIMDJSON_PADDING));
    spans.push_back({ready->plain.data(), static_cast<size_t>(ready->plain.size())});
    if (capacity < kOpenedInPlaceFrom) {
        ready->opened.resize(static_cast<qsizetype>(capacity + simdjson::SIMDJSON_PADDING));
        spans.push_back({ready->opened.data(), static_cast<size_t>(ready->opened.size())});
    }
    // The parser's buffers are sized for the worst document; one of records
    // uses about as many bytes of each as the text has, so that much is
    // touched and the rest left untouched.
    if (!ready->parser.doc.tape || !ready->parser.doc.string_buf || !ready->parser.implementation ||
        !ready->parser.implementation->structural_indexes) {
        return nullptr;
    }
    // The items are read in pieces: the first parser takes a little more
    // than its share of the text (the whole only when the pieces do not
    // read, and its other pages are faulted in then), the others theirs.
    constexpr size_t kPieces = detail_fast_read::kPieces;
    const size_t share = capacity / kPieces + 64;
    const size_t pieceRoom = std::min(capacity, share + share / 8);
    detail_fast_read::LaterPieces& later = ready->later;
    const auto made = [](simdjson::dom::parser& p, size_t room) {
        return !p.allocate(room) && !p.doc.allocate(room) && p.doc.tape && p.doc.string_buf && p.implementation &&
               p.implementation->structural_indexes;
    };
    const bool inPieces = std::all_of(later.parsers.begin(), later.parsers.end(),
                                      [&](simdjson::dom::parser& p) { return made(p, pieceRoom); });
    const size_t firstRoom = inPieces ? pieceRoom : capacity;
    spans.push_back({ready->parser.doc.tape.get(), firstRoom});
    spans.push_back({ready->parser.doc.string_buf.get(), firstRoom});
    spans.push_back({ready->parser.implementation->structural_indexes.get(), firstRoom});
    if (inPieces) {
        for (simdjson::dom::parser& p : later.parsers) {
            spans.push_back({p.doc.tape.get(), pieceRoom});
            spans.push_back({p.doc.string_buf.get(), pieceRoom});
            spans.push_back({p.implementation->structural_indexes.get(), pieceRoom});
        }
        // The items between the pieces: a few hundred bytes each, more when
        // one holds many tags or links (its parser and copy grow then).
        constexpr size_t kItemRoom = 16 * 1024;
        for (simdjson::dom::parser& p : later.between) {
            if (p.allocate(kItemRoom) != simdjson::SUCCESS) p = simdjson::dom::parser();
        }
        later.text.reserve(static_cast<qsizetype>(later.between.size() * kItemRoom + simdjson::SIMDJSON_PADDING));
    } else {
        // Read whole: the first parser's buffers are all touched.
        for (simdjson::dom::parser& p : later.parsers) p = simdjson::dom::parser();
        later.text = QByteArray();
    }
    // Written while this thread makes the records' blocks and lists: each
    // block's making writes its first page, two thousand faults one after
    // another for 100,000 records, which the threads writing the rest had
    // waited for.
    PageTouch buffers(spans);
    buffers.start();
    // The lists of its items and records and the blocks of its records,
    // sized for the most records a text of this size holds: each takes at
    // least about 300 bytes of it, and about 650 bytes of blocks (its holder,
    // its wraps' text and holder). What is left over goes with the rest.
    std::vector<PageSpan> blocks;
    {
        constexpr size_t kLeastItemBytes = 300;
        constexpr size_t kBlockBytesPerRecord = 650;
        detail_fast_read::RecordsAhead& records = ready->records;
        const size_t items = capacity / kLeastItemBytes;
        records.elements.resize(items);
        records.elements.clear();
        records.order.resize(items);
        records.spares.make(items * kBlockBytesPerRecord / detail_fast_read::RecordBlock::kBytes + 1);
        // Past the first page, which the block's header is written to.
        constexpr size_t kPage = 4096;
        for (detail_fast_read::RecordBlock* block : records.spares.blocks()) {
            blocks.push_back({reinterpret_cast<unsigned char*>(block) + kPage, detail_fast_read::RecordBlock::kBytes - kPage});
        }
    }
    PageTouch recordBlocks(blocks);
    recordBlocks.start();
    recordBlocks.finish();
    buffers.finish();
    ready->plain.resize(0);
    ready->opened.resize(0);
    return ready;
}

std::optional<std::vector<StoredRecord>> openSealedStored(const SecureBytes& key, const QByteArray& fileBytes,
                                                          bool withEncoded) {
    return openSealedStored(key, fileBytes, withEncoded, nullptr);
}

void decodeAhead(ReadyOpen* ready, const QByteArray& fileBytes) {
    if (!ready || ready->ahead) return;
    crypto_core::SealedAhead ahead;
    ahead.text = std::move(ready->plain);
    if (crypto_core::decodeSealedAhead(fileBytes, static_cast<qsizetype>(simdjson::SIMDJSON_PADDING), ahead)) {
        ready->ahead = std::move(ahead);
        ready->aheadOf = fileBytes.constData();
        ready->aheadSize = fileBytes.size();
    } else {
        ready->plain = std::move(ahead.text);
    }
}

void forgetAhead(ReadyOpen* ready) {
    if (!ready || !ready->ahead) return;
    ready->plain = std::move(ready->ahead->text);
    ready->plain.resize(0);
    ready->ahead.reset();
    ready->aheadOf = nullptr;
    ready->aheadSize = 0;
}

std::optional<QByteArray> openSealedPlain(const SecureBytes& key, const QByteArray& fileBytes, ReadyOpen* ready) {
    if (ready && ready->ahead) {
        // Decoded from other bytes than these: opened from these as before.
        if (ready->aheadOf != fileBytes.constData() || ready->aheadSize != fileBytes.size()) forgetAhead(ready);
    }
    try {
        if (ready && ready->ahead) {
            crypto_core::SealedAhead ahead = std::move(*ready->ahead);
            ready->ahead.reset();
            ready->aheadOf = nullptr;
            return crypto_core::openSealedAhead(key, std::move(ahead));
        }
        return crypto_core::decryptBytesWithDekPadded(key, fileBytes, static_cast<qsizetype>(simdjson::SIMDJSON_PADDING),
                                                      ready ? std::move(ready->plain) : QByteArray());
    } catch (const CryptoError&) {
        return std::nullopt;
    }
}

bool openSealedEarly(const SecureBytes& key, const QByteArray& fileBytes, ReadyOpen* ready,
                     const std::function<void(QByteArray)>& unchecked) {
    if (ready && ready->ahead) {
        if (ready->aheadOf != fileBytes.constData() || ready->aheadSize != fileBytes.size()) forgetAhead(ready);
    }
    const qsizetype padding = static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
    const qsizetype room = ready && ready->ahead ? ready->ahead->text.size() + padding : 0;
    const bool apart = ready && ready->ahead && ready->opened.capacity() >= room;
    if (ready && ready->ahead && crypto_core::OpenedApart::fits(ready->ahead->text.size()) &&
        (apart || ready->ahead->text.capacity() >= room)) {
        crypto_core::SealedAhead ahead = std::move(*ready->ahead);
        ready->ahead.reset();
        ready->aheadOf = nullptr;
        const int lanes = std::clamp(QThread::idealThreadCount(), 1, 4);
        bool verified = false;
        if (apart) {
            QByteArray text = std::move(ready->opened);
            text.resize(ahead.text.size());
            crypto_core::OpenedApart opening(key, ahead, reinterpret_cast<unsigned char*>(text.data()), lanes);
            unchecked(std::move(text));
            verified = opening.verified();
        } else {
            // Where its ciphertext was decoded: a room of its own was 30 MB
            // of the 220 written while the key of a 100,000-note vault derives.
            crypto_core::OpenedApart opening(key, ahead, lanes);
            unchecked(std::exchange(ahead.text, QByteArray()));
            verified = opening.verified();
        }
        // The ciphertext's megabytes (and a copy of its characters, for an
        // older form) go with the open's other buffers, not here while the
        // open waits.
        open_buffers::hold(
            std::make_shared<std::pair<QByteArray, QByteArray>>(std::move(ahead.text), std::move(ahead.source)));
        return verified;
    }
    std::optional<QByteArray> plain = openSealedPlain(key, fileBytes, ready);
    if (!plain) return false;
    unchecked(std::move(*plain));
    return true;
}

namespace {
// What `read` makes of the opened index, the plain text wiped either way.
template <class Read>
auto readThenWipe(QByteArray& plain, Read&& read) {
    try {
        auto records = read();
        wipeBytes(plain);
        return records;
    } catch (...) {
        wipeBytes(plain);
        throw;
    }
}
}  // namespace

std::vector<StoredRecord> decodeOpened(QByteArray plain, bool withEncoded, ReadyOpen* ready) {
    return readThenWipe(plain, [&] { return decodeDocumentWith(plain, withEncoded, ready ? &ready->parser : nullptr); });
}

std::vector<std::shared_ptr<StoredRecord>> decodeShared(QByteArray& plain, bool withEncoded, ReadyOpen* ready) {
    using Shared = std::shared_ptr<StoredRecord>;
    char* writable = ready && ready->later.parsers[0].capacity() > 0 ? plain.data() : nullptr;
    if (std::optional<std::vector<Shared>> fast = detail_fast_read::decodeFast<Shared>(
            plain, withEncoded, ready ? &ready->parser : nullptr, writable, ready ? &ready->later : nullptr,
            ready ? &ready->records : nullptr)) {
        return std::move(*fast);
    }
    std::vector<Shared> records;
    std::vector<StoredRecord> general = decodeGeneral(plain, withEncoded);
    records.reserve(general.size());
    for (StoredRecord& s : general) records.push_back(std::make_shared<StoredRecord>(std::move(s)));
    return records;
}

SharedOrder decodeSharedInOrder(QByteArray& plain, ReadyOpen* ready, RecordIds& ids) {
    using Shared = std::shared_ptr<StoredRecord>;
    char* writable = ready && ready->later.parsers[0].capacity() > 0 ? plain.data() : nullptr;
    std::optional<RecordIds> filled;
    if (std::optional<SharedOrder> fast = detail_fast_read::decodeFast<Shared, SharedOrder>(
            plain, false, ready ? &ready->parser : nullptr, writable, ready ? &ready->later : nullptr,
            ready ? &ready->records : nullptr, &filled)) {
        // Moved, the list keeps its elements where the table found them.
        SharedOrder order = std::move(*fast);
        ids = std::move(*filled);
        return order;
    }
    SharedOrder order;
    for (StoredRecord& s : decodeGeneral(plain, false)) order.push_back(std::make_shared<StoredRecord>(std::move(s)));
    ids = RecordIds::build(RecordIds::placesOf(order));
    return order;
}

QByteArray takeOpenCopies(ReadyOpen* ready) { return ready ? std::exchange(ready->later.text, QByteArray()) : QByteArray(); }

std::vector<std::shared_ptr<StoredRecord>> decodeOpenedShared(QByteArray plain, bool withEncoded, ReadyOpen* ready) {
    const auto wipeCopies = qScopeGuard([ready] {
        QByteArray copy = takeOpenCopies(ready);
        wipeBytes(copy);
    });
    return readThenWipe(plain, [&] { return decodeShared(plain, withEncoded, ready); });
}

std::optional<std::vector<StoredRecord>> openSealedStored(const SecureBytes& key, const QByteArray& fileBytes,
                                                          bool withEncoded, ReadyOpen* ready) {
    std::optional<QByteArray> plain = openSealedPlain(key, fileBytes, ready);
    if (!plain) return std::nullopt;
    return decodeOpened(std::move(*plain), withEncoded, ready);
}

bool readSealedMarker(const VaultLayout& layout) {
    return vault_markers::isSet(vault_markers::read(layout), detail_index_codec::kSealedKey);
}

void writeSealedMarker(const VaultLayout& layout, qint64 nowMs) {
    Json done = Json::object();
    done[detail_index_codec::kSealedKey] = true;
    done[detail_index_codec::kSealedTsKey] = nowMs;
    vault_markers::add(layout, done);
}

}  // namespace index_codec
