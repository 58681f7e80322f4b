#include "models/ink/ink_entity_codec.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

Q_LOGGING_CATEGORY(lcInkCanvas, "ink_canvas")

namespace tessik::detail_ink_entity_codec {

constexpr char kMagic[8] = {'Q', 'V', 'I', 'N', 'K', 0, 0, 0};

// Stroke flags.
constexpr quint8 kPressureBit = 1;
constexpr quint8 kTiltBit = 2;
constexpr quint8 kTimestampBit = 4;
constexpr quint8 kTexturedBit = 8;

constexpr qint64 kStrokeHeader = 25;
constexpr qint64 kShapeFillHeader = 19;
constexpr qint64 kTextBoxHeader = 47;
constexpr qint64 kMaxFontFamilyBytes = 255;

// ---- Little-endian access; callers have checked the bounds.

void putU8(char* p, qsizetype at, quint8 v) { p[at] = static_cast<char>(v); }
void putU16(char* p, qsizetype at, quint16 v) { qToLittleEndian(v, p + at); }
void putU32(char* p, qsizetype at, quint32 v) { qToLittleEndian(v, p + at); }
void putU64(char* p, qsizetype at, quint64 v) { qToLittleEndian(v, p + at); }

// To single precision as IEEE rounding does: a finite double beyond float's
// range becomes the largest float or infinity, never an undefined cast.
float narrow(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // FLT_MAX plus half its last place: from here on the nearest is infinity.
    constexpr double kRoundsToInfinity = kMax + 0x1p103;
    if (std::isnan(d) || std::fabs(d) <= kMax) return static_cast<float>(d);
    const double magnitude = std::fabs(d);
    const float out = magnitude < kRoundsToInfinity ? std::numeric_limits<float>::max()
                                                    : std::numeric_limits<float>::infinity();
    return d < 0 ? -out : out;
}
void putF32(char* p, qsizetype at, double v) { putU32(p, at, std::bit_cast<quint32>(narrow(v))); }

quint8 u8At(const char* p, qsizetype at) { return static_cast<quint8>(p[at]); }
quint16 u16At(const char* p, qsizetype at) { return qFromLittleEndian<quint16>(p + at); }
quint32 u32At(const char* p, qsizetype at) { return qFromLittleEndian<quint32>(p + at); }
quint64 u64At(const char* p, qsizetype at) { return qFromLittleEndian<quint64>(p + at); }
double f32At(const char* p, qsizetype at) { return std::bit_cast<float>(u32At(p, at)); }

InkEntityCodecException codecError(const QString& message) { return InkEntityCodecException(message); }

// ---- Common header

qsizetype writeCommonHeader(char* view, qsizetype start, const InkEntity& e) {
    putU8(view, start, inkEntityKindCode(e.kind()));
    putU64(view, start + 1, static_cast<quint64>(e.id()));
    putU16(view, start + 9, static_cast<quint16>(static_cast<quint32>(e.layerId()) & 0xFFFFu));
    putU32(view, start + 11, e.color());
    return start + ink_blob::kCommonHeaderSize;
}

// ---- Strokes

quint8 strokeFlags(const StrokeEntity& s) {
    quint8 f = 0;
    if (s.hasPressure()) f |= kPressureBit;
    if (s.hasTilt()) f |= kTiltBit;
    if (s.hasTimestamp()) f |= kTimestampBit;
    if (s.textured()) f |= kTexturedBit;
    return f;
}

qint64 pointSize(quint8 flags) {
    return 8 + ((flags & kPressureBit) ? 4 : 0) + ((flags & kTiltBit) ? 8 : 0) + ((flags & kTimestampBit) ? 4 : 0);
}

qint64 sizeStroke(const InkEntity& e) {
    const auto& s = static_cast<const StrokeEntity&>(e);
    return kStrokeHeader + qint64(s.points().size()) * pointSize(strokeFlags(s));
}

qsizetype writeStroke(char* view, qsizetype start, const InkEntity& e) {
    const auto& s = static_cast<const StrokeEntity&>(e);
    // Before anything is written: a UI-only tool fails the whole blob.
    const int tool = InkToolCode::code(s.tool());
    const quint8 flags = strokeFlags(s);
    writeCommonHeader(view, start, s);
    putU8(view, start + 15, static_cast<quint8>(tool));
    putF32(view, start + 16, s.width());
    putU32(view, start + 20, static_cast<quint32>(s.points().size()));
    putU8(view, start + 24, flags);
    qsizetype at = start + kStrokeHeader;
    for (const InkPoint& p : s.points()) {
        putF32(view, at, p.x());
        putF32(view, at + 4, p.y());
        at += 8;
        // Fields the flags announce; a point that lacks one writes zero.
        if (flags & kPressureBit) {
            putF32(view, at, p.pressure().value_or(0.0));
            at += 4;
        }
        if (flags & kTiltBit) {
            putF32(view, at, p.tiltX().value_or(0.0));
            putF32(view, at + 4, p.tiltY().value_or(0.0));
            at += 8;
        }
        if (flags & kTimestampBit) {
            putU32(view, at, static_cast<quint32>(static_cast<quint64>(p.timestamp().value_or(0))));
            at += 4;
        }
    }
    return at;
}

// ---- Shape fills

qint64 sizeShapeFill(const InkEntity& e) {
    return kShapeFillHeader + 8 * qint64(static_cast<const ShapeFillEntity&>(e).vertices().size());
}

qsizetype writeShapeFill(char* view, qsizetype start, const InkEntity& e) {
    const auto& f = static_cast<const ShapeFillEntity&>(e);
    writeCommonHeader(view, start, f);
    putU32(view, start + 15, static_cast<quint32>(f.vertices().size()));
    qsizetype at = start + kShapeFillHeader;
    for (const InkVertex& v : f.vertices()) {
        putF32(view, at, v.x);
        putF32(view, at + 4, v.y);
        at += 8;
    }
    return at;
}

// ---- Text boxes

QByteArray fontFamilyBytes(const TextBoxEntity& t) {
    if (!t.fontFamily() || t.fontFamily()->isEmpty()) return {};
    QByteArray utf8 = t.fontFamily()->toUtf8();
    if (utf8.size() > kMaxFontFamilyBytes) throw codecError(QStringLiteral("font_family utf-8 length exceeds 255 bytes (codec limit)"));
    return utf8;
}

qint64 sizeTextBox(const InkEntity& e) {
    const auto& t = static_cast<const TextBoxEntity&>(e);
    return kTextBoxHeader + qint64(fontFamilyBytes(t).size()) + qint64(t.text().toUtf8().size());
}

qsizetype writeTextBox(char* view, qsizetype start, const InkEntity& e) {
    const auto& t = static_cast<const TextBoxEntity&>(e);
    const QByteArray family = fontFamilyBytes(t);
    const QByteArray text = t.text().toUtf8();
    writeCommonHeader(view, start, t);
    putF32(view, start + 15, t.fontSize());
    putF32(view, start + 19, t.rotation());
    putF32(view, start + 23, t.bbox().left);
    putF32(view, start + 27, t.bbox().top);
    putF32(view, start + 31, t.bbox().width());
    putF32(view, start + 35, t.bbox().height());
    const quint8 align = static_cast<quint8>(std::clamp(t.textAlign(), 0, 2));
    putU8(view, start + 39, static_cast<quint8>((t.italic() ? 1 : 0) | (align << 1)));
    putU16(view, start + 40, static_cast<quint16>(std::clamp(t.fontWeight(), 100, 900)));
    putU8(view, start + 42, static_cast<quint8>(family.size()));
    qsizetype at = start + 43;
    if (!family.isEmpty()) std::memcpy(view + at, family.constData(), size_t(family.size()));
    at += family.size();
    putU32(view, at, static_cast<quint32>(text.size()));
    at += 4;
    if (!text.isEmpty()) std::memcpy(view + at, text.constData(), size_t(text.size()));
    return at + text.size();
}

// ---- Readers: given the entity's start, its body (start + 15) and the blob's
// length; each sets `next` to the offset after the bytes it consumed.

struct Common {
    qint64 id;
    int layerId;
    quint32 color;
};

Common commonAt(const char* view, qsizetype start) {
    return Common{static_cast<qint64>(u64At(view, start + 1)), int(u16At(view, start + 9)), u32At(view, start + 11)};
}

InkEntityPtr readStroke(const char* view, qsizetype start, qsizetype body, qsizetype length, qsizetype& next) {
    if (qint64(start) + kStrokeHeader > length) throw codecError(QStringLiteral("truncated stroke header"));
    const Common c = commonAt(view, start);
    // Not a codec error: it reaches the caller as the tool's own.
    const InkTool tool = InkToolCode::fromCode(u8At(view, body));
    const double width = f32At(view, body + 1);
    const quint32 n = u32At(view, body + 5);
    const quint8 flags = u8At(view, body + 9);
    const qint64 p = pointSize(flags);
    // 64 bits: n × p reaches 2^36 for a forged count.
    if (qint64(start) + kStrokeHeader + qint64(n) * p > length) {
        throw codecError(QStringLiteral("truncated stroke points array"));
    }
    const bool pressure = flags & kPressureBit;
    const bool tilt = flags & kTiltBit;
    const bool timestamp = flags & kTimestampBit;
    QList<InkPoint> points;
    points.reserve(n);  // the bytes for all n are there
    qsizetype at = start + kStrokeHeader;
    for (quint32 i = 0; i < n; ++i) {
        const double x = f32At(view, at);
        const double y = f32At(view, at + 4);
        at += 8;
        std::optional<double> pr, tx, ty;
        std::optional<qint64> ts;
        if (pressure) {
            pr = f32At(view, at);
            at += 4;
        }
        if (tilt) {
            tx = f32At(view, at);
            ty = f32At(view, at + 4);
            at += 8;
        }
        if (timestamp) {
            ts = qint64(u32At(view, at));
            at += 4;
        }
        points.emplace_back(x, y, pr, tx, ty, ts);
    }
    next = at;
    return std::make_shared<const StrokeEntity>(c.id, c.layerId, c.color, tool, width, std::move(points),
                                                (flags & kTexturedBit) != 0);
}

InkEntityPtr readShapeFill(const char* view, qsizetype start, qsizetype body, qsizetype length, qsizetype& next) {
    if (qint64(start) + kShapeFillHeader > length) throw codecError(QStringLiteral("truncated shape_fill header"));
    const Common c = commonAt(view, start);
    const quint32 n = u32At(view, body);
    if (qint64(start) + kShapeFillHeader + 8 * qint64(n) > length) {
        throw codecError(QStringLiteral("truncated shape_fill vertex array"));
    }
    QList<InkVertex> vertices;
    vertices.reserve(n);
    qsizetype at = start + kShapeFillHeader;
    for (quint32 i = 0; i < n; ++i, at += 8) vertices.push_back(InkVertex{f32At(view, at), f32At(view, at + 4)});
    next = at;
    return std::make_shared<const ShapeFillEntity>(c.id, c.layerId, c.color, std::move(vertices));
}

InkEntityPtr readTextBox(const char* view, qsizetype start, qsizetype body, qsizetype length, qsizetype& next) {
    Q_UNUSED(body)
    if (qint64(start) + kTextBoxHeader > length) throw codecError(QStringLiteral("truncated text_box header"));
    const Common c = commonAt(view, start);
    const qint64 f = u8At(view, start + 42);
    if (qint64(start) + kTextBoxHeader + f > length) {
        throw codecError(QStringLiteral("truncated text_box font_family or text_len"));
    }
    const qint64 t = u32At(view, start + 43 + f);
    if (qint64(start) + kTextBoxHeader + f + t > length) {
        throw codecError(QStringLiteral("truncated text_box utf-8 payload"));
    }
    TextBoxEntity::Fields fields;
    fields.fontSize = f32At(view, start + 15);
    fields.rotation = f32At(view, start + 19);
    const double left = f32At(view, start + 23);
    const double top = f32At(view, start + 27);
    fields.bbox = InkRect{left, top, left + f32At(view, start + 31), top + f32At(view, start + 35)};
    const quint8 style = u8At(view, start + 39);
    fields.italic = style & 1;
    fields.textAlign = std::min((style >> 1) & 3, 2);
    fields.fontWeight = u16At(view, start + 40);  // as stored, even outside 100..900
    // Malformed sequences become U+FFFD.
    if (f > 0) fields.fontFamily = QString::fromUtf8(view + start + 43, f);
    fields.text = QString::fromUtf8(view + start + kTextBoxHeader + f, t);
    next = start + kTextBoxHeader + f + t;
    return std::make_shared<const TextBoxEntity>(c.id, c.layerId, c.color, std::move(fields));
}

// ---- Dispatch tables: exactly the three kinds that have a body.

using Writer = qsizetype (*)(char* view, qsizetype start, const InkEntity& entity);
using Sizer = qint64 (*)(const InkEntity& entity);
using Reader = InkEntityPtr (*)(const char* view, qsizetype start, qsizetype body, qsizetype length, qsizetype& next);

template <typename Fn>
struct Row {
    InkEntityKind kind;
    Fn fn;
};

constexpr std::array<Row<Writer>, 3> writers{{{InkEntityKind::stroke, &writeStroke},
                                              {InkEntityKind::shapeFill, &writeShapeFill},
                                              {InkEntityKind::textBox, &writeTextBox}}};
constexpr std::array<Row<Sizer>, 3> sizers{{{InkEntityKind::stroke, &sizeStroke},
                                            {InkEntityKind::shapeFill, &sizeShapeFill},
                                            {InkEntityKind::textBox, &sizeTextBox}}};
constexpr std::array<Row<Reader>, 3> readers{{{InkEntityKind::stroke, &readStroke},
                                              {InkEntityKind::shapeFill, &readShapeFill},
                                              {InkEntityKind::textBox, &readTextBox}}};

template <typename Fn, size_t N>
Fn lookup(const std::array<Row<Fn>, N>& table, InkEntityKind kind) {
    for (const Row<Fn>& r : table) {
        if (r.kind == kind) return r.fn;
    }
    return nullptr;
}

const InkEntity& entityAt(const InkEntityList& entities, qsizetype i) {
    if (!entities[i]) throw codecError(QStringLiteral("null entity at index %1").arg(i));
    return *entities[i];
}

}  // namespace tessik::detail_ink_entity_codec

