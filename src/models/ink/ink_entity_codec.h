#pragma once
// The ink entity blob: the byte form of a drawing, as the ink store writes
// it into a note attachment and export, print and thumbnails read it.
//
// A 16-byte header ("QVINK", three zero bytes, u16 version 2, u16 reserved,
// u32 entity count), then the entities back to back, each a u8 kind tag, a
// u64 id, a u16 layer id (its low 16 bits), a u32 ARGB colour and a body of
// its kind. Little-endian, no padding, no per-entity length: the decoder
// finds the next entity from the size of the one it has read. Doubles are
// stored as single precision.
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"
#include "utils/errors.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>

// Raised by the entity codec itself.
class InkEntityCodecException : public AppError {
public:
    explicit InkEntityCodecException(const QString& message)
        : AppError(message, {}, QStringLiteral("ink_entity_codec")) {}
    QString toString() const { return QStringLiteral("InkEntityCodecException: ") + en(); }
};

// What callers of the blob functions see for a blob that cannot be read.
class InkBlobFormatException : public AppError {
public:
    explicit InkBlobFormatException(const QString& message)
        : AppError(message, {}, QStringLiteral("ink_blob_format")) {}
    QString toString() const { return QStringLiteral("InkBlobFormatException: ") + en(); }
};

struct DecodedEntities {
    InkEntityList entities;
    qsizetype end = 0;  // the offset after the last entity read
};

namespace ink_blob {
inline constexpr qsizetype kHeaderSize = 16;
inline constexpr quint16 kVersion = 2;
// The bytes every entity begins with: kind, id, layer, colour.
inline constexpr qsizetype kCommonHeaderSize = 15;
}  // namespace ink_blob

// The whole blob, measured first and allocated once. A kind without a
// handler, a UI-only tool or a font family over 255 UTF-8 bytes fails the
// whole call (InkEntityCodecException, or the tool's StateError).
QByteArray encodeEntityBlob(const InkEntityList& entities);
// A new list in blob order. InkBlobFormatException for a short, foreign or
// damaged blob; an unknown tool byte is the ArgumentError of InkToolCode.
InkEntityList decodeEntityBlob(QByteArrayView bytes);

// Strokes only: each as a StrokeEntity.
QByteArray encodeStrokeBlob(const QList<InkStroke>& strokes);
// The blob's strokes in order; every other entity is dropped.
QList<InkStroke> decodeStrokeBlob(QByteArrayView bytes);

// Writes the entities into `bytes`, which is already sized for them, from
// `offset`; returns the offset after the last one.
qsizetype encodeEntities(QByteArray& bytes, qsizetype offset, const InkEntityList& entities);
// Reads `count` entities from `offset` (InkEntityCodecException on damage).
DecodedEntities decodeEntities(QByteArrayView bytes, quint32 count, qsizetype offset);
