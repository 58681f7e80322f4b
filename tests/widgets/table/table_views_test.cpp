// The fill handle and the cell image view, offscreen.
#include "core/table/table_test_host.h"
#include "../quick_fixture.h"
#include "support/coro.h"
#include "widgets/table/fill_handle_widget.h"
#include "widgets/table/table_cell_image_widget.h"

#include <QtCore/QBuffer>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace table_views_test {

QImage render(QQuickPaintedItem& item, int w, int h) {
    item.setSize(QSizeF(w, h));
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    item.paint(&p);
    return img;
}

int opaquePixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 40;
    return n;
}

TEST(FillHandleLookTest, GrowsAndLightensWhenHovered) {
    const QColor blue(0x1e, 0x88, 0xe5);
    const FillHandleLook rest = fillHandleLook(blue, 0);
    EXPECT_EQ(rest.squareSize, 10);
    EXPECT_EQ(rest.borderWidth, 1);
    EXPECT_EQ(rest.fill.rgb(), blue.rgb());
    EXPECT_NEAR(rest.border.alphaF(), 0.7, 0.01);
    const FillHandleLook hover = fillHandleLook(blue, 1);
    EXPECT_EQ(hover.squareSize, 12);
    EXPECT_EQ(hover.borderWidth, 1.5);
    EXPECT_NEAR(hover.fill.lightnessF(), blue.lightnessF() + 0.2, 0.01);
    EXPECT_NEAR(hover.fill.hslHueF(), blue.hslHueF(), 0.01);
    EXPECT_NEAR(fillHandleLook(QColor(0xf0, 0xf0, 0xf0), 1).fill.lightnessF(), 1.0, 0.001);
}

class TableViews : public QuickFixture {};

TEST_F(TableViews, FillHandleReportsThePointerAndDrawsItsSquare) {
    QQuickWindow window;
    window.resize(100, 100);
    FillHandleWidget handle(window.contentItem());
    handle.setSize(QSizeF(FillHandleWidget::kSize, FillHandleWidget::kSize));
    handle.setPosition(QPointF(40, 40));
    window.show();
    settle();
    QSignalSpy down(&handle, &FillHandleWidget::down);
    QSignalSpy moved(&handle, &FillHandleWidget::moved);
    QSignalSpy up(&handle, &FillHandleWidget::up);
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(48, 48));
    QTest::mouseMove(&window, QPoint(60, 90));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(60, 90));
    EXPECT_EQ(down.count(), 1);
    EXPECT_GE(moved.count(), 1);
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(down.first().at(0).toInt(), 0);
    EXPECT_GT(down.first().at(2).toLongLong(), 0) << "the press's own time goes with it";

    handle.setColor(QColor(0xff, 0, 0));
    const QImage img = render(handle, 16, 16);
    EXPECT_EQ(qRed(img.pixel(8, 8)), 255);
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0);  // the 16 px box is transparent around the square
    handle.setHovered(false);
    QSignalSpy hovered(&handle, &FillHandleWidget::hoveredChanged);
    handle.setHovered(true);
    handle.setHovered(true);
    EXPECT_EQ(hovered.count(), 1);
}

QByteArray pngBytes(QColor colour, QSize size) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

TEST_F(TableViews, CellImageLoadsShowsAndBreaks) {
    table_test::TestTableHost host(table_test::tableOf({{"a"}}));
    host.resources.insert(QStringLiteral("att://wide"), pngBytes(Qt::green, QSize(40, 10)));
    host.resources.insert(QStringLiteral("att://junk"), QByteArrayLiteral("not an image"));
    TableCellImageWidget view;
    view.setHost(&host);
    view.setResourceId(QStringLiteral("att://wide"));
    settle(20);
    ASSERT_EQ(view.loadState(), TableCellImageWidget::Loaded);
    // Scaled to fit without cropping, centred: a 40x10 image in 80x80 is 80x20.
    const QImage shown = render(view, 80, 80);
    EXPECT_EQ(qGreen(shown.pixel(40, 40)), 255);
    EXPECT_EQ(qAlpha(shown.pixel(40, 20)), 0);
    EXPECT_EQ(qGreen(shown.pixel(2, 35)), 255);

    for (const char* id : {"att://junk", "att://missing"}) {
        view.setResourceId(QString::fromLatin1(id));
        settle(20);
        EXPECT_EQ(view.loadState(), TableCellImageWidget::Broken) << id;
        const QImage broken = render(view, 80, 80);
        EXPECT_GT(opaquePixels(broken), 20);
        EXPECT_EQ(qAlpha(broken.pixel(2, 2)), 0);
        EXPECT_EQ(view.resourceId(), QString::fromLatin1(id));
    }
    // The same id does not load again; a new host alone does not either.
    QSignalSpy states(&view, &TableCellImageWidget::loadStateChanged);
    view.setResourceId(QStringLiteral("att://missing"));
    table_test::TestTableHost other(table_test::tableOf({{"b"}}));
    view.setHost(&other);
    settle(20);
    EXPECT_EQ(states.count(), 0);
}

}  // namespace table_views_test
