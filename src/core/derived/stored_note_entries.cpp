#include "core/derived/stored_note_entries.h"

#include "core/derived/index_builders.h"
#include "core/derived/list_pool.h"
#include "foundation/crypto/secure_bytes.h"
#include "models/primary_note_doc.h"
#include "utils/ascii_text.h"
#include "utils/compact_text.h"
#include "utils/heap_block.h"

#include <simdjson.h>

#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stored_note_entries {

namespace {

namespace dom = simdjson::dom;
using dom::element;

// Thrown where the tree might read the text otherwise: the caller parses it.
struct Unsure {};

// Held by value: a range over a temporary result would outlive it.
dom::object asObject(element e) {
    dom::object o;
    if (e.get_object().get(o) != simdjson::SUCCESS) throw Unsure{};
    return o;
}

dom::array asArray(element e) {
    dom::array a;
    if (e.get_array().get(a) != simdjson::SUCCESS) throw Unsure{};
    return a;
}

std::string_view asString(element e) {
    std::string_view s;
    if (e.get_string().get(s) != simdjson::SUCCESS) throw Unsure{};
    return s;
}

// Keys are short and mostly differ in their first or last byte ("type" and
// "text"): those are compared before a call compares the rest.
inline bool sameKey(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n == 0) return true;
    return a[0] == b[0] && a[n - 1] == b[n - 1] && std::memcmp(a.data(), b.data(), n) == 0;
}

// A parsed object keeps a repeated key's last value, so the last one is found.
std::optional<element> find(element obj, std::string_view key) {
    if (!obj.is_object()) return std::nullopt;
    std::optional<element> found;
    for (dom::key_value_pair kv : asObject(obj)) {
        if (sameKey(kv.key, key)) found = kv.value;
    }
    return found;
}

std::optional<std::string_view> stringAt(element obj, std::string_view key) {
    const std::optional<element> v = find(obj, key);
    if (!v || !v->is_string()) return std::nullopt;
    return asString(*v);
}

std::optional<element> arrayAt(element obj, std::string_view key) {
    std::optional<element> v = find(obj, key);
    return v && v->is_array() ? v : std::nullopt;
}

// The members `keys` name, in one walk of the object's keys (a repeated key
// gives its last value, as find does); none when it is no object.
template <size_t N>
std::array<std::optional<element>, N> membersOf(std::optional<element> obj, const std::array<std::string_view, N>& keys) {
    std::array<std::optional<element>, N> out;
    if (!obj || !obj->is_object()) return out;
    for (dom::key_value_pair kv : asObject(*obj)) {
        for (size_t i = 0; i < N; ++i) {
            if (sameKey(kv.key, keys[i])) {
                out[i] = kv.value;
                break;
            }
        }
    }
    return out;
}

std::optional<std::string_view> asStringIf(const std::optional<element>& v) {
    if (!v || !v->is_string()) return std::nullopt;
    return asString(*v);
}

std::optional<element> asObjectIf(const std::optional<element>& v) { return v && v->is_object() ? v : std::nullopt; }
std::optional<element> asArrayIf(const std::optional<element>& v) { return v && v->is_array() ? v : std::nullopt; }

// Most ids and texts are ASCII: widened straight into a string of their
// size, which spares the decoder's room for the longest result and the cut
// back to size after it. Anything else, or nothing, is the decoder's.
QString qstr(std::string_view s) {
    const qsizetype n = qsizetype(s.size());
    if (n > 0 && isAsciiText(s.data(), s.size())) return QString::fromLatin1(s.data(), n);
    return QString::fromUtf8(s.data(), n);
}

// A text that went into the tree and out again: a lone surrogate (a context
// cut between the halves of a pair) comes back as a replacement character.
bool hasSurrogate(QStringView s) {
    const char16_t* const units = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units at a time: a surrogate is 0xD800 to 0xDFFF, its top five bits 11011.
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i top = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800))))) return true;
    }
#endif
    return std::any_of(units + i, units + n, [](char16_t c) { return QChar::isSurrogate(c); });
}

QString throughTree(QString s) { return hasSurrogate(s) ? QString::fromUtf8(s.toUtf8()) : s; }

// What a worker's buffers keep between notes at most.
constexpr qsizetype kBufferKept = 64 * 1024;

// Room for `n` more units at the end of a worker's buffer, for the caller
// to write: its size and closing zero are set in place while it has the
// room, where each append, resize and truncate was a call into Qt, a dozen
// or more a note.
char16_t* extend(QString& s, qsizetype n) {
    QString::DataPointer& d = s.data_ptr();
    if (d.needsDetach() || d.freeSpaceAtEnd() < n + 1) {
        const qsizetype at = s.size();
        // Grown as append would, so that a note of many texts stays linear.
        s.reserve(std::max(at + n + 1, 2 * s.capacity()));
        s.resize(at + n);
        return reinterpret_cast<char16_t*>(s.data()) + at;
    }
    char16_t* const p = d.data() + d.size;
    d.size += n;
    d.data()[d.size] = u'\0';
    return p;
}