qsizetype encodeEntities(QByteArray& bytes, qsizetype offset, const InkEntityList& entities) {
    namespace d = tessik::detail_ink_entity_codec;
    char* view = bytes.data();
    for (qsizetype i = 0; i < entities.size(); ++i) {
        const InkEntity& e = d::entityAt(entities, i);
        const d::Writer write = d::lookup(d::writers, e.kind());
        if (!write) {
            throw d::codecError(QStringLiteral("no writer registered for ") + inkEntityKindName(e.kind()) +
                                QStringLiteral(" (subclass added without updating `_writers`)"));
        }
        offset = write(view, offset, e);
    }
    return offset;
}

QByteArray encodeEntityBlob(const InkEntityList& entities) {
    namespace d = tessik::detail_ink_entity_codec;
    qint64 total = ink_blob::kHeaderSize;
    for (qsizetype i = 0; i < entities.size(); ++i) {
        const InkEntity& e = d::entityAt(entities, i);
        const d::Sizer size = d::lookup(d::sizers, e.kind());
        if (!size) {
            throw d::codecError(QStringLiteral("no size handler registered for ") + inkEntityKindName(e.kind()) +
                                QStringLiteral(" (this is a programming error — a sub-class was added without "
                                               "updating `_sizers`)"));
        }
        total += size(e);
    }
    if (entities.size() > qsizetype(std::numeric_limits<quint32>::max())) {
        throw d::codecError(QStringLiteral("entity count exceeds the u32 header field"));
    }
    QByteArray out(qsizetype(total), '\0');
    char* view = out.data();
    std::memcpy(view, d::kMagic, sizeof d::kMagic);
    d::putU16(view, 8, ink_blob::kVersion);
    d::putU16(view, 10, 0);
    d::putU32(view, 12, static_cast<quint32>(entities.size()));
    const qsizetype end = encodeEntities(out, ink_blob::kHeaderSize, entities);
    if (end != out.size()) throw d::codecError(QStringLiteral("entity sizes disagree with the bytes written"));
    return out;
}

