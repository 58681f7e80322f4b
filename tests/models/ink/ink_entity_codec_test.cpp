#include "models/ink/ink_entity_codec.h"
#include "models/ink/ink_test_values.h"
#include "support/helpers.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdint>
#include <functional>

namespace ink_entity_codec_test {

using namespace ink_test;

QString fixturePath(const QString& name) { return testSourcePath(QStringLiteral("../fuzz/corpus/ink_blob/") + name); }

QByteArray fixture(const QString& name) {
    QFile f(fixturePath(name));
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
    return f.readAll();
}

// The outside reader's account of each file, by file name.
QHash<QString, Json> pythonReads(const QStringList& paths) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{testSourcePath(QStringLiteral("models/ink/ink_blob_fixtures.py")), QStringLiteral("read")} +
                     paths);
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QHash<QString, Json> out;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const Json j = parseJson(line.toStdString());
        out.insert(json::toQ(j["file"].get<std::string>()), j);
    }
    return out;
}

Json opt(const std::optional<double>& v) { return v ? Json(*v) : Json(); }

// Entities in the reader's terms (keys in its order).
Json describe(const InkEntityList& entities) {
    Json out = Json::array();
    for (const InkEntityPtr& e : entities) {
        Json j = Json::object();
        j["kind"] = inkEntityKindCode(e->kind());
        j["id"] = e->id();
        j["layer"] = e->layerId();
        j["color"] = e->color();
        if (auto s = std::dynamic_pointer_cast<const StrokeEntity>(e)) {
            j["tool"] = InkToolCode::code(s->tool());
            j["width"] = s->width();
            j["textured"] = s->textured();
            Json points = Json::array();
            for (const InkPoint& p : s->points()) {
                points.push_back(Json::array({p.x(), p.y(), opt(p.pressure()), opt(p.tiltX()), opt(p.tiltY()),
                                              p.timestamp() ? Json(*p.timestamp()) : Json()}));
            }
            j["points"] = points;
        } else if (auto f = std::dynamic_pointer_cast<const ShapeFillEntity>(e)) {
            Json v = Json::array();
            for (const InkVertex& x : f->vertices()) v.push_back(Json::array({x.x, x.y}));
            j["vertices"] = v;
        } else if (auto t = std::dynamic_pointer_cast<const TextBoxEntity>(e)) {
            j["font_size"] = t->fontSize();
            j["rotation"] = t->rotation();
            j["bbox"] = Json::array({t->bbox().left, t->bbox().top, t->bbox().right, t->bbox().bottom});
            j["italic"] = t->italic();
            j["align"] = t->textAlign();
            j["weight"] = t->fontWeight();
            j["family"] = t->fontFamily() ? Json(json::toStd(*t->fontFamily())) : Json();
            j["text"] = json::toStd(t->text());
        }
        out.push_back(j);
    }
    return out;
}

// What decoding gives: the entities' account, or the error's text.
Json decodeOutcome(const QByteArray& bytes) {
    try {
        return Json{{"entities", describe(decodeEntityBlob(bytes))}};
    } catch (const InkBlobFormatException& e) {
        return Json{{"error", json::toStd(e.en())}, {"type", "format"}};
    } catch (const ArgumentError& e) {
        return Json{{"error", json::toStd(e.en())}, {"type", "argument"}};
    }
}

// The drawings the Python writer lays down, built as the model holds them.
InkStroke pencilWithPressureAndTime() {
    return stroke(1,
                  {InkPoint(10, 20, 0.5, std::nullopt, std::nullopt, 0),
                   InkPoint(11.5, 21, 0.75, std::nullopt, std::nullopt, 8000),
                   InkPoint(13, 22.5, 1.0, std::nullopt, std::nullopt, 16000)},
                  InkTool::pencil, 0, 0xFF333333, 2.0);
}
InkStroke shortPen() { return stroke(6, {InkPoint(1, 2), InkPoint(3, 4)}, InkTool::pen, 0, 0xFF000000, 1.25); }
std::shared_ptr<const ShapeFillEntity> square() { return fill(2, {{0, 0}, {100, 0}, {100, 50}, {0, 50}}); }

