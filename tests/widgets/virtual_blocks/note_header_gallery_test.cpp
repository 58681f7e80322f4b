// Every header style, the narrow sheet's rows, the open footer and the
// preview cards rendered in both languages. Set TESSIK_SAVE_GRABS to keep the
// images and look at them; the checks here are on what a reader must see.
#include "note_header_scene.h"

#include "utils/bilingual.h"
#include "widgets/virtual_blocks/header_style_preview_builder.h"

#include <QtCore/QBuffer>

namespace note_header_gallery_test {

using namespace note_header_scene;

class NoteHeaderGalleryTest : public HeaderScene, public ::testing::WithParamInterface<bool> {};

// Counts pixels clearly darker than the white paper inside a rectangle.
int inkPixels(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y) {
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            if (qGray(img.pixel(x, y)) < 200) ++n;
        }
    }
    return n;
}

TEST_P(NoteHeaderGalleryTest, EveryStyleDrawsItsTitleAndRows) {
    const bool chinese = GetParam();
    setInterfaceChinese(chinese);
    const QString lang = chinese ? QStringLiteral("zh") : QStringLiteral("en");
    for (int i = 0; i <= static_cast<int>(HeaderStyle::creative); ++i) {
        const auto style = static_cast<HeaderStyle>(i);
        blocks::NoteHeaderFields f;
        f.noteId = QStringLiteral("n1");
        f.title = chinese ? QStringLiteral("季度计划") : QStringLiteral("Quarterly plan");
        f.tags = {QStringLiteral("work"), QStringLiteral("planning"), QStringLiteral("q3"), QStringLiteral("team")};
        f.createdMs = 1'709'600'000'000;
        f.pinned = true;
        f.backlinkCount = 3;
        f.headerStyle = style;
        if (style == HeaderStyle::magazine || style == HeaderStyle::newspaper) f.coverImageId = QStringLiteral("c1");
        QImage png(480, 240, QImage::Format_RGB32);
        png.fill(QColor(0x4a, 0x78, 0xb0));
        QByteArray bytes;
        QBuffer buf(&bytes);
        png.save(&buf, "PNG");
        coverBytes = bytes;
        show(f, [](auto& b) {
            b.headerMetaPinned = true;
            b.topMargin = 24;
        });
        settle(300);
        SCOPED_TRACE(HeaderStyleExtension::id(style).toStdString());
        QQuickItem* title = part("titleField");
        ASSERT_TRUE(title);
        const QImage img = grab();
        keep(img, QStringLiteral("header_%1_%2").arg(HeaderStyleExtension::id(style), lang));
        const QRectF tr = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
        EXPECT_GT(inkPixels(img, tr.toRect()), 50);
        if (f.coverImageId) {
            EXPECT_EQ(controller->coverStatus(), 2);
            QQuickItem* pic = part("coverPicture");
            ASSERT_TRUE(pic && pic->isVisible());
            const QPointF mid = pic->mapToScene(QPointF(pic->width() / 2, pic->height() / 2));
            EXPECT_EQ(QColor(img.pixel(mid.toPoint())), QColor(0x4a, 0x78, 0xb0));
            EXPECT_EQ(pic->height(), style == HeaderStyle::newspaper ? 160 : 200);
        }
        delete controller.data();
    }
    setInterfaceChinese(false);
}

TEST_P(NoteHeaderGalleryTest, NarrowSheetRowsAndPreviewCards) {
    const bool chinese = GetParam();
    setInterfaceChinese(chinese);
    blocks::NoteHeaderFields f;
    f.title = QStringLiteral("Plan");
    f.pinned = f.hidden = f.hasNp = true;
    f.createdMs = 1'709'600'000'000;
    f.backlinkCount = 2;
    show(f, [](auto& b) {
        b.windowWidth = 420;
        b.headerMetaPinned = true;
    });
    QStringList ids;
    for (const auto& a : controller->actions()) ids << a.toMap()["id"].toString();
    EXPECT_EQ(ids, (QStringList{"backlinkBadge", "more"}));
    const QVariantList rows = controller->sheetRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toMap()["text"].toString(), chinese ? QStringLiteral("解锁笔记") : QStringLiteral("Unlock Note"));
    EXPECT_EQ(rows[3].toMap()["text"].toString(), chinese ? QStringLiteral("已隐藏") : QStringLiteral("Hidden"));

    QQuickItem* host = find(QStringLiteral("host"));
    QList<QQuickItem*> cards;
    for (auto style : HeaderPresetRegistry::availableStyles()) {
        QQuickItem* card = HeaderStylePreviewBuilder::build(&engine_, Qt::black, Qt::white, style, 90, 140);
        ASSERT_TRUE(card);
        card->setParentItem(host);
        card->setPosition(QPointF(10 + 150 * (cards.size() % 3), 300 + 100 * (cards.size() / 3)));
        cards << card;
    }
    settle();
    const QImage img = grab();
    keep(img, QStringLiteral("narrow_and_cards_%1").arg(chinese ? "zh" : "en"));
    for (auto* card : cards) {
        const QRectF r = card->mapRectToScene(QRectF(8, 8, card->width() - 16, card->height() - 16));
        EXPECT_GT(inkPixels(img, r.toRect()), 100);
        delete card;
    }
    setInterfaceChinese(false);
}

INSTANTIATE_TEST_SUITE_P(Languages, NoteHeaderGalleryTest, ::testing::Values(false, true));

}  // namespace note_header_gallery_test
