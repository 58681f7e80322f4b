// Typeset formulas drawn to images offscreen and checked for ink where it
// must be: stretched brackets whole, the baseline where the box says, colours,
// text in other fonts measured, the error display.
#include "core/math/formula_drawing.h"
#include "core/math/math_typesetter.h"

#include "support/math_formulas.h"

#include <gtest/gtest.h>

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <functional>

namespace tessik::test_formula_rendering {

constexpr qreal kEm = 40;

TypesetFormula typeset(const QString& tex, MathMode mode = MathMode::Display) {
    return MathTypesetter::instance().typesetAndWait(tex, mode);
}

void keep(const QImage& img, const QString& name) {
    const QByteArray dir = qgetenv("TESSIK_SAVE_GRABS");
    if (!dir.isEmpty()) img.save(QString::fromLocal8Bit(dir) + QStringLiteral("/math_") + name + QStringLiteral(".png"));
}

QImage render(const QString& tex, const QColor& color = Qt::black, MathMode mode = MathMode::Display) {
    const TypesetFormula f = typeset(tex, mode);
    EXPECT_TRUE(f.hasDrawing()) << tex.toStdString() << ": " << f.message().toStdString();
    return FormulaDrawing(f, color).toImage(kEm).convertToFormat(QImage::Format_ARGB32);
}

bool inked(const QImage& img, int x, int y) {
    return qAlpha(img.pixel(x, y)) > 100;
}

// Rows (of the middle 80 % of the image's height) with no ink between x0 and x1.
int rowsWithoutInk(const QImage& img, int x0, int x1) {
    int empty = 0;
    for (int y = img.height() / 10; y < img.height() * 9 / 10; ++y) {
        bool any = false;
        for (int x = x0; x <= x1 && !any; ++x) any = inked(img, x, y);
        if (!any) ++empty;
    }
    return empty;
}

QRect inkBounds(const QImage& img, const std::function<bool(QRgb)>& pick = [](QRgb p) { return qAlpha(p) > 100; }) {
    QRect r;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (pick(img.pixel(x, y))) r |= QRect(x, y, 1, 1);
        }
    }
    return r;
}

TEST(FormulaRendering, EveryFormulaOfTheTableDrawsInk) {
    for (const auto& f : math_fixtures::formulaTable()) {
        SCOPED_TRACE(f.name);
        const QImage img = render(f.tex, Qt::black, f.display ? MathMode::Display : MathMode::Inline);
        keep(img, QString::fromLatin1(f.name));
        const QRect ink = inkBounds(img);
        ASSERT_FALSE(ink.isEmpty());
        // The box holds the drawing: ink reaches near all four sides (rows of
        // an alignment keep some space above and below).
        EXPECT_LT(ink.left(), kEm * 0.4);
        EXPECT_GT(ink.right(), img.width() - kEm * 0.4);
        EXPECT_LT(ink.top(), kEm * 0.5);
        EXPECT_GT(ink.bottom(), img.height() - kEm * 0.5);
    }
}