struct FixtureCase {
    const char* file;
    qsizetype size;
    // The model whose encoding is the file, byte for byte; none for files our
    // encoder cannot write (another producer's, or damaged).
    std::function<InkEntityList()> model;
    // The decoder's error, when the file cannot be read.
    const char* error = nullptr;
};

std::vector<FixtureCase> fixtureCases() {
    auto entity = [](const InkStroke& s) -> InkEntityPtr { return StrokeEntity::fromStroke(s); };
    return {
        {"empty.bin", 16, [] { return InkEntityList(); }},
        {"stroke_pressure_time.bin", 16 + 25 + 3 * 16, [=] { return InkEntityList{entity(pencilWithPressureAndTime())}; }},
        {"stroke_tilt_textured.bin", 16 + 25 + 2 * 16,
         [=] {
             return InkEntityList{entity(stroke(-7,
                                                {InkPoint(0, 0, std::nullopt, 0.25, -0.5), InkPoint(4, 4, std::nullopt, 0.5, -0.25)},
                                                InkTool::marker, 2, 0x803478F6, 8.0, true))};
         }},
        {"shape_fill_4.bin", 16 + 51, [] { return InkEntityList{square()}; }},
        {"text_box_abc.bin", 16 + 50,
         [] { return InkEntityList{textBox(3, QStringLiteral("abc"), std::nullopt, 400, 0, {10, 20, 110, 44}, 18, 0, false, 0xFF111111)}; }},
        {"text_box_family_255.bin", 16 + 47 + 255 + 1,
         [] { return InkEntityList{textBox(5, QStringLiteral("x"), QString(255, u'f'), 400, 0, {0, 0, 10, 10}, 12)}; }},
        {"mixed.bin", 257,
         [=] {
             return InkEntityList{entity(pencilWithPressureAndTime()),
                                  textBox(4, QStringLiteral("手写 ✍️"), QStringLiteral("Noto Sans CJK SC"), 700, 1,
                                          {0, 0, 200, 30}, 24, 0.5, true, 0xFF111111),
                                  entity(shortPen()), square()};
         }},
        // Wider than the blob: each is written narrowed or clamped.
        {"narrowed.bin", 100,
         [=] {
             return InkEntityList{entity(stroke(8, {InkPoint(0.1, 0.2, std::nullopt, std::nullopt, std::nullopt, (qint64(1) << 32) + 5)},
                                                InkTool::pen, 70000, 0xFF000000, 1.1)),
                                  textBox(9, QString(), std::nullopt, 950, 5, {0, 0, 1, 1}, 10)};
         }},
        {"foreign_weight.bin", 64, nullptr},
        {"malformed_utf8_then_stroke.bin", 109, nullptr},
        {"trailing_bytes.bin", 60, nullptr},
        {"short_15.bin", 15, nullptr, "blob shorter than header"},
        {"bad_magic.bin", 16, nullptr, "bad magic"},
        {"version_1.bin", 16, nullptr, "v1 blobs unsupported; ink canvas 0.9.9 uses v2 (clean break)."},
        {"version_3.bin", 16, nullptr, "unsupported version 3"},
        {"missing_kind.bin", 16, nullptr, "truncated entity: missing kind tag"},
        {"unknown_kind_9.bin", 47, nullptr, "unknown entity kind code=9 at offset=16"},
        {"unknown_kind_after_stroke.bin", 88, nullptr, "unknown entity kind code=200 at offset=57"},
        {"reserved_kind_2.bin", 47, nullptr,
         "no reader registered for InkEntityKind.shapeRect (enum value exists but dispatch table is missing an entry — fix `_readers`)"},
        {"truncated_stroke_header.bin", 40, nullptr, "truncated stroke header"},
        {"truncated_stroke_points.bin", 56, nullptr, "truncated stroke points array"},
        {"truncated_fill_header.bin", 34, nullptr, "truncated shape_fill header"},
        {"truncated_fill_vertices.bin", 66, nullptr, "truncated shape_fill vertex array"},
        {"truncated_text_header.bin", 62, nullptr, "truncated text_box header"},
        {"truncated_text_family.bin", 317, nullptr, "truncated text_box font_family or text_len"},
        {"truncated_text_payload.bin", 65, nullptr, "truncated text_box utf-8 payload"},
        {"tool_9.bin", 57, nullptr, "Unknown InkTool code: 9"},
        // A count of 2^32 - 1 entities and one of 2^32 - 1 points: refused
        // before anything is reserved for them.
        {"forged_counts.bin", 41, nullptr, "truncated stroke points array"},
    };
}

