// Formulas written into a PDF by Qt's PDF writer stay vector drawings (no
// pictures), embed every font they use and keep their text as text; checked
// with poppler's tools, as a reader of the file would see it.
#include "core/math/formula_drawing.h"
#include "core/math/math_typesetter.h"

#include "support/math_formulas.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

namespace tessik::test_formula_pdf {

QString run(const QString& tool, const QStringList& args) {
    const QString path = QStandardPaths::findExecutable(tool);
    EXPECT_FALSE(path.isEmpty()) << tool.toStdString() << " is missing (poppler-utils, scripts/install-deps.sh)";
    if (path.isEmpty()) return {};
    QProcess p;
    p.start(path, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(FormulaPdf, FormulasGoIntoThePdfAsVectorsWithEmbeddedFonts) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("formulas.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        QPainter painter(&writer);
        const qreal em = 12.0 / 72.0 * 300;  // 12 pt
        qreal y = em * 2;
        QList<QString> formulas;
        for (const auto& f : math_fixtures::formulaTable()) formulas << f.tex;
        formulas << QStringLiteral(R"(\text{公式：速度等于距离除以时间})");
        for (const QString& tex : formulas) {
            const TypesetFormula f = MathTypesetter::instance().typesetAndWait(tex, MathMode::Display);
            ASSERT_TRUE(f.ok()) << tex.toStdString();
            const FormulaDrawing drawing(f, Qt::black);
            if (y + drawing.size(em).height() > writer.height() - em) {
                writer.newPage();
                y = em * 2;
            }
            drawing.paint(&painter, QPointF(em * 2, y), em);
            y += drawing.size(em).height() + em;
        }
    }

    const QByteArray saveDir = qgetenv("TESSIK_SAVE_GRABS");
    if (!saveDir.isEmpty()) QFile::copy(pdf, QString::fromLocal8Bit(saveDir) + QStringLiteral("/math_formulas.pdf"));

    // Text set in fonts (Chinese, accented letters) stays searchable text.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("速度等于距离除以时间"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("距离")));

    // Every font is embedded; none is a bitmap (Type 3) font.
    const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2) << "no fonts: the text became pictures or vanished";
    for (const QString& line : fonts.mid(2)) {
        EXPECT_FALSE(line.contains(QStringLiteral("Type 3"))) << line.toStdString();
        const QStringList cols = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 5) << line.toStdString();
        // Columns from the right: object id (2), uni, sub, emb.
        EXPECT_EQ(cols.at(cols.size() - 5), QStringLiteral("yes")) << "not embedded: " << line.toStdString();
    }

    // No pictures: the glyphs are paths.
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 2) << images.join(u'\n').toStdString();

    // And the page shows them.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                     pdf, dir.filePath(QStringLiteral("page"))});
    QImage page(dir.filePath(QStringLiteral("page-1.png")));
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 500);
}

}  // namespace tessik::test_formula_pdf
