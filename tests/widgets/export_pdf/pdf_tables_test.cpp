// Tables of the vector PDF writer: column widths, merged cells as strips,
// the cut of a text spanning rows, the sized decode of cell pictures, and a
// long table read back page by page with pdftotext.
#include "export/renderers/pdf_semantic_renderer.h"
#include "export/theme/export_theme_options.h"
#include "export/typography/typography_service.h"

#include "../../export/renderers/renderer_fixture.h"
#include "pdf_semantic_run.h"
#include "support/image_bytes.h"
#include "support/missing_package.h"
#include "support/program_output.h"
#include "utils/coro.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace pdf_tables_test {

using pdf_layout::NodePtr;

Json cellsJson(int rows, int columns, const QString& prefix = QStringLiteral("R")) {
    Json out = Json::array();
    for (int r = 0; r < rows; ++r) {
        Json row = Json::array();
        for (int c = 0; c < columns; ++c)
            row.push_back(Json{{"text", (r == 0 ? QStringLiteral("Head%1").arg(c) : QStringLiteral("%1%2c%3").arg(prefix).arg(r).arg(c)).toStdString()}});
        out.push_back(row);
    }
    return out;
}

// The table's own node inside the spacing around it.
template <typename T>
std::shared_ptr<T> inner(const NodePtr& node) {
    auto group = std::dynamic_pointer_cast<pdf_layout::VGroupNode>(node);
    if (!group || group->children().size() != 3) return nullptr;
    NodePtr middle = group->children()[1];
    if (auto box = std::dynamic_pointer_cast<pdf_layout::BoxNode>(middle)) middle = box->child();
    return std::dynamic_pointer_cast<T>(middle);
}

TEST(PdfTables, ColumnWidthsAreSharesOnlyWhenTheyFitTheColumns) {
    const PdfSemanticRenderer renderer;
    const auto run = pdf_test_run::defaultRun();
    struct {
        Json widths;
        QList<double> want;  // of 400 points; empty: follows the content over the whole width
    } cases[] = {
        {Json::array({1, 2, 1}), {100, 200, 100}},
        {Json::array({1, 2}), {}},
        {Json::array({0, 0, 0}), {}},
        {Json(), {}},
    };
    for (const auto& c : cases) {
        Json attrs{{"cells", cellsJson(3, 3)}};
        if (!c.widths.is_null()) attrs["columnWidths"] = c.widths;
        const NodePtr node = renderer.renderTable(renderer_fixture::block(ExportBlockType::table, {}, {}, attrs), run.styles, run);
        auto table = inner<pdf_layout::TableNode>(node);
        ASSERT_TRUE(table) << json::dumpString(c.widths).toStdString();
        table->layout(400);
        const QList<double> got = table->columnWidths();
        ASSERT_EQ(got.size(), 3);
        if (!c.want.isEmpty()) {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 0.01) << json::dumpString(c.widths).toStdString();
        } else {
            EXPECT_NEAR(got[0] + got[1] + got[2], 400, 0.01) << "stretched to the column: " << json::dumpString(c.widths).toStdString();
        }
    }
}