TEST(InkEntityBlob, FixturesAreWrittenByteForByteAndReadAsTheOutsideReaderReadsThem) {
    const std::vector<FixtureCase> cases = fixtureCases();
    QStringList paths;
    for (const FixtureCase& c : cases) paths << fixturePath(QString::fromLatin1(c.file));
    const QHash<QString, Json> python = pythonReads(paths);
    // The folder holds no fixture the table forgot.
    EXPECT_EQ(QDir(fixturePath(QString())).entryList({QStringLiteral("*.bin")}, QDir::Files).size(), qsizetype(cases.size()));

    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = fixture(QString::fromLatin1(c.file));
        EXPECT_EQ(bytes.size(), c.size);
        if (c.model) EXPECT_EQ(encodeEntityBlob(c.model()).toHex().toStdString(), bytes.toHex().toStdString());

        const Json ours = decodeOutcome(bytes);
        const Json& theirs = python.value(QString::fromLatin1(c.file));
        if (c.error) {
            EXPECT_EQ(ours.value("error", std::string()), c.error) << jsonText(ours);
            EXPECT_EQ(ours.value("type", std::string()), std::string_view(c.file) == "tool_9.bin" ? "argument" : "format");
            EXPECT_EQ(theirs.value("error", std::string()), c.error) << jsonText(theirs);
        } else {
            ASSERT_TRUE(ours.contains("entities")) << jsonText(ours);
            // Values, not texts: the two write the same number in other ways.
            EXPECT_TRUE(ours["entities"] == theirs.value("entities", Json()))
                << jsonText(ours["entities"]) << "\n" << jsonText(theirs);
        }
    }
}

TEST(InkEntityBlob, TheCommittedFixturesAreWhatTheOutsideWriterLaysDown) {
    QTemporaryDir dir;
    QProcess python;
    python.start(QStringLiteral("python3"), {testSourcePath(QStringLiteral("models/ink/ink_blob_fixtures.py")),
                                             QStringLiteral("write"), dir.path()});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList written = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(written, QDir(fixturePath(QString())).entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name));
    for (const QString& name : written) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), fixture(name)) << name.toStdString();
    }
}

TEST(InkEntityBlob, WhatTheBlobKeepsOfWiderValues) {
    const InkEntityList read = decodeEntityBlob(fixture(QStringLiteral("narrowed.bin")));
    ASSERT_EQ(read.size(), 2);
    const auto& s = static_cast<const StrokeEntity&>(*read[0]);
    EXPECT_EQ(s.width(), double(1.1f));
    EXPECT_NE(s.width(), 1.1);
    EXPECT_EQ(s.layerId(), 4464) << "70000's low 16 bits";
    EXPECT_EQ(s.points()[0].timestamp(), 5) << "2^32 + 5's low 32 bits";
    const auto& t = static_cast<const TextBoxEntity&>(*read[1]);
    EXPECT_EQ(t.textAlign(), 2);
    EXPECT_EQ(t.fontWeight(), 900);
    EXPECT_FALSE(t.fontFamily());

    // Kept while its entity is read: one taken from a temporary list was
    // freed before the checks below read it.
    const InkEntityList foreignList = decodeEntityBlob(fixture(QStringLiteral("foreign_weight.bin")));
    ASSERT_EQ(foreignList.size(), 1);
    const auto& foreign = static_cast<const TextBoxEntity&>(*foreignList[0]);
    EXPECT_EQ(foreign.fontWeight(), 950) << "a stored weight is taken as it is";
    EXPECT_EQ(foreign.textAlign(), 2) << "align bits 3 read as right";

    // Bytes after the last counted entity and the reserved field are ignored.
    const InkEntityList trailing = decodeEntityBlob(fixture(QStringLiteral("trailing_bytes.bin")));
    ASSERT_EQ(trailing.size(), 1);
    EXPECT_EQ(*trailing[0], *StrokeEntity::fromStroke(shortPen()));
}