DecodedEntities decodeEntities(QByteArrayView bytes, quint32 count, qsizetype offset) {
    namespace d = tessik::detail_ink_entity_codec;
    const char* view = bytes.data();
    const qsizetype length = bytes.size();
    DecodedEntities out;
    // Never reserved from the count: a forged one would allocate before any
    // byte of it is there.
    for (quint32 i = 0; i < count; ++i) {
        if (offset >= length) throw d::codecError(QStringLiteral("truncated entity: missing kind tag"));
        const quint8 code = d::u8At(view, offset);
        std::optional<InkEntityKind> kind;
        for (InkEntityKind k : kInkEntityKinds) {
            if (inkEntityKindCode(k) == code) {
                kind = k;
                break;
            }
        }
        if (!kind) {
            qCDebug(lcInkCanvas).noquote() << QStringLiteral(
                                                  "ink_entity_codec: unknown kind=%1 at offset=%2; aborting decode "
                                                  "(cannot safely skip without size prefix).")
                                                  .arg(code)
                                                  .arg(offset);
            throw d::codecError(QStringLiteral("unknown entity kind code=%1 at offset=%2").arg(code).arg(offset));
        }
        const d::Reader read = d::lookup(d::readers, *kind);
        if (!read) {
            throw d::codecError(QStringLiteral("no reader registered for ") + inkEntityKindName(*kind) +
                                QStringLiteral(" (enum value exists but dispatch table is missing an entry — fix "
                                               "`_readers`)"));
        }
        qsizetype next = offset;
        out.entities.push_back(read(view, offset, offset + ink_blob::kCommonHeaderSize, length, next));
        // The bytes the reader consumed: the size recomputed from the decoded
        // text would differ where malformed UTF-8 became U+FFFD.
        offset = next;
    }
    out.end = offset;
    return out;
}

