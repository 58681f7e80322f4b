#include "models/decoration.h"

#include "support/json_text.h"
#include "support/qt_printers.h"
#include "utils/errors.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

namespace {

Decoration decorationFrom(std::string_view text) { return Decoration::fromJson(parseJson(text)); }

Decoration at(const QString& id, int z) {
    Decoration d;
    d.id = id;
    d.resourceId = QStringLiteral("sticker-star");
    d.transform.zIndex = z;
    return d;
}

}  // namespace

TEST(DecorationModel, RoundTripsEveryKindAndExtrasKeyInKeyOrder) {
    const char* kinds[] = {"sticker", "tape", "stamp", "sticky_note"};
    const char* extras = R"({"text":"已阅 ok","bg_color":"#FFEB3B","text_color":"#80212121","tint_color":"#2A9D8F",)"
                         R"("render":"polaroid","tape_color":"#FFE082","tape_pattern":"stripe","stamp_shape":"shield",)"
                         R"("stamp_font":"serif","stamp_text_pos":"arc","stamp_ink":"intaglio","stamp_border":true,)"
                         R"("photo_filter":"sepia","polaroid_filter":"sepia",)"
                         R"("sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","pack_id":"builtin.stamps",)"
                         R"("nested":{"a":[1,2]}})";
    for (const char* kind : kinds) {
        const std::string text = std::string(R"({"id":"d-1","kind":")") + kind +
                                 R"(","resource_id":"stamp-done","anchor":{"block_id":"b1","rel":"overlay","dx":1.5,"dy":-2.0},)"
                                 R"("transform":{"scale":2.0,"rotation":0.25,"z_index":3,"opacity":0.5},"locked":true,"extras":)" +
                                 extras + "}";
        const Decoration d = decorationFrom(text);
        // Written back byte for byte: keys in the format's order, numbers as held.
        EXPECT_EQ(jsonText(d.toJson()), jsonText(parseJson(text))) << kind;
        EXPECT_EQ(Decoration::fromJson(d.toJson()), d) << kind;
    }
}

TEST(DecorationModel, FloatingStickyNoteWithoutExtras) {
    Decoration d;
    d.id = QStringLiteral("n");
    d.kind = DecorationKind::stickyNote;
    d.resourceId = QStringLiteral("sticky-note-yellow");
    d.anchor.dx = 10;
    EXPECT_EQ(jsonText(d.toJson()),
              R"({"id":"n","kind":"sticky_note","resource_id":"sticky-note-yellow","anchor":{"block_id":null,"rel":"free","dx":10.0,"dy":0.0},)"
              R"("transform":{"scale":1.0,"rotation":0.0,"z_index":0,"opacity":1.0},"locked":false})");
    EXPECT_EQ(Decoration::fromJson(d.toJson()), d);
    d.extras = Json::object();
    EXPECT_NE(jsonText(d.toJson()).find(R"("locked":false,"extras":{})"), std::string::npos);
}

TEST(DecorationModel, ReadsLenientNumbersAndClamps) {
    const struct {
        const char* transform;
        double scale;
        int z;
        double opacity;
    } cases[] = {
        {R"({"scale":25})", 20.0, 0, 1.0},
        {R"({"scale":0.05})", 0.1, 0, 1.0},
        {R"({"opacity":0})", 1.0, 0, 0.15},
        {R"({"opacity":1.5})", 1.0, 0, 1.0},
        {R"({"z_index":2.9})", 1.0, 2, 1.0},
        {R"({"z_index":-2.9})", 1.0, -2, 1.0},
        {R"({"z_index":1e300})", 1.0, 2147483647, 1.0},
        {R"({"scale":null,"rotation":null,"z_index":null,"opacity":null})", 1.0, 0, 1.0},
        {R"({})", 1.0, 0, 1.0},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"id":"a","kind":"sticker","resource_id":"r","anchor":{"rel":"after","dx":5},"transform":)") +
                                 c.transform + "}";
        const Decoration d = decorationFrom(text);
        EXPECT_DOUBLE_EQ(d.transform.scale, c.scale) << c.transform;
        EXPECT_EQ(d.transform.zIndex, c.z) << c.transform;
        EXPECT_DOUBLE_EQ(d.transform.opacity, c.opacity) << c.transform;
        EXPECT_DOUBLE_EQ(d.anchor.dx, 5.0);
        EXPECT_DOUBLE_EQ(d.anchor.dy, 0.0);
        EXPECT_FALSE(d.anchor.blockId);
        EXPECT_FALSE(d.locked);
        EXPECT_FALSE(d.extras);
    }
    // Made in code, the same clamps hold.
    EXPECT_DOUBLE_EQ(DecorationTransform::make(0.01, 0, 0, 2).scale, 0.1);
    EXPECT_DOUBLE_EQ(DecorationTransform::make(1, 0, 0, 0.2).copyWith({.opacity = 0.0}).opacity, 0.15);
    EXPECT_DOUBLE_EQ(DecorationTransform().copyWith({.scale = 99.0}).scale, 20.0);
}