TEST(PdfTables, MergedCellsBecomeStripsOfSpanningCells) {
    const PdfSemanticRenderer renderer;
    const auto run = pdf_test_run::defaultRun();
    const double content = run.resolved.contentSize.width();
    const double col = (content - 4) / 3;
    auto strips = [&](Json regions) {
        const NodePtr node = renderer.renderTable(
            renderer_fixture::block(ExportBlockType::table, {}, {}, Json{{"cells", cellsJson(3, 3)}, {"mergedCells", regions}}), run.styles, run);
        QList<std::shared_ptr<pdf_layout::TableStripNode>> out;
        if (auto group = inner<pdf_layout::VGroupNode>(node))
            for (const NodePtr& child : group->children()) out << std::dynamic_pointer_cast<pdf_layout::TableStripNode>(child);
        return out;
    };
    // Two columns of the header joined: one cell two columns and a rule wide, then one.
    auto across = strips(Json::array({Json{{"startRow", 0}, {"startCol", 0}, {"endRow", 0}, {"endCol", 1}}}));
    ASSERT_EQ(across.size(), 3);
    ASSERT_EQ(across[0]->cells().size(), 2);
    EXPECT_NEAR(across[0]->cells()[0].width, 2 * col + 1, 1e-6);
    EXPECT_NEAR(across[0]->cells()[1].width, col, 1e-6);
    EXPECT_EQ(across[0]->cells()[0].bottomRule, 1.5);
    EXPECT_EQ(across[1]->cells().size(), 3);
    // Rows 1 and 2 of the first column joined: the text in two parts, the
    // first at the foot of row 1, the second at the top of row 2, no rule between.
    auto down = strips(Json::array({Json{{"startRow", 1}, {"startCol", 0}, {"endRow", 2}, {"endCol", 0}}}));
    ASSERT_EQ(down.size(), 3);
    const auto& first = down[1]->cells()[0];
    const auto& second = down[2]->cells()[0];
    EXPECT_TRUE(first.atBottom);
    EXPECT_FALSE(second.atBottom);
    EXPECT_EQ(first.bottomRule, 0);
    EXPECT_TRUE(first.content && second.content);
    EXPECT_EQ(second.fill, first.fill) << "a later row takes its region's fill";
    // A region whose end lies before its start, and a single cell: plain strips.
    for (const Json& region : {Json{{"startRow", 2}, {"startCol", 2}, {"endRow", 1}, {"endCol", 1}}, Json{{"startRow", 1}, {"startCol", 1}, {"endRow", 1}, {"endCol", 1}}}) {
        auto plain = strips(Json::array({region}));
        ASSERT_EQ(plain.size(), 3);
        for (const auto& s : plain) EXPECT_EQ(s->cells().size(), 3);
    }
    // One that reaches past the table is cut at its last row and column.
    auto past = strips(Json::array({Json{{"startRow", 1}, {"startCol", 1}, {"endRow", 9}, {"endCol", 9}}}));
    ASSERT_EQ(past.size(), 3);
    EXPECT_EQ(past[1]->cells().size(), 2);
    EXPECT_NEAR(past[1]->cells()[1].width, 2 * col + 1, 1e-6);
    EXPECT_EQ(past[1]->cells()[1].rightRule, 0);
}

TEST(PdfTables, ARunSpanningRowsIsCutIntoPartsWithItsSpans) {
    ExportTextRun run;
    run.text = QString(50, u'x');
    run.spans = {ExportSpan{ExportSpanType::bold, 35, 45, std::nullopt}};
    // Size 11 over 132 points: 20 characters a line, 3 lines, 2 lines a part.
    const QList<ExportTextRun> parts = PdfSemanticRenderer::splitExportTextRun(run, 3, 132, 11);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].text.size(), 20);
    EXPECT_EQ(parts[1].text.size(), 20);
    EXPECT_EQ(parts[2].text.size(), 10);
    ASSERT_EQ(parts[1].spans.size(), 1);
    EXPECT_EQ(parts[1].spans[0].start, 15);
    EXPECT_EQ(parts[1].spans[0].end, 19);
    ASSERT_EQ(parts[2].spans.size(), 1);
    EXPECT_EQ(parts[2].spans[0].start, 0);
    EXPECT_EQ(parts[2].spans[0].end, 5);
    EXPECT_TRUE(parts[0].spans.isEmpty());
    const QList<ExportTextRun> two = PdfSemanticRenderer::splitExportTextRun(run, 2, 132, 11);
    EXPECT_EQ(two[0].text.size(), 40);
    EXPECT_EQ(two[1].text.size(), 10);
    // More parts than lines: the later parts are empty.
    const QList<ExportTextRun> many = PdfSemanticRenderer::splitExportTextRun(run, 5, 132, 11);
    ASSERT_EQ(many.size(), 5);
    EXPECT_TRUE(many[3].text.isEmpty());
    EXPECT_TRUE(many[4].text.isEmpty());
    EXPECT_EQ(PdfSemanticRenderer::splitExportTextRun(run, 1, 132, 11), QList<ExportTextRun>{run});
}