TEST(FormulaRendering, StretchedDelimitersKeepTheirMiddles) {
    struct Case {
        const char* name;
        const char* tex;
        qreal leftEm;  // width of the left delimiter's column to look in
    };
    const QList<Case> cases = {
        {"bracket", R"(\begin{bmatrix}a\\b\\c\\d\\e\\f\end{bmatrix})", 0.5},
        {"paren", R"(\begin{pmatrix}1\\2\\3\\4\\5\\6\end{pmatrix})", 0.6},
        {"brace", R"(\left\{\begin{matrix}a\\b\\c\\d\\e\\f\end{matrix}\right.)", 0.9},
        {"bar", R"(\left|\begin{matrix}a\\b\\c\\d\\e\\f\end{matrix}\right|)", 0.4},
        {"double_bar", R"(\left\|\begin{matrix}a\\b\\c\\d\\e\\f\end{matrix}\right\|)", 0.6},
        {"root", R"(\sqrt{\begin{matrix}a\\b\\c\\d\\e\\f\end{matrix}})", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = render(QString::fromUtf8(c.tex));
        keep(img, QStringLiteral("stretch_") + QString::fromLatin1(c.name));
        ASSERT_GT(img.height(), kEm * 4);
        EXPECT_EQ(rowsWithoutInk(img, 0, int(c.leftEm * kEm)), 0);
    }
}

TEST(FormulaRendering, StretchedArrowsAndRulesHaveNoGaps) {
    const QImage img = render(QStringLiteral(R"(\xrightarrow{\hspace{6em}})"));
    keep(img, QStringLiteral("long_arrow"));
    const QRect ink = inkBounds(img);
    // Every column along the arrow carries its shaft.
    int gaps = 0;
    for (int x = ink.left() + 2; x < ink.right() - 2; ++x) {
        bool any = false;
        for (int y = ink.top(); y <= ink.bottom() && !any; ++y) any = inked(img, x, y);
        if (!any) ++gaps;
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_GT(ink.width(), kEm * 4);  // the label's space is set in script size

    // Table rules come from the drawing itself, not from a style sheet.
    const QImage table = render(QStringLiteral(R"(\begin{array}{|c|c|}\hline a & b \\ \hline c & d \\ \hline\end{array})"));
    keep(table, QStringLiteral("array_rules"));
    EXPECT_EQ(rowsWithoutInk(table, 0, 3), 0);
}

TEST(FormulaRendering, TheBoxPutsTheBaselineWhereTextStands) {
    QImage img(400, 200, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QPointF origin(10, 120);
    const FormulaDrawing x(typeset(QStringLiteral("x"), MathMode::Inline), Qt::black);
    const FormulaDrawing frac(typeset(QStringLiteral(R"(\frac{a}{b})"), MathMode::Inline), Qt::black);
    {
        QPainter p(&img);
        x.paintOnBaseline(&p, origin, kEm);
        frac.paintOnBaseline(&p, origin + QPointF(100, 0), kEm);
    }
    keep(img, QStringLiteral("baseline"));
    const QRect xInk = inkBounds(img.copy(0, 0, 100, 200));
    EXPECT_NEAR(xInk.bottom() + 1, origin.y(), 2.0);
    EXPECT_NEAR(xInk.top(), origin.y() - 0.442 * kEm, 2.0);
    // The fraction bar lies on the maths axis, a quarter em above the baseline.
    const QImage fracPart = img.copy(100, 0, 300, 200);
    int barRow = -1;
    int widest = 0;
    for (int y = 0; y < fracPart.height(); ++y) {
        int run = 0;
        for (int x = 0; x < fracPart.width(); ++x) run += inked(fracPart, x, y) ? 1 : 0;
        if (run > widest) {
            widest = run;
            barRow = y;
        }
    }
    EXPECT_NEAR(barRow, origin.y() - 0.25 * kEm, 2.0);
}

TEST(FormulaRendering, TheTextColourFillsWhatTheTexDoesNotColourItself) {
    const QColor ink(0x20, 0x60, 0xC0);
    const QImage img = render(QStringLiteral(R"({\color{red} x} + y)"), ink);
    keep(img, QStringLiteral("colours"));
    const QRect red = inkBounds(img, [](QRgb p) { return qAlpha(p) > 200 && qRed(p) > 200 && qBlue(p) < 60; });
    const QRect blue = inkBounds(img, [&](QRgb p) {
        return qAlpha(p) > 200 && std::abs(qRed(p) - ink.red()) < 20 && std::abs(qBlue(p) - ink.blue()) < 20;
    });
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_LT(red.right(), blue.left() + kEm * 0.2);

    // A translucent colour makes the whole drawing translucent.
    const QImage faint = render(QStringLiteral("y"), QColor(0, 0, 0, 100));
    const QRect faintInk = inkBounds(faint, [](QRgb p) { return qAlpha(p) > 0; });
    ASSERT_FALSE(faintInk.isEmpty());
    int strongest = 0;
    for (int y = 0; y < faint.height(); ++y) {
        for (int x = 0; x < faint.width(); ++x) strongest = std::max(strongest, qAlpha(faint.pixel(x, y)));
    }
    EXPECT_LE(strongest, 110);
}

TEST(FormulaRendering, TextInOtherFontsIsMeasuredByQtAndDrawnWithoutOutline) {
    // Wide letters the maths fonts lack, then a blue square: the square must
    // start after the letters end (estimated widths would overlap them).
    const QImage img = render(QStringLiteral(R"(\text{ŴŴŴŴŴ}{\color{blue}\rule{1em}{1em}})"));
    keep(img, QStringLiteral("text_width"));
    const QRect letters = inkBounds(img, [](QRgb p) { return qAlpha(p) > 100 && qBlue(p) < 100; });
    const QRect square = inkBounds(img, [](QRgb p) { return qAlpha(p) > 200 && qBlue(p) > 200 && qRed(p) < 60; });
    ASSERT_FALSE(letters.isEmpty());
    ASSERT_FALSE(square.isEmpty());
    EXPECT_LE(letters.right(), square.left());
    EXPECT_LT(square.left() - letters.right(), kEm * 0.3);

    // Chinese in \text carries as much ink as Qt's own drawing of it: no
    // outline making it bold.
    const QImage cjk = render(QStringLiteral(R"(\text{中})"));
    keep(cjk, QStringLiteral("text_cjk"));
    QImage plain(cjk.size(), QImage::Format_ARGB32);
    plain.fill(Qt::transparent);
    {
        QPainter p(&plain);
        QFont font;
        font.setFamilies({QStringLiteral("serif")});
        font.setPixelSize(int(kEm));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(0, typeset(QStringLiteral(R"(\text{中})")).ascent * kEm), QStringLiteral("中"));
    }
    const auto inkSum = [](const QImage& i) {
        qint64 s = 0;
        for (int y = 0; y < i.height(); ++y) {
            for (int x = 0; x < i.width(); ++x) s += qAlpha(i.pixel(x, y));
        }
        return double(s);
    };
    EXPECT_NEAR(inkSum(cjk) / inkSum(plain), 1.0, 0.15);
}

TEST(FormulaRendering, AnErrorShowsItsMessageOnTheMarkedBackground) {
    const TypesetFormula f = typeset(QStringLiteral(R"(\frac{1}{2)"));
    ASSERT_EQ(f.status, TypesetFormula::Status::TexError);
    const QImage img = FormulaDrawing(f, Qt::black).toImage(kEm).convertToFormat(QImage::Format_ARGB32);
    keep(img, QStringLiteral("error"));
    const QRect yellow = inkBounds(img, [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60; });
    const QRect red = inkBounds(img, [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80; });
    const QRect black = inkBounds(img, [](QRgb p) { return qAlpha(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; });
    EXPECT_GT(yellow.width(), img.width() * 0.9);
    EXPECT_FALSE(red.isEmpty());
    EXPECT_TRUE(black.isEmpty());
}

}  // namespace tessik::test_formula_rendering
