#include "widgets/decorations/decoration_export_pictures.h"

#include "export/renderers/docx_decoration_helpers.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace decoration_export_pictures_test {

Decoration make(DecorationKind kind, const QString& id, double scale, double rotation = 0, double opacity = 1) {
    Decoration d;
    d.id = id;
    d.kind = kind;
    d.resourceId = kind == DecorationKind::stamp ? QStringLiteral("approved") : QStringLiteral("star");
    d.anchor.rel = AnchorRelation::free;
    d.transform.scale = scale;
    d.transform.rotation = rotation;
    d.transform.opacity = opacity;
    if (kind == DecorationKind::stickyNote) d.extras = Json{{"text", "Buy milk"}};
    return d;
}

// The most opaque pixel's alpha and how many pixels show at all.
std::pair<int, int> coverage(const QImage& image) {
    int most = 0;
    int shown = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            most = std::max(most, a);
            shown += a > 0;
        }
    }
    return {most, shown};
}

TEST(DecorationExportPictures, EachKindIsDrawnAtTwiceItsDisplaySizeUnrotated) {
    struct Case {
        DecorationKind kind;
        double scale;
        double fontScale;
        QSizeF display;
    };
    for (const Case& c : {Case{DecorationKind::sticker, 2, 1, {72, 72}}, Case{DecorationKind::stickyNote, 1, 1.5, {180, 180}},
                          Case{DecorationKind::stamp, 1, 1, {36, 36}}}) {
        const auto picture = decoration_export_pictures::draw(make(c.kind, QStringLiteral("d"), c.scale), QStringLiteral("#FFFFFF"), c.fontScale);
        ASSERT_TRUE(picture) << int(c.kind);
        EXPECT_EQ(QSizeF(picture->displayWidth, picture->displayHeight), c.display);
        const QImage image = QImage::fromData(picture->png);
        EXPECT_EQ(image.size(), (c.display * 2).toSize());
        EXPECT_GT(coverage(image).second, image.width() * image.height() / 20) << "the decoration shows in its picture";
        if (const QString keep = qEnvironmentVariable("TESSIK_SAVE_GRABS"); !keep.isEmpty()) {
            image.save(keep + QStringLiteral("/decoration_%1.png").arg(int(c.kind)));
        }
    }
    // The rotation is the writers' to apply: the picture is the unrotated one.
    const auto flat = decoration_export_pictures::draw(make(DecorationKind::sticker, QStringLiteral("a"), 1), QStringLiteral("#FFFFFF"), 1);
    const auto turned = decoration_export_pictures::draw(make(DecorationKind::sticker, QStringLiteral("a"), 1, 0.7), QStringLiteral("#FFFFFF"), 1);
    ASSERT_TRUE(flat && turned);
    EXPECT_EQ(QImage::fromData(flat->png), QImage::fromData(turned->png));
    EXPECT_DOUBLE_EQ(turned->rotation, 0.7);
    // The opacity is baked in.
    const auto faint = decoration_export_pictures::draw(make(DecorationKind::stickyNote, QStringLiteral("f"), 1, 0, 0.5), QStringLiteral("#FFFFFF"), 1);
    ASSERT_TRUE(faint);
    EXPECT_LE(coverage(QImage::fromData(faint->png)).first, 130);
    EXPECT_DOUBLE_EQ(faint->opacity, 0.5);
}

TEST(DecorationExportPictures, TheInstalledRasterizerServesTheWriters) {
    decoration_export_pictures::install();
    Json sticker = make(DecorationKind::sticker, QStringLiteral("s1"), 2).toJson();
    sticker["_export_doc_pos"] = Json{{"x", 100}, {"y", 200}};
    const QList<export_decorations::DocxDecoration> placed =
        coro::waitFor(export_decorations::prepareDocxDecorations({sticker}, 60, 40, 1));
    export_decorations::setDefaultDecorationRasterizer({});
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed[0].left, 142);
    EXPECT_EQ(placed[0].top, 222);
    EXPECT_EQ(QImage::fromData(placed[0].png).size(), QSize(144, 144));
}

}  // namespace decoration_export_pictures_test