InkEntityList decodeEntityBlob(QByteArrayView bytes) {
    namespace d = tessik::detail_ink_entity_codec;
    if (bytes.size() < ink_blob::kHeaderSize) throw InkBlobFormatException(QStringLiteral("blob shorter than header"));
    const char* view = bytes.data();
    if (std::memcmp(view, d::kMagic, sizeof d::kMagic) != 0) throw InkBlobFormatException(QStringLiteral("bad magic"));
    const quint16 version = d::u16At(view, 8);
    if (version == 1) {
        throw InkBlobFormatException(QStringLiteral("v1 blobs unsupported; ink canvas 0.9.9 uses v2 (clean break)."));
    }
    if (version != ink_blob::kVersion) {
        throw InkBlobFormatException(QStringLiteral("unsupported version %1").arg(version));
    }
    const quint32 count = d::u32At(view, 12);
    try {
        return decodeEntities(bytes, count, ink_blob::kHeaderSize).entities;
    } catch (const InkEntityCodecException& e) {
        throw InkBlobFormatException(e.en());
    }
}

QByteArray encodeStrokeBlob(const QList<InkStroke>& strokes) {
    InkEntityList entities;
    entities.reserve(strokes.size());
    for (const InkStroke& s : strokes) entities.push_back(StrokeEntity::fromStroke(s));
    return encodeEntityBlob(entities);
}

QList<InkStroke> decodeStrokeBlob(QByteArrayView bytes) {
    QList<InkStroke> strokes;
    for (const InkEntityPtr& e : decodeEntityBlob(bytes)) {
        if (e->kind() == InkEntityKind::stroke) strokes.push_back(static_cast<const StrokeEntity&>(*e).toStroke());
    }
    return strokes;
}