TEST(PdfTables, CellPicturesAreDecodedAtTheirSizeAndHostileOnesFail) {
    const QImage big = PdfSemanticRenderer::decodePicture(test_images::solid(QSize(4000, 3000), Qt::darkGreen), QSizeF(100, 50));
    ASSERT_FALSE(big.isNull());
    EXPECT_LE(big.height(), 150);
    EXPECT_NEAR(double(big.width()) / big.height(), 4.0 / 3, 0.02);
    const QImage small = PdfSemanticRenderer::decodePicture(test_images::solid(QSize(40, 30), Qt::darkGreen), QSizeF(100, 50));
    EXPECT_EQ(small.size(), QSize(40, 30)) << "never decoded larger than it is";
    EXPECT_TRUE(PdfSemanticRenderer::decodePicture(QByteArray("not a picture"), QSizeF(100, 50)).isNull());
    // A bitmap whose header claims 60000 x 60000 pixels and holds none.
    QByteArray bmp(54, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 60000);
    put32(22, 60000);
    bmp[26] = 1;
    bmp[28] = 32;
    EXPECT_TRUE(PdfSemanticRenderer::decodePicture(bmp, QSizeF(100, 50)).isNull());
}

TEST(PdfTables, ALongTableRepeatsItsHeaderOnEveryPage) {
    for (const char* tool : {"pdftotext", "pdfinfo", "qpdf"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", tool);
    Json cells = cellsJson(120, 3, QStringLiteral("Body"));
    cells[0] = Json::array({Json{{"text", "Crop"}}, Json{{"text", "Yield 产量"}}, Json{{"text", "Field"}}});
    const ExportBlock longTable = renderer_fixture::block(ExportBlockType::table, {}, {}, Json{{"cells", cells}});
    const ExportBlock mergedTable = renderer_fixture::block(
        ExportBlockType::table, {}, {},
        Json{{"cells", Json::array({Json::array({Json{{"text", "A"}}, Json{{"text", "B"}}}),
                                    Json::array({Json{{"text", "Spanning text over two rows of the merged table"}}, Json{{"text", "right1"}}}),
                                    Json::array({Json{{"text", "hidden under the region"}}, Json{{"text", "right2"}}})})},
             {"mergedCells", Json::array({Json{{"startRow", 1}, {"startCol", 0}, {"endRow", 2}, {"endCol", 0}}})}});
    PdfSemanticRenderer renderer;
    const QByteArray bytes = coro::waitFor(
        renderer.renderDocuments({renderer_fixture::document({longTable, mergedTable}, QStringLiteral("Tables"))}, renderer_fixture::context(ExportFormat::pdf)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    int pages = 0;
    for (const QString& line : programOutput(QStringLiteral("pdfinfo"), {path}).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) pages = line.mid(6).trimmed().toInt();
    ASSERT_GE(pages, 3);
    for (int p = 1; p <= pages; ++p) {
        const QString text = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                                                                        QStringLiteral("-l"), QString::number(p), path, QStringLiteral("-")});
        if (!text.contains(QStringLiteral("Body"))) continue;  // the last page may hold the merged table only
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Crop +Yield 产量 +Field")))) << "page " << p << ":\n" << text.toStdString();
    }
    const QString all = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(all.contains(QStringLiteral("Body119c2")));
    EXPECT_TRUE(all.contains(QStringLiteral("right2")));
    EXPECT_FALSE(all.contains(QStringLiteral("hidden under the region")));
    EXPECT_TRUE(all.contains(QStringLiteral("Spanning text"))) << all.toStdString();
    const QString check = programOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_TRUE(check.contains(QStringLiteral("No syntax or stream encoding errors"))) << check.toStdString();
    if (!qEnvironmentVariableIsEmpty("TESSIK_SAVE_GRABS")) QFile::copy(path, QDir(qEnvironmentVariable("TESSIK_SAVE_GRABS")).filePath(QStringLiteral("tables.pdf")));
}

}  // namespace pdf_tables_test
