#include "export/layout/math_image_renderer.h"

#include "utils/coro.h"

#include <QtCore/QDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace tessik::detail_math_image_renderer_test {

// A formula of one filled square, 1 em wide, as the typesetter would give it.
struct FakeTypesetter {
    QStringList asked;
    MathImageRenderer::Typeset typeset() {
        return [this](QString tex, MathMode) -> QCoro::Task<TypesetFormula> {
            asked.append(tex);
            TypesetFormula f;
            if (tex.contains(u'{') && !tex.contains(u'}')) {
                f.status = TypesetFormula::Status::TexError;
                f.errorId = QStringLiteral("MissingCloseBrace");
                f.errorMessage = QStringLiteral("Missing close brace");
                co_return f;
            }
            f.status = TypesetFormula::Status::Ok;
            f.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\"><rect width=\"1000\" height=\"" +
                    QByteArray::number(300 + 100 * tex.size()) + "\" fill=\"currentColor\"/></svg>";
            f.width = 1;
            f.ascent = 0.8;
            f.descent = 0.2;
            co_return f;
        };
    }
};

int countColour(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) ++n;
    return n;
}

}  // namespace tessik::detail_math_image_renderer_test

TEST(MathImageRendererTest, PicturesAreKeptByKeyAndPaintedAtRatioTwo) {
    namespace d = tessik::detail_math_image_renderer_test;
    d::FakeTypesetter fake;
    MathImageRenderer renderer(fake.typeset());
    auto render = [&](QString tex, QColor background) {
        return coro::waitFor(renderer.renderLatex(tex, background, Qt::black, 16));
    };
    const auto first = render(QStringLiteral("x"), Qt::white);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->width, 16 + 8);
    EXPECT_DOUBLE_EQ(first->height, 16 + 8);
    const QImage png = QImage::fromData(first->png);
    EXPECT_EQ(png.size(), QSize(48, 48));
    EXPECT_EQ(png.pixelColor(2, 2).rgb(), QColor(Qt::white).rgb());    // the margin shows the background
    EXPECT_EQ(png.pixelColor(24, 12).rgb(), QColor(Qt::black).rgb());  // the formula in the text colour

    EXPECT_EQ(render(QStringLiteral("x"), Qt::white), first);
    EXPECT_EQ(renderer.paintings(), 1);
    EXPECT_TRUE(render(QStringLiteral("x"), Qt::yellow));  // another background is painted again
    EXPECT_EQ(renderer.paintings(), 2);
    const auto spaced = render(QStringLiteral("  x "), Qt::white);  // another key, the same picture
    EXPECT_EQ(renderer.paintings(), 3);
    EXPECT_EQ(spaced, first);
    EXPECT_EQ(fake.asked.last(), QStringLiteral("x"));
}

TEST(MathImageRendererTest, ATexErrorIsPicturedInRed) {
    namespace d = tessik::detail_math_image_renderer_test;
    d::FakeTypesetter fake;
    MathImageRenderer renderer(fake.typeset());
    const auto error = coro::waitFor(renderer.renderLatex(QStringLiteral("\\frac{a"), Qt::white, Qt::black, 20));
    ASSERT_TRUE(error);
    const QImage png = QImage::fromData(error->png);
    int red = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QColor c = png.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 120 && c.blue() < 120) ++red;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(error->width, 100);  // "LaTeX Error: " and the message
}

TEST(MathImageRendererTest, TheCacheStaysWithinItsBytesDroppingTheLeastRecentlyUsed) {
    namespace d = tessik::detail_math_image_renderer_test;
    d::FakeTypesetter fake;
    MathImageRenderer probe(fake.typeset());
    const auto one = coro::waitFor(probe.renderLatex(QStringLiteral("a"), Qt::white, Qt::black, 16));
    ASSERT_TRUE(one);
    // Room for two pictures of about this size.
    const qint64 entry = probe.cachedBytes();
    MathImageRenderer renderer(fake.typeset(), 2 * entry + entry / 2);
    auto render = [&](const char* tex) { return coro::waitFor(renderer.renderLatex(QString::fromLatin1(tex), Qt::white, Qt::black, 16)); };
    const auto a = render("a");
    const auto b = render("b");
    render("a");  // a is now the most recent
    render("c");  // b goes
    EXPECT_EQ(renderer.cachedEntries(), 2);
    EXPECT_LE(renderer.cachedBytes(), 2 * entry + entry / 2);
    const int before = renderer.paintings();
    EXPECT_EQ(render("a"), a);
    EXPECT_EQ(renderer.paintings(), before);  // still kept
    EXPECT_EQ(render("b"), b);                // painted again, the same picture
    EXPECT_EQ(renderer.paintings(), before + 1);
    // Colours and sizes beyond the budget never grow it.
    for (int size = 10; size < 60; ++size) coro::waitFor(renderer.renderLatex(QStringLiteral("z"), Qt::white, Qt::black, size));
    EXPECT_LE(renderer.cachedBytes(), 2 * entry + entry / 2);
}

TEST(MathImageRendererTest, ATallMatrixFromTheTypesetter) {
    MathImageRenderer renderer;
    const auto tall = coro::waitFor(renderer.renderLatex(QStringLiteral("\\begin{pmatrix} a \\\\ b \\\\ c \\\\ d \\\\ e \\end{pmatrix}"),
                                                        Qt::white, QColor(0x33, 0x33, 0x33), 16));
    ASSERT_TRUE(tall);
    const QImage png = QImage::fromData(tall->png);
    EXPECT_EQ(png.width(), int(std::ceil(tall->width * 2)));
    EXPECT_GT(tall->height, 4 * 16);  // five rows
    if (!qEnvironmentVariableIsEmpty("TESSIK_SAVE_GRABS")) png.save(QDir(qEnvironmentVariable("TESSIK_SAVE_GRABS")).filePath(QStringLiteral("pmatrix.png")));
    // The brackets run the whole height: ink in the left quarter at the
    // middle row as at the top and bottom quarters.
    auto inkInLeftColumnAt = [&](int y) {
        for (int x = 0; x < png.width() / 4; ++x)
            if (png.pixelColor(x, y).lightness() < 200) return true;
        return false;
    };
    EXPECT_TRUE(inkInLeftColumnAt(png.height() / 4));
    EXPECT_TRUE(inkInLeftColumnAt(png.height() / 2));
    EXPECT_TRUE(inkInLeftColumnAt(3 * png.height() / 4));
}