TEST(InkEntityBlob, MalformedTextBecomesReplacementCharactersAndTheNextEntityIsStillFound) {
    const InkEntityList read = decodeEntityBlob(fixture(QStringLiteral("malformed_utf8_then_stroke.bin")));
    ASSERT_EQ(read.size(), 2);
    const auto& t = static_cast<const TextBoxEntity&>(*read[0]);
    EXPECT_EQ(t.text(), QStringLiteral("a\uFFFDb\uFFFD"));
    EXPECT_EQ(t.fontFamily(), QStringLiteral("\uFFFD"));
    // Sized from the decoded text (more bytes than were stored), the stroke
    // after it would be looked for in the wrong place.
    EXPECT_EQ(*read[1], *StrokeEntity::fromStroke(shortPen()));
}

TEST(InkEntityBlob, StrokeFlagsFollowTheFirstPoint) {
    auto pressures = [](const QByteArray& blob) {
        QList<std::optional<double>> out;
        for (const InkPoint& p : decodeStrokeBlob(blob).value(0).points) out << p.pressure();
        return out;
    };
    // Later points with pressure do not make the stroke carry it.
    const InkStroke late = stroke(1, {InkPoint(0, 0), InkPoint(1, 1, 0.5)});
    const QByteArray lateBlob = encodeStrokeBlob({late});
    EXPECT_EQ(lateBlob.size(), 16 + 25 + 2 * 8);
    EXPECT_EQ(pressures(lateBlob), (QList<std::optional<double>>{std::nullopt, std::nullopt}));
    // A first point with pressure makes the later ones store 0.
    const InkStroke early = stroke(1, {InkPoint(0, 0, 0.5), InkPoint(1, 1)});
    EXPECT_EQ(pressures(encodeStrokeBlob({early})), (QList<std::optional<double>>{0.5, 0.0}));
    // Tilt needs both angles on the first point; a later point's time alone adds nothing.
    const InkStroke halfTilt = stroke(1, {InkPoint(0, 0, std::nullopt, 0.3), InkPoint(1, 1, std::nullopt, 0.3, 0.2, 7)});
    EXPECT_EQ(encodeStrokeBlob({halfTilt}).size(), 16 + 25 + 2 * 8);

    // Textured differs in bit 3 of the flags byte and nowhere else.
    InkStroke textured = pencilWithPressureAndTime();
    textured.textured = true;
    const QByteArray plain = encodeStrokeBlob({pencilWithPressureAndTime()});
    const QByteArray grain = encodeStrokeBlob({textured});
    ASSERT_EQ(plain.size(), grain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == 16 + 24) {
            EXPECT_EQ(quint8(grain[i]) ^ quint8(plain[i]), 0x08);
        } else {
            EXPECT_EQ(grain[i], plain[i]) << "byte " << i;
        }
    }
}