TEST(DecorationModel, StrictReadsFailWholly) {
    const std::string good = R"("resource_id":"r","anchor":{"rel":"free"},"transform":{})";
    const struct {
        std::string text;
        const char* message;  // for the unknown names, else empty
    } cases[] = {
        {R"({"id":"a","kind":"washi",)" + good + "}", "unknown DecorationKind: washi"},
        {R"({"id":"a","kind":"sticker","resource_id":"r","anchor":{"rel":"inside"},"transform":{}})", "unknown AnchorRelation: inside"},
        {R"({"id":"a","kind":"sticker","resource_id":"r","anchor":{"rel":"free"}})", ""},
        {R"({"id":"a","kind":"sticker","resource_id":"r","transform":{}})", ""},
        {R"({"id":1,"kind":"sticker",)" + good + "}", ""},
        {R"({"kind":"sticker",)" + good + "}", ""},
        {R"({"id":"a","kind":"sticker","resource_id":7,"anchor":{"rel":"free"},"transform":{}})", ""},
        {R"({"id":"a","kind":"sticker",)" + good + R"(,"locked":"yes"})", ""},
        {R"({"id":"a","kind":"sticker",)" + good + R"(,"locked":1})", ""},
        {R"({"id":"a","kind":"sticker",)" + good + R"(,"extras":[1]})", ""},
        {R"({"id":"a","kind":"sticker",)" + good + R"(,"extras":"x"})", ""},
        {R"({"id":"a","kind":"sticker","resource_id":"r","anchor":{"rel":"free","dx":"5"},"transform":{}})", ""},
        {R"({"id":"a","kind":"sticker","resource_id":"r","anchor":{"rel":"free"},"transform":{"scale":"2"}})", ""},
        {R"({"id":"a","kind":"sticker","resource_id":"r","anchor":{"rel":"free"},"transform":{"z_index":true}})", ""},
    };
    for (const auto& c : cases) {
        const Json j = parseJson(c.text);
        try {
            Decoration::fromJson(j);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const AppError& e) {
            if (*c.message) EXPECT_EQ(e.what(), std::string(c.message)) << c.text;
        }
    }
    // Null "locked" and "extras" read as absent.
    const Decoration d = decorationFrom(R"({"id":"a","kind":"tape",)" + good + R"(,"locked":null,"extras":null})");
    EXPECT_FALSE(d.locked);
    EXPECT_FALSE(d.extras);
}

TEST(DecorationModel, ListReaderSkipsWhatDoesNotRead) {
    const QList<Decoration> list = readDecorationList(parseJson(
        R"([1, "x", null, {"id":"bad","kind":"washi","resource_id":"r","anchor":{"rel":"free"},"transform":{}},)"
        R"({"id":"ok","kind":"stamp","resource_id":"r","anchor":{"rel":"free"},"transform":{}}])"));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].id, "ok");
    EXPECT_TRUE(readDecorationList(parseJson(R"({"id":"x"})")).isEmpty());
}