// Cuts a buffer that extend() grew back to `n` units (never more).
void shrinkTo(QString& s, qsizetype n) {
    QString::DataPointer& d = s.data_ptr();
    if (d.needsDetach()) {
        s.truncate(n);
        return;
    }
    d.size = n;
    if (d.data()) d.data()[n] = u'\0';
}

// Appends UTF-8 the parser has checked (no invalid or cut sequence) as
// QString::fromUtf8 reads it, which drops a byte order mark at the start:
// in the room `out` has, where fromUtf8 made a string of its own each time.
// The same into `d`, which has room for a unit a byte; the end of what it wrote.
char16_t* decodeValidUtf8(char16_t* d, std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = p + s.size();
    while (p < end) {
#if defined(__SSE2__)
        // Most of such a text is still ASCII: widened sixteen bytes at a time.
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(v)) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
            p += 16;
            d += 16;
        }
        if (p == end) break;
#endif
        const char32_t c = *p;
        if (c < 0x80) {
            *d++ = char16_t(c);
            ++p;
        } else if (c < 0xE0) {
            *d++ = char16_t((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            const char16_t u = char16_t((c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            // An escaped lone surrogate, which fromUtf8 reads otherwise.
            if (QChar::isSurrogate(u)) throw Unsure{};
            *d++ = u;
            p += 3;
        } else {
            const char32_t cp = (c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            *d++ = QChar::highSurrogate(cp);
            *d++ = QChar::lowSurrogate(cp);
            p += 4;
        }
    }
    return d;
}

void appendValidUtf8(QString& out, std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    const qsizetype at = out.size();
    // Never more units than bytes.
    char16_t* const begin = extend(out, qsizetype(s.size()));
    char16_t* const end = decodeValidUtf8(begin, s);
    shrinkTo(out, at + (end - begin));
}

// Decodes into a buffer of the thread, in the room it has when it holds it
// alone: a block's text and a link's target were each a string of their own.
void decodeInto(QString& out, std::string_view s) {
    shrinkTo(out, 0);
    appendValidUtf8(out, s);
}

// A buffer's text is not left with the thread after its note.
void wipe(QString& s) {
    if (s.isDetached()) std::fill_n(s.data(), s.size(), QChar(u'\0'));
    if (!s.isDetached() || s.capacity() > kBufferKept) {
        s = QString();
        return;
    }
    shrinkTo(s, 0);
}

// A shared block's size: the kept texts of about ten notes in 8 KiB. A note
// whose texts take more than an eighth of it gets a block of its own.
constexpr qsizetype kSharedBlockChars = sharedBlockUnits(8 * 1024, sizeof(QChar));

// The texts a note's entries keep (its title, tag ids, link targets,
// reference ids and contexts), written one after another into a buffer of
// the worker and then copied into one block that all of them share: each was
// a block of its own, eight in a note of two links, and the worker's
// allocations were a fifth of its time. The block goes with the last of
// them, so a link target or a tag id kept as a key of the index keeps the
// note's other texts too (a few hundred bytes, or the shared block of about
// ten notes).
class KeptTexts {
public:
    // A text's place in the buffer, then in the block; none while size < 0.
    struct Piece {
        qsizetype at = 0;
        qsizetype size = -1;
    };

    KeptTexts() { shrinkTo(buffer(), 0); }
    // The copy left in the buffer is wiped: the block holds the texts.
    ~KeptTexts() {
        wipe(buffer());
        // block_ still holds its own, so this never lets the block go.
        if (lent_ > 0) block_.data_ptr().d_ptr()->ref_.fetchAndSubRelease(lent_);
        giveBackShared();
    }
    KeptTexts(const KeptTexts&) = delete;
    KeptTexts& operator=(const KeptTexts&) = delete;

    Piece add(QStringView s) {
        const qsizetype at = start();
        const qsizetype n = s.size();
        char16_t* const p = extend(buffer(), n + 1);
        std::copy_n(s.utf16(), n, p);
        p[n] = u'\0';
        return Piece{at, n};
    }
    // The caller's own text, which its copies share instead of the block:
    // the note id, which the vault's record holds for as long as the vault
    // is open (a copy in every note's block was 7 MB at 100,000 notes).
    // One held in a larger buffer, or in memory it does not own, is copied.
    Piece share(const QString& s) {
        if (!s.data_ptr().isMutable() || s.data_ptr().constAllocatedCapacity() > kSharedUpTo) return add(s);
        giveBackShared();
        shared_ = s;
        return Piece{kSharedAt, s.size()};
    }
    // A text that went through the tree (see throughTree), without a copy
    // of it when it holds no surrogate.
    Piece addAsTreeGives(const QString& s) { return hasSurrogate(s) ? add(throughTree(s)) : add(s); }
    // A text the parser read, decoded straight into the buffer.
    Piece addUtf8(std::string_view s) {
        const qsizetype at = start();
        appendValidUtf8(buffer(), s);
        return finish(at);
    }
    // For a text written straight into the buffer: its start, then its end.
    QString& buffer() {
        thread_local QString held;
        return held;
    }
    qsizetype start() { return buffer().size(); }
    Piece finish(qsizetype at) {
        QString& b = buffer();
        const Piece p{at, b.size() - at};
        // Each ends in a zero, as the strings of QString do.
        *extend(b, 1) = u'\0';
        return p;
    }

    // Once every text is added: the one block they are copied into, the
    // free end of the thread's shared block when a batch shares one.
    void seal() {
        const QString& b = buffer();
        const qsizetype n = b.size();
        SharedTextBlocks::Held* shared = SharedTextBlocks::held();
        if (!shared || n > kSharedBlockChars / 8) {
            block_ = QString(n, Qt::Uninitialized);
            std::copy_n(b.constData(), n, block_.data());
            return;
        }
        if (shared->block.isNull() || shared->used + n > shared->block.size()) {
            shared->block = QString(kSharedBlockChars, Qt::Uninitialized);
            shared->used = 0;
        }
        block_ = shared->block;
        offset_ = shared->used;
        // Written past every text handed out so far, which no string sees.
        std::copy_n(b.constData(), n, const_cast<QChar*>(shared->block.constData()) + offset_);
        shared->used += n;
    }
    // A string of the block narrowed to the text. A note hands out a dozen
    // or more: their references to the block are taken a few at once,
    // where each copy of the block changed its count by itself.
    QString text(Piece p) {
        if (p.size < 0) return {};
        if (p.at == kSharedAt) return lendShared();
        if (p.size == 0) return QString(reinterpret_cast<const QChar*>(u""), 0);
        QArrayData* const d = block_.data_ptr().d_ptr();
        if (lent_ == 0) {
            d->ref_.fetchAndAddRelaxed(kLentAtOnce);
            lent_ = kLentAtOnce;
        }
        --lent_;
        // Adopts one of those references.
        return QString(QString::DataPointer(static_cast<QTypedArrayData<char16_t>*>(d),
                                            block_.data_ptr().data() + offset_ + p.at, p.size));
    }

private:
    static constexpr int kLentAtOnce = 16;
    // The place of the shared text's piece, and the most a buffer may hold
    // for its text to be shared (a block of a listing's texts).
    static constexpr qsizetype kSharedAt = -2;
    static constexpr qsizetype kSharedUpTo = 4096;

    // The same lending for the shared text: the lanes filing a note copy its
    // id into every map.
    QString lendShared() {
        QArrayData* const d = shared_.data_ptr().d_ptr();
        if (sharedLent_ == 0) {
            d->ref_.fetchAndAddRelaxed(kLentAtOnce);
            sharedLent_ = kLentAtOnce;
        }
        --sharedLent_;
        return QString(QString::DataPointer(static_cast<QTypedArrayData<char16_t>*>(d), shared_.data_ptr().data(),
                                            shared_.size()));
    }
    void giveBackShared() {
        // shared_ still holds its own.
        if (sharedLent_ > 0) shared_.data_ptr().d_ptr()->ref_.fetchAndSubRelease(sharedLent_);
        sharedLent_ = 0;
    }

    QString block_;
    qsizetype offset_ = 0;
    // References to block_ taken and not yet handed out with a text.
    int lent_ = 0;
    QString shared_;
    int sharedLent_ = 0;
};

// The bytes of a shared block of search texts.
constexpr qsizetype kSharedBlockBytes = sharedBlockUnits(8 * 1024, 1);

// The search text as CompactText would keep it, in the free end of the
// thread's shared block when a batch shares one.
CompactText compactOf(const QString& text) {
    SharedTextBlocks::Held* shared = SharedTextBlocks::held();
    const qsizetype n = text.size();
    const CompactText::Form form = CompactText::formOf(text);
    const qsizetype size = CompactText::bytesIn(text, form);
    if (!shared || n == 0 || size > kSharedBlockBytes / 8) return CompactText(text);
    // UTF-16 is read in place, so it starts at an even byte.
    qsizetype at = shared->bytesUsed + (form == CompactText::Form::Utf16 ? shared->bytesUsed % 2 : 0);
    if (shared->bytes.isNull() || at + size + 1 > shared->bytes.size()) {
        shared->bytes = QByteArray(kSharedBlockBytes, Qt::Uninitialized);
        at = 0;
    }
    char* const out = const_cast<char*>(shared->bytes.constData()) + at;
    CompactText::writeIn(text, form, out);
    out[size] = '\0';
    shared->bytesUsed = at + size + 1;
    QByteArray piece = shared->bytes;
    piece.data_ptr().ptr += at;
    piece.data_ptr().size = size;
    return CompactText::fromForm(std::move(piece), form);
}

// A date the tree reads as an integer; "-0" is a real there but an integer
// zero here, so a zero is left to the tree.
std::optional<qint64> integerOf(const std::optional<element>& v) {
    if (!v || v->is_null()) return std::nullopt;
    if (v->is_int64()) {
        const int64_t n = v->get_int64().value_unsafe();
        if (n == 0) throw Unsure{};
        return n;
    }
    if (v->is_uint64()) return static_cast<qint64>(v->get_uint64().value_unsafe());
    return std::nullopt;
}

// The values of the block list: an object's (its keys all different) or an
// array's, else none.
template <class Out>
void blocksOf(std::optional<element> doc, Out& out) {
    const std::optional<element> blocks = doc ? find(*doc, "blocks") : std::nullopt;
    if (!blocks) return;
    if (blocks->is_array()) {
        for (element b : asArray(*blocks)) out.emplace_back(b);
    } else if (blocks->is_object()) {
        // Most notes have a few blocks: their keys are compared in place.
        constexpr size_t kCompared = 8;
        std::array<std::string_view, kCompared> few;
        std::vector<std::string_view> keys;
        size_t count = 0;
        for (dom::key_value_pair kv : asObject(*blocks)) {
            if (count < kCompared) {
                for (size_t i = 0; i < count; ++i) {
                    if (few[i] == kv.key) throw Unsure{};
                }
                few[count] = kv.key;
            } else {
                if (count == kCompared) keys.assign(few.begin(), few.end());
                keys.push_back(kv.key);
            }
            ++count;
            out.emplace_back(kv.value);
        }
        if (count > kCompared) {
            std::sort(keys.begin(), keys.end());
            if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) throw Unsure{};
        }
    }
}

// The members of a block the entries read, found in one walk of its keys.
struct Block {
    explicit Block(element e) : isObject(e.is_object()) {
        auto [t, x, c, a, ch, i] =
            membersOf<6>(e, {std::string_view("type"), "text", "content", "attrs", "children", "id"});
        type = asStringIf(t);
        text = x;
        content = c;
        attrs = asObjectIf(a);
        children = asArrayIf(ch);
        id = asStringIf(i);
    }
    bool isObject;
    std::optional<std::string_view> type;
    std::optional<element> text;
    // As given: the links read it whatever its type.
    std::optional<element> content;
    std::optional<element> attrs;
    std::optional<element> children;
    std::optional<std::string_view> id;
    // The content's text, once the links decoded it into a buffer of the
    // thread.
    std::optional<QStringView> contentText;
};

// ---------------------------------------------------------------- search text

// The block's text: the links' decoded one as it is, any other in `owned`.
QStringView blockText(const Block& block, QString& owned) {
    if (const auto t = asStringIf(block.text)) return owned = qstr(*t);
    if (const auto content = asObjectIf(block.content)) {
        if (block.contentText) return *block.contentText;
        if (const auto t = stringAt(*content, "text")) return owned = qstr(*t);
    }
    if (block.attrs) {
        if (const auto t = stringAt(*block.attrs, "text")) return owned = qstr(*t);
    }
    return {};
}

void appendCellTexts(QString& out, element cells) {
    for (element cell : asArray(cells)) {
        const auto t = stringAt(cell, "text");
        if (!t || t->empty()) continue;
        out += qstr(*t);
        out += QLatin1Char(' ');
    }
}

void appendTableText(QString& out, element obj) {
    if (const auto rows = arrayAt(obj, "rows")) {
        for (element row : asArray(*rows)) {
            if (const auto cells = arrayAt(row, "cells")) appendCellTexts(out, *cells);
        }
    }
    if (const auto grid = arrayAt(obj, "cells")) {
        for (element row : asArray(*grid)) {
            if (row.is_array()) appendCellTexts(out, row);
        }
    }
}

void appendPlainText(QString& out, const Block& block);

// `text` and a line break, in the buffer's room (a block's text is the most
// of a search text).
void appendLine(QString& out, QStringView text) {
    const qsizetype n = text.size();
    char16_t* const p = extend(out, n + 1);
    std::copy_n(text.utf16(), n, p);
    p[n] = u'\n';
}

QString plainTextOf(element blocks) {
    QString out;
    for (element b : asArray(blocks)) appendPlainText(out, Block(b));
    return out.trimmed();
}

void appendPlainText(QString& out, const Block& block) {
    if (!block.isObject) return;
    const std::string_view type = block.type.value_or(std::string_view());
    if (type == "hr" || type == "image" || type == "asset") return;
    // A whiteboard's text and links come from its parsed cards.
    if (type == "canvas") throw Unsure{};
    const std::optional<element> content = asObjectIf(block.content);
    QString owned;
    const QStringView text = blockText(block, owned);
    if (!text.isEmpty()) {
        appendLine(out, text);
    }
    const std::optional<element>& attrs = block.attrs;
    if ((type == "code" || type == "code_block") && text.isEmpty() && attrs) {
        if (const auto code = stringAt(*attrs, "code"); code && !code->empty()) {
            out += qstr(*code);
            out += QLatin1Char('\n');
        }
    }
    if (type == "math_block") {
        std::optional<std::string_view> latex = content ? stringAt(*content, "latex") : std::nullopt;
        if (!latex && attrs) latex = stringAt(*attrs, "latex");
        if (latex && !latex->empty()) {
            out += qstr(*latex);
            out += QLatin1Char('\n');
        }
    }
    if (type == "table") {
        if (attrs) appendTableText(out, *attrs);
        if (content) appendTableText(out, *content);
    }
    if (const auto& children = block.children) {
        out += plainTextOf(*children);
        out += QLatin1Char('\n');
    }
}

// The headings, one after another in a buffer of the worker: the entry
// keeps only their places in its plain text.
void appendHeadings(std::vector<KeptTexts::Piece>& out, QString& buffer, const Block& block) {
    if (!block.isObject) return;
    const std::optional<std::string_view>& type = block.type;
    if (type && (type->substr(0, 6) == "header" || *type == "heading")) {
        QString owned;
        const QStringView text = blockText(block, owned);
        if (!text.isEmpty()) {
            out.push_back(KeptTexts::Piece{buffer.size(), text.size()});
            std::copy_n(text.utf16(), text.size(), extend(buffer, text.size()));
        }
    }
    if (const auto& children = block.children) {
        for (element child : asArray(*children)) appendHeadings(out, buffer, Block(child));
    }
}

// ---------------------------------------------------------------- links

// As arg() makes "ref_%1_%2", appended to `out`; without a marker in the
// id, its scan of the id for one is spared.
void appendRefId(QString& out, const QString& noteId, int n) {
    if (noteId.contains(QLatin1Char('%'))) {
        out.append(QStringLiteral("ref_%1_%2").arg(noteId).arg(n));
        return;
    }
    char digits[12];
    int len = 0;
    for (unsigned v = unsigned(n);; v /= 10) {
        digits[len++] = char('0' + v % 10);
        if (v < 10) break;
    }
    // Written in place: appending piece by piece cost more than the id.
    char16_t* p = extend(out, 5 + noteId.size() + len);
    for (const char c : {'r', 'e', 'f', '_'}) *p++ = char16_t(c);
    p = std::copy_n(reinterpret_cast<const char16_t*>(noteId.constData()), noteId.size(), p);
    *p++ = u'_';
    while (len > 0) *p++ = char16_t(digits[--len]);
}

// The key a target is resolved by: trimmed and lower-cased, in `changed`
// when that changes it. Most targets are ids that are both already, and are
// then handed on as they are, uncopied.
const QString& resolveKeyOf(const QString& target, QString& changed) {
    const char16_t* const units = reinterpret_cast<const char16_t*>(target.constData());
    const qsizetype n = target.size();
    bool plain = n > 0 && units[0] > u' ' && units[n - 1] > u' ';
    for (qsizetype i = 0; plain && i < n; ++i) plain = units[i] < 0x80 && !(units[i] >= u'A' && units[i] <= u'Z');
    if (plain) return target;
    changed = target.trimmed().toLower();
    return changed;
}

// One wiki link of a note: its target either a text the resolver gave
// (shared with where it keeps it) or one of the note's kept texts.
struct LinkTexts {
    QString resolved;
    KeptTexts::Piece target;
    KeptTexts::Piece refId;
    KeptTexts::Piece context;
};

// The wiki spans of the blocks, as primaryJsonToIndexJson declares them and
// the backlinks builder reads them back. Each block keeps the content text it
// decoded, for the search text.
void wikiLinks(const QString& noteId, std::vector<Block>& blocks, const note_index_json::NoteResolver& resolve,
               KeptTexts& texts, std::vector<QString>& decoded, std::vector<QString>& targets,
               std::vector<std::optional<QString>>& resolvedOf, std::vector<LinkTexts>& out) {
    int n = 0;
    size_t used = 0;
    // A reference id and a context are cut from these: without a surrogate
    // in them neither needs the trip through the tree.
    const bool idHasSurrogate = hasSurrogate(noteId);
    for (Block& block : blocks) {
        const auto [textValue, spansValue] = membersOf<2>(block.content, {std::string_view("text"), "spans"});
        const std::optional<element> spans = asArrayIf(spansValue);
        if (!spans) continue;
        const std::optional<std::string_view> text = asStringIf(textValue);
        if (used == decoded.size()) decoded.emplace_back();
        // Moved with the list, a string keeps its text where the view sees it.
        QString& blockText = decoded[used++];
        decodeInto(blockText, text.value_or(std::string_view()));
        if (text) block.contentText = QStringView(blockText);
        const bool textHasSurrogate = hasSurrogate(blockText);
        // The block's targets first, then resolved one after another: each
        // lookup waits on memory, and back to back their waits overlap,
        // where the work on each link between them kept them apart.
        size_t found = 0;
        for (element span : asArray(*spans)) {
            if (!span.is_object()) continue;
            const auto [kindValue, typeValue, data] =
                membersOf<3>(span, {std::string_view("kind"), "type", "data"});
            std::optional<std::string_view> kind = asStringIf(kindValue);
            if (!kind) kind = asStringIf(typeValue);
            if (kind != "wiki" && kind != "wikilink") continue;
            if (found == targets.size()) targets.emplace_back();
            QString& target = targets[found];
            decodeInto(target, data ? stringAt(*data, "target").value_or(std::string_view()) : std::string_view());
            if (!target.isEmpty()) ++found;
        }
        resolvedOf.clear();
        for (size_t k = 0; k < found; ++k) {
            QString changedKey;
            resolvedOf.push_back(resolve ? resolve(resolveKeyOf(targets[k], changedKey)) : std::nullopt);
        }
        for (size_t k = 0; k < found; ++k) {
            const QString& target = targets[k];
            const std::optional<QString>& resolved = resolvedOf[k];
            const int number = n++;
            LinkTexts link;
            // A resolver that hands the key back gives the target itself,
            // which is then kept with the note's texts.
            if (resolved && !(resolved->constData() == target.constData() && resolved->size() == target.size())) {
                link.resolved = throughTree(*resolved);
                if (link.resolved.isEmpty()) continue;
            } else {
                link.target = texts.addAsTreeGives(target);
            }
            if (idHasSurrogate) {
                QString refId;
                appendRefId(refId, noteId, number);
                link.refId = texts.addAsTreeGives(refId);
            } else {
                const qsizetype at = texts.start();
                appendRefId(texts.buffer(), noteId, number);
                link.refId = texts.finish(at);
            }
            const qsizetype at = texts.start();
            if (note_index_json::appendRefContext(blockText, target, texts.buffer())) {
                if (textHasSurrogate && hasSurrogate(QStringView(texts.buffer()).sliced(at))) {
                    const QString context = throughTree(texts.buffer().sliced(at));
                    texts.buffer().truncate(at);
                    texts.buffer().append(context);
                }
                link.context = texts.finish(at);
            }
            out.push_back(std::move(link));
        }
        resolvedOf.clear();
    }
}

QList<BacklinkIndexEntry> linkEntries(KeptTexts::Piece noteId, qint64 updatedAt, const std::vector<LinkTexts>& links,
                                      KeptTexts& texts) {
    QList<BacklinkIndexEntry> out = derived::ListPool<BacklinkIndexEntry>::instance().take(qsizetype(links.size()));
    for (const LinkTexts& link : links) {
        // Filled in the list's room, where an entry was filled beside it,
        // moved in and destroyed.
        BacklinkIndexEntry& e = out.emplaceBack();
        e.noteId = texts.text(noteId);
        e.updatedAt = updatedAt;
        e.targetNoteId = link.target.size < 0 ? link.resolved : texts.text(link.target);
        e.refId = texts.text(link.refId);
        if (link.context.size >= 0) e.context = texts.text(link.context);
    }
    return out;
}

// ---------------------------------------------------------------- tags

// The note's tag ids, each as TagAssignmentData::fromPlainId reads it: a
// confirmed static tag without a confidence. An empty id is left out.
void tagIds(const std::optional<element>& tags, const std::optional<element>& metaTags, KeptTexts& texts,
            std::vector<KeptTexts::Piece>& out) {
    const auto add = [&](std::string_view id) {
        if (!id.empty()) out.push_back(texts.addUtf8(id));
    };
    const auto strings = [&add](std::optional<element> arr) {
        if (!arr || !arr->is_array()) return;
        for (element v : asArray(*arr)) {
            if (v.is_string()) add(asString(v));
        }
    };
    if (!tags || !tags->is_object()) {
        strings(metaTags);
        return;
    }
    // Both lists found in one walk of the section's keys.
    const auto [assignmentsValue, tagIdsValue] = membersOf<2>(tags, {std::string_view("assignments"), "tag_ids"});
    const std::optional<element> assignments = asArrayIf(assignmentsValue);
    if (assignments && asArray(*assignments).size() > 0) {
        for (element a : asArray(*assignments)) add(stringAt(a, "tag_id").value_or(std::string_view()));
        return;
    }
    strings(tagIdsValue);
}

QList<TagIndexEntry> tagEntries(KeptTexts::Piece noteId, qint64 updatedAt, const std::vector<KeptTexts::Piece>& ids,
                                KeptTexts& texts) {
    QList<TagIndexEntry> out = derived::ListPool<TagIndexEntry>::instance().take(qsizetype(ids.size()));
    for (const KeptTexts::Piece& id : ids) {
        TagIndexEntry e;
        e.noteId = texts.text(noteId);
        e.updatedAt = updatedAt;
        e.tagId = texts.text(id);
        e.isStatic = true;
        out.append(std::move(e));
    }
    return out;
}

// ---------------------------------------------------------------- resources

QList<ResourceIndexEntry> resourceEntries(const QString& noteId, qint64 updatedAt, const std::vector<Block>& blocks,
                                          std::optional<element> resources) {
    QList<ResourceIndexEntry> out;
    QSet<QString> seen;
    const auto add = [&](const QString& id, const QString& type, std::optional<QString> blockId) {
        if (seen.contains(id)) return;
        seen.insert(id);
        ResourceIndexEntry e;
        e.noteId = noteId;
        e.updatedAt = updatedAt;
        e.resourceId = id;
        e.resourceType = type;
        e.blockId = std::move(blockId);
        out.append(std::move(e));
    };
    for (const Block& block : blocks) {
        const std::optional<std::string_view>& type = block.type;
        if (type != "image" && type != "file") continue;
        const std::optional<std::string_view> rid = block.attrs ? stringAt(*block.attrs, "resource_id") : std::nullopt;
        if (!rid) continue;
        std::optional<QString> blockId;
        if (block.id) blockId = qstr(*block.id);
        add(qstr(*rid), qstr(*type), std::move(blockId));
    }
    if (!resources) return out;
    // Both lists found in one walk of the section's keys.
    const auto [images, files] = membersOf<2>(resources, {std::string_view("images"), "files"});
    for (const auto& [listed, type] : {std::pair{images, QStringLiteral("image")}, std::pair{files, QStringLiteral("file")}}) {
        if (!listed || listed->is_null()) continue;
        // The tree's builder fails the note for a list of another type.
        if (!listed->is_object()) throw Unsure{};
        for (dom::key_value_pair kv : asObject(*listed)) add(qstr(kv.key), type, std::nullopt);
    }
    return out;
}

// Fills `out`, a fresh entry, in place: the entries are large and were
// moved three times on their way into the batch.
void entriesOf(NoteIndexEntries& out, const QString& noteId, element primary,
               const note_index_json::NoteResolver& resolve, qint64 nowMs) {
    if (!primary.is_object()) throw Unsure{};
    const auto [format, schema, metaValue, doc, resources, tags] = membersOf<6>(
        primary, {std::string_view("format"), "schema", "meta", "doc", "resources", "tags"});
    if (asStringIf(format) != primary_note::kFormat && asStringIf(schema) != "blocks_v1_primary") throw Unsure{};
    const auto [title, createdAt, updated, metaTags] =
        membersOf<4>(metaValue, {std::string_view("title"), "created_at", "updated_at", "tags"});
    const qint64 created = integerOf(createdAt).value_or(nowMs);
    const qint64 updatedAt = integerOf(updated).value_or(created);
    // The blocks and the search text are a worker's own buffers, used again
    // for each of its notes; the entries copy what they keep.
    thread_local std::vector<Block> blocks;
    thread_local QString text;
    // The decoded texts of the blocks the links read, and a block's link
    // targets.
    thread_local std::vector<QString> decoded;
    thread_local std::vector<QString> targets;
    blocks.clear();
    shrinkTo(text, 0);
    const auto release = qScopeGuard([] {
        blocks.clear();
        if (text.capacity() > kBufferKept) text = QString();
        for (QString& d : decoded) wipe(d);
        // A note of many blocks leaves only a few buffers.
        if (decoded.size() > 16) decoded.resize(16);
        for (QString& t : targets) wipe(t);
        if (targets.size() > 16) targets.resize(16);
    });
    blocksOf(asObjectIf(doc), blocks);

    KeptTexts texts;
    thread_local std::vector<LinkTexts> links;
    thread_local std::vector<std::optional<QString>> resolvedOf;
    thread_local std::vector<KeptTexts::Piece> tagTexts;
    links.clear();
    tagTexts.clear();
    // The resolver's texts are the vault's: none stays with the thread.
    const auto releaseLinks = qScopeGuard([] {
        links.clear();
        resolvedOf.clear();
    });
    wikiLinks(noteId, blocks, resolve, texts, decoded, targets, resolvedOf, links);
    tagIds(tags, metaTags, texts, tagTexts);
    const std::optional<std::string_view> titleText = asStringIf(title);
    const KeptTexts::Piece titlePiece = titleText ? texts.addUtf8(*titleText) : KeptTexts::Piece{};
    // The entries' copies of the note id share the caller's text (the
    // record's), their references taken at once rather than one a copy.
    const KeptTexts::Piece idPiece = texts.share(noteId);
    thread_local std::vector<KeptTexts::Piece> headingTexts;
    thread_local QString headingBuffer;
    headingTexts.clear();
    shrinkTo(headingBuffer, 0);
    const auto releaseHeadings = qScopeGuard([] { wipe(headingBuffer); });
    for (const Block& b : blocks) {
        appendPlainText(text, b);
        appendHeadings(headingTexts, headingBuffer, b);
    }
    texts.seal();
    out.noteId = texts.text(idPiece);
    const QString& id = out.noteId;
    out.refLinks = linkEntries(idPiece, updatedAt, links, texts);
    out.resources = resourceEntries(id, updatedAt, blocks, asObjectIf(resources));
    out.tags = tagEntries(idPiece, updatedAt, tagTexts, texts);
    SearchIndexEntry& s = out.search;
    s.noteId = texts.text(idPiece);
    s.updatedAt = updatedAt;
    s.title = titleText ? texts.text(titlePiece) : QStringLiteral("Untitled");
    // Trimmed in place, as trimmed() would cut it.
    const QStringView kept = QStringView(text).trimmed();
    if (kept.isEmpty()) {
        text.truncate(0);
    } else {
        const qsizetype keptFrom = kept.data() - text.constData();
        text.truncate(keptFrom + kept.size());
        text.remove(0, keptFrom);
    }
    s.plainText = compactOf(text);
    if (!headingTexts.empty()) {
        QList<QStringView> headings;
        headings.reserve(qsizetype(headingTexts.size()));
        for (const KeptTexts::Piece& p : headingTexts) headings << QStringView(headingBuffer).sliced(p.at, p.size);
        s.headings = SearchHeadings(s.plainText, headings);
    }
    s.prepareFold(text);
}

// Texts under this size share one parser a thread, whose buffers are made
// once; a longer one gets its own, which goes with its memory.
constexpr qsizetype kSharedParserUpTo = 64 * 1024;

}  // namespace

SharedTextBlocks::SharedTextBlocks() : previous_(std::exchange(current(), &held_)) {}

SharedTextBlocks::~SharedTextBlocks() { current() = previous_; }

SharedTextBlocks::Held*& SharedTextBlocks::current() {
    thread_local Held* held = nullptr;
    return held;
}

namespace {

// fromText into `out`, which is left empty when the text is the tree's.
void readInto(std::optional<NoteIndexEntries>& out, const QString& noteId, const QByteArray& text,
              const note_index_json::NoteResolver& resolve, qint64 nowMs) {
    try {
        thread_local dom::parser shared(kSharedParserUpTo);
        std::optional<dom::parser> own;
        dom::parser& parser = text.size() < kSharedParserUpTo ? shared : own.emplace();
        element root;
        if (parser.parse(text.constData(), size_t(text.size())).get(root) != simdjson::SUCCESS) return;
        entriesOf(out.emplace(), noteId, root, resolve, nowMs);
    } catch (const Unsure&) {
        out.reset();
    } catch (const std::bad_alloc&) {
        out.reset();
    }
}

}  // namespace

std::optional<NoteIndexEntries> fromText(const QString& noteId, const QByteArray& text,
                                         const note_index_json::NoteResolver& resolve, qint64 nowMs) {
    std::optional<NoteIndexEntries> out;
    readInto(out, noteId, text, resolve, nowMs);
    return out;
}

WorkerNoteRead workerRead(const QString& noteId, QByteArray text, const note_index_json::NoteResolver& resolve,
                          qint64 nowMs) {
    // One result, returned from every path, so that it is made in place.
    WorkerNoteRead out;
    readInto(out.entries, noteId, text, resolve, nowMs);
    if (out.entries) {
        wipeBytes(text);
        return out;
    }
    std::optional<Json> doc = json::parseObject(text);
    wipeBytes(text);
    if (!doc || !primary_note::isKnownDocument(*doc)) {
        out.deferred = true;
        return out;
    }
    out.note = note_index_json::primaryJsonToIndexJson(noteId, std::move(*doc), resolve, nowMs);
    return out;
}

QString sharedText(std::string_view utf8) {
    SharedTextBlocks::Held* shared = SharedTextBlocks::held();
    const qsizetype n = qsizetype(utf8.size());
    // A byte order mark at the start is fromUtf8's to drop.
    if (!shared || n == 0 || n + 1 > kSharedBlockChars / 8 || utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        return QString::fromUtf8(utf8.data(), n);
    }
    if (shared->block.isNull() || shared->used + n + 1 > shared->block.size()) {
        shared->block = QString(kSharedBlockChars, Qt::Uninitialized);
        shared->used = 0;
    }
    // Written past every text handed out so far, which no string sees.
    char16_t* const start = reinterpret_cast<char16_t*>(const_cast<QChar*>(shared->block.constData())) + shared->used;
    char16_t* end = nullptr;
    try {
        end = decodeValidUtf8(start, utf8);
    } catch (const Unsure&) {
        return QString::fromUtf8(utf8.data(), n);
    }
    *end = u'\0';
    const qsizetype size = end - start;
    shared->used += size + 1;
    QArrayData* const d = shared->block.data_ptr().d_ptr();
    d->ref_.ref();
    // Adopts that reference.
    return QString(QString::DataPointer(static_cast<QTypedArrayData<char16_t>*>(d), start, size));
}

void decodeUtf8Into(QString& buffer, std::string_view utf8) {
    shrinkTo(buffer, 0);
    try {
        appendValidUtf8(buffer, utf8);
    } catch (const Unsure&) {
        buffer = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
}

void wipeBuffer(QString& buffer) { wipe(buffer); }

CompactText sharedCompact(const QString& text) { return compactOf(text); }

}  // namespace stored_note_entries