TEST(InkEntityBlob, EncodingFailuresReturnNoBlob) {
    struct Case {
        const char* name;
        InkEntityList entities;
        const char* message;
    };
    // A kind that has no entry in the dispatch tables.
    class ReservedKindEntity final : public InkEntity {
    public:
        ReservedKindEntity() : InkEntity(1, 0, 0) {}
        InkEntityKind kind() const override { return InkEntityKind::shapeRect; }
        size_t hash(size_t seed) const override { return seed; }

    protected:
        bool sameFields(const InkEntity&) const override { return true; }
    };
    const Case cases[] = {
        {"family of 256 bytes", {textBox(1, QStringLiteral("t"), QString(256, u'f'))},
         "font_family utf-8 length exceeds 255 bytes (codec limit)"},
        {"CJK family over 255 bytes", {textBox(1, QStringLiteral("t"), QString(86, u'字'))},
         "font_family utf-8 length exceeds 255 bytes (codec limit)"},
        {"UI-only tool after a good stroke",
         {StrokeEntity::fromStroke(line(1)), StrokeEntity::fromStroke(stroke(2, {InkPoint(0, 0)}, InkTool::select))},
         "InkTool.select is a UI-only tool and must not be serialized."},
        {"reserved kind", {std::make_shared<const ReservedKindEntity>()},
         "no size handler registered for InkEntityKind.shapeRect (this is a programming error — a sub-class was added "
         "without updating `_sizers`)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QByteArray blob = encodeEntityBlob(c.entities);
            ADD_FAILURE() << "encoded " << blob.size() << " bytes";
        } catch (const AppError& e) {
            EXPECT_EQ(e.en(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(encodeEntityBlob({textBox(1, QStringLiteral("t"), QString(85, u'字'))}).size(), 16 + 47 + 255 + 1);
    // An empty family is written as none and reads back as none.
    const InkEntityList read = decodeEntityBlob(encodeEntityBlob({textBox(1, QStringLiteral("t"), QString())}));
    EXPECT_FALSE(static_cast<const TextBoxEntity&>(*read[0]).fontFamily());
    EXPECT_THROW(encodeStrokeBlob({stroke(1, {}, InkTool::sticker)}), StateError);
}

TEST(InkEntityBlob, StrokeBlobsKeepTheStrokesInOrderAndDropTheRest) {
    const QList<InkStroke> strokes = decodeStrokeBlob(fixture(QStringLiteral("mixed.bin")));
    ASSERT_EQ(strokes.size(), 2);
    EXPECT_EQ(strokes[0], pencilWithPressureAndTime());
    EXPECT_EQ(strokes[1], shortPen());
    EXPECT_EQ(decodeStrokeBlob(encodeStrokeBlob(strokes)), strokes);
}

TEST(InkEntityBlob, CallersSeeFormatErrorsWithTheirTextForm) {
    try {
        decodeEntityBlob(fixture(QStringLiteral("missing_kind.bin")));
        ADD_FAILURE() << "decoded";
    } catch (const InkBlobFormatException& e) {
        EXPECT_EQ(e.toString(), QStringLiteral("InkBlobFormatException: truncated entity: missing kind tag"));
    }
    EXPECT_EQ(InkEntityCodecException(QStringLiteral("x")).toString(), QStringLiteral("InkEntityCodecException: x"));
    // Entity-level reads raise the codec's own error.
    const QByteArray header = fixture(QStringLiteral("missing_kind.bin"));
    EXPECT_THROW(decodeEntities(header, 1, 16), InkEntityCodecException);
    EXPECT_EQ(decodeEntities(header, 0, 16).end, 16);
}

TEST(InkEntityBlob, GeneratedDrawingsComeBackEqual) {
    RandomDrawings drawings(20260102);
    for (int round = 0; round < 300; ++round) {
        const InkEntityList drawing = drawings.next();
        const QByteArray blob = encodeEntityBlob(drawing);
        const InkEntityList back = decodeEntityBlob(blob);
        ASSERT_TRUE(inkEntitiesEqual(back, drawing)) << "round " << round;
        EXPECT_EQ(qHashEntities(back), qHashEntities(drawing));
        EXPECT_EQ(encodeEntityBlob(back), blob);
    }
}

TEST(InkEntityBlob, TheOutsideReaderReadsGeneratedDrawingsAsWeDo) {
    RandomDrawings drawings(7);
    QTemporaryDir dir;
    QStringList paths;
    QHash<QString, InkEntityList> written;
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("d%1.bin").arg(i);
        const InkEntityList drawing = drawings.next(20);
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeEntityBlob(drawing));
        paths << f.fileName();
        written.insert(name, drawing);
    }
    const QHash<QString, Json> python = pythonReads(paths);
    ASSERT_EQ(python.size(), written.size());
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const Json theirs = python.value(it.key()).value("entities", Json());
        EXPECT_TRUE(theirs == describe(it.value())) << it.key().toStdString() << ": " << jsonText(theirs);
    }
}

}  // namespace ink_entity_codec_test