TEST(DecorationModel, EqualityAndHashIgnoreExtrasOrder) {
    Decoration a = at("a", 0);
    Decoration b = a;
    a.extras = parseJson(R"({"text":"hi","tint_color":"#FF0000","n":1})");
    b.extras = parseJson(R"({"n":1.0,"tint_color":"#FF0000","text":"hi"})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(QSet<Decoration>({a, b}).size(), 1);

    Decoration c = b;
    c.extras = parseJson(R"({"n":1,"tint_color":"#FF0001","text":"hi"})");
    EXPECT_NE(a, c);
    Decoration none = a.copyWith({.clearExtras = true});
    Decoration empty = a.copyWith({.extras = Json::object()});
    EXPECT_NE(none, empty);  // absent and empty differ
    EXPECT_NE(qHash(none), qHash(empty));
    // A block id of none and of "" differ.
    Decoration anchoredEmpty = none;
    anchoredEmpty.anchor.blockId = QString();
    EXPECT_NE(anchoredEmpty, none);
}

TEST(DecorationModel, CopyWithKeepsIdentityFields) {
    Decoration d = at("a", 1);
    d.kind = DecorationKind::stamp;
    d.locked = true;
    d.extras = parseJson(R"({"text":"x"})");
    d.anchor = DecorationAnchor{QStringLiteral("b1"), AnchorRelation::before, 3, 4};

    const Decoration both = d.copyWith({.extras = parseJson(R"({"text":"y"})"), .clearExtras = true});
    EXPECT_FALSE(both.extras);
    const Decoration moved = d.copyWith({.id = QStringLiteral("b"), .transform = DecorationTransform::make(50)});
    EXPECT_EQ(moved.id, "b");
    EXPECT_EQ(moved.kind, DecorationKind::stamp);
    EXPECT_TRUE(moved.locked);
    EXPECT_EQ(moved.extras, d.extras);
    EXPECT_DOUBLE_EQ(moved.transform.scale, 20.0);

    const Decoration floating = d.copyWithAnchorMode(40, 60);
    EXPECT_EQ(floating.anchor, (DecorationAnchor{std::nullopt, AnchorRelation::free, 40, 60}));
    const DecorationAnchor kept = d.anchor.copyWith({.rel = AnchorRelation::after, .dx = 9.0});
    EXPECT_EQ(kept, (DecorationAnchor{QStringLiteral("b1"), AnchorRelation::after, 9, 4}));
    EXPECT_FALSE(d.anchor.copyWith({.clearBlockId = true}).blockId);
}

TEST(DecorationModel, ToStringNamesFields) {
    Decoration d = at("a", 2);
    d.kind = DecorationKind::stickyNote;
    const QString s = d.toString();
    EXPECT_TRUE(s.startsWith("Decoration(id: a, kind: DecorationKind.stickyNote, resource: sticker-star, anchor: DecorationAnchor("))
        << s.toStdString();
    EXPECT_TRUE(s.contains("zIndex: 2")) << s.toStdString();
    EXPECT_TRUE(s.contains("rel: AnchorRelation.free")) << s.toStdString();
}

TEST(DecorationModel, PhotoFilterReadsNewKeyFirstAndWritesBoth) {
    Decoration d = at("a", 0);
    EXPECT_FALSE(d.photoFilter());
    d.extras = parseJson(R"({"polaroid_filter":"mono"})");
    EXPECT_EQ(d.photoFilter(), QString("mono"));
    d.extras = parseJson(R"({"polaroid_filter":"mono","photo_filter":"warm"})");
    EXPECT_EQ(d.photoFilter(), QString("warm"));
    d.extras = withPhotoFilter(*d.extras, QStringLiteral("cool"));
    EXPECT_EQ(jsonText(*d.extras), R"({"polaroid_filter":"cool","photo_filter":"cool"})");
}

TEST(DecorationModel, UserStickerIdsMustBeCanonical) {
    const struct {
        const char* id;
        bool ok;
    } cases[] = {
        {"user-123e4567-e89b-12d3-a456-426614174000", true},
        {"user-123E4567-E89B-12D3-A456-426614174000", false},
        {"user-../../etc/passwd", false},
        {"user-123e4567-e89b-12d3-a456-426614174000/x", false},
        {"user-123e4567-e89b-12d3-a456-426614174000\n", false},
        {"user-{123e4567-e89b-12d3-a456-426614174000}", false},
        {"user-", false},
        {"user-123e4567e89b12d3a456426614174000", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWellFormedUserStickerId(QString::fromUtf8(c.id)), c.ok) << c.id;
}

TEST(DecorationModel, LayerOrder) {
    using Op = DecorationZOrderOp;
    const Decoration lone = at("a", 0);
    for (Op op : {Op::forward, Op::backward, Op::toFront, Op::toBack}) {
        EXPECT_EQ(resolveLayerZIndex({lone}, op, lone), std::nullopt);
    }
    const QList<Decoration> twins = {at("a", 0), at("b", 0)};
    EXPECT_EQ(resolveLayerZIndex(twins, Op::forward, twins[0]), 1);
    EXPECT_EQ(resolveLayerZIndex(twins, Op::forward, twins[1]), 1);
    EXPECT_EQ(resolveLayerZIndex(twins, Op::backward, twins[0]), -1);
    EXPECT_EQ(resolveLayerZIndex(twins, Op::toFront, twins[0]), 1);
    EXPECT_EQ(resolveLayerZIndex(twins, Op::toBack, twins[1]), -1);

    const QList<Decoration> three = {at("a", 0), at("b", 1), at("c", 2)};
    const struct {
        int who;
        Op op;
        std::optional<int> z;
    } cases[] = {
        {0, Op::forward, 2}, {2, Op::forward, std::nullopt}, {2, Op::backward, 0}, {0, Op::backward, std::nullopt},
        {2, Op::toFront, std::nullopt}, {0, Op::toFront, 3}, {0, Op::toBack, std::nullopt}, {1, Op::toBack, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveLayerZIndex(three, c.op, three[c.who]), c.z) << c.who << " " << toString(c.op).toStdString();
    }
    // No overflow at the ends of the range.
    const QList<Decoration> far = {at("a", 0), at("b", 2147483647)};
    EXPECT_EQ(resolveLayerZIndex(far, Op::toFront, far[0]), std::nullopt);
}
