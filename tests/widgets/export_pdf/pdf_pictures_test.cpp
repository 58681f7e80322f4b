// Pictures, diagrams and the framed blocks of the vector PDF writer: sizes
// against the page, figure numbers per note, and what each falls back to.
#include "export/renderers/pdf_semantic_renderer.h"
#include "export/theme/export_theme_options.h"
#include "export/typography/typography_service.h"

#include "../../export/renderers/renderer_fixture.h"
#include "pdf_semantic_run.h"
#include "support/image_bytes.h"
#include "support/missing_package.h"
#include "support/program_output.h"
#include "utils/bilingual.h"
#include "utils/coro.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace pdf_pictures_test {

using pdf_layout::NodePtr;
using renderer_fixture::block;

// The height the picture takes, without the space around it.
double pictureHeight(const NodePtr& node, double width) {
    auto group = std::dynamic_pointer_cast<pdf_layout::VGroupNode>(node);
    if (!group || group->children().size() < 2) return -1;
    const NodePtr& picture = group->children()[1];
    picture->layout(width);
    return picture->height();
}

ExportBlock image(const QString& id, Json attrs = Json::object()) {
    attrs["resourceId"] = id.toStdString();
    return block(ExportBlockType::image, {}, {}, attrs);
}

QString pdfText(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.pdf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    return programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}


TEST(PdfPictures, PicturesAreSizedToThePage) {
    const PdfSemanticRenderer renderer;
    auto run = pdf_test_run::defaultRun();
    const double W = run.resolved.contentSize.width();
    const double H = run.resolved.contentSize.height();
    OrderedMap<QString, ResolvedResource> resources;
    resources.insert(QStringLiteral("wide"), ResolvedResource(QStringLiteral("wide"), test_images::solid(QSize(400, 200), Qt::darkGreen), QStringLiteral("image/png"), 400, 200));
    resources.insert(QStringLiteral("tall"), ResolvedResource(QStringLiteral("tall"), test_images::solid(QSize(100, 400), Qt::darkGreen), QStringLiteral("image/png"), 100, 400));
    resources.insert(QStringLiteral("pdf"), ResolvedResource(QStringLiteral("pdf"), QByteArray("%PDF-1.4"), QStringLiteral("application/pdf"), {}, {}));
    resources.insert(QStringLiteral("broken"), ResolvedResource(QStringLiteral("broken"), QByteArray("no picture"), QStringLiteral("image/png"), {}, {}));
    run.resources = &resources;
    const struct {
        const char* what;
        ExportBlock block;
        double height;  // of the picture; 0: draws nothing
    } cases[] = {
        {"width 20 is at least 50", image(QStringLiteral("wide"), Json{{"width", 20}}), 25},
        {"width 5000 is the column", image(QStringLiteral("wide"), Json{{"width", 5000}}), W / 2},
        {"no width is 0.6 of it, enlarged", image(QStringLiteral("wide")), 0.6 * W / 2},
        {"a tall picture stops at 0.7 of the page", image(QStringLiteral("tall")), 0.7 * H},
        {"bytes that are no picture: the box", image(QStringLiteral("broken")), 100},
        {"a file that is no picture: nothing", image(QStringLiteral("pdf")), 0},
        {"a missing resource: nothing", image(QStringLiteral("gone")), 0},
    };
    for (const auto& c : cases) {
        const int before = run.figure;
        const NodePtr node = renderer.renderImage(c.block, run.styles, run);
        node->layout(W);
        if (c.height == 0) {
            EXPECT_EQ(node->height(), 0) << c.what;
            EXPECT_EQ(run.figure, before) << c.what << ": no figure number used";
        } else {
            EXPECT_NEAR(pictureHeight(node, W), c.height, 0.5) << c.what;
            EXPECT_EQ(run.figure, before + 1) << c.what;
        }
    }
}

TEST(PdfPictures, DiagramsArePicturedOrSetAsTheirSource) {
    const PdfSemanticRenderer renderer;
    auto run = pdf_test_run::defaultRun();
    const double W = run.resolved.contentSize.width();
    const double H = run.resolved.contentSize.height();
    run.diagrams.insert(QStringLiteral("graph TD; A-->B"), PdfDiagramPicture{test_images::solid(QSize(2000, 1000), Qt::darkGreen), 2000, 1000});
    run.diagrams.insert(QStringLiteral("graph TD; svg-only"), PdfDiagramPicture{std::nullopt, 300, 100});
    const NodePtr pictured = renderer.renderDiagram(block(ExportBlockType::diagram, {}, {}, Json{{"code", "  graph TD; A-->B "}}), run.styles, run);
    // 2000 wide on the column: a limit of 0.95 W, the height in proportion.
    EXPECT_NEAR(pictureHeight(pictured, W), 0.95 * W / 2, 0.5);
    EXPECT_LT(0.95 * W / 2, 0.7 * H);
    const NodePtr svg = renderer.renderDiagram(block(ExportBlockType::diagram, QStringLiteral("graph TD; svg-only")), run.styles, run);
    auto group = std::dynamic_pointer_cast<pdf_layout::VGroupNode>(svg);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->children().size(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<pdf_layout::BoxNode>(group->children()[1])) << "set as a framed code block";
}

TEST(PdfPictures, FiguresAndFramedBlocksReadBack) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", "pdftotext");
    setInterfaceChinese(false);
    auto note = [&](const QString& title, const QString& alt) {
        ExportDocument doc = renderer_fixture::document(
            {image(QStringLiteral("gone"), Json{{"alt", "never numbered"}}), image(QStringLiteral("a"), Json{{"alt", alt.toStdString()}}),
             image(QStringLiteral("a"), Json{{"alt", (alt + QStringLiteral(" again")).toStdString()}, {"align", "sideways"}}),
             image(QStringLiteral("broken"), Json{{"alt", "unreadable"}}),
             block(ExportBlockType::collapsible, QStringLiteral("Folded content shown")),
             block(ExportBlockType::embed, {}, {}, Json::object()),
             block(ExportBlockType::refBlock, QStringLiteral("Quoted text"), {}, Json{{"targetTitle", "Seed list"}}),
             block(ExportBlockType::raw, {}, {}, Json{{"raw", "<b>not bold</b> **nor this**"}}),
             block(ExportBlockType::diagram, QStringLiteral("graph LR; X-->Y"))},
            title);
        doc.resources.insert(QStringLiteral("a"), ResolvedResource(QStringLiteral("a"), test_images::solid(QSize(300, 150), Qt::darkGreen), QStringLiteral("image/png"), 300, 150));
        doc.resources.insert(QStringLiteral("broken"), ResolvedResource(QStringLiteral("broken"), QByteArray("xx"), QStringLiteral("image/jpeg"), {}, {}));
        return doc;
    };
    PdfSemanticRenderer renderer;
    renderer.setDiagramDrawer([](QString, QString) -> QCoro::Task<PdfDiagramPicture> { co_return PdfDiagramPicture{}; });
    const QString text = pdfText(coro::waitFor(renderer.renderDocuments(
        {note(QStringLiteral("First"), QStringLiteral("Bean rows")), note(QStringLiteral("Second"), QStringLiteral("Pea rows"))},
        renderer_fixture::context(ExportFormat::pdf))));
    qsizetype at = 0;
    for (const QString& want : {QStringLiteral("图 1: Bean rows"), QStringLiteral("图 2: Bean rows again"), QStringLiteral("Image unavailable"),
                                QStringLiteral("图 3: unreadable"), QStringLiteral("▼ Details"), QStringLiteral("Folded content shown"),
                                QStringLiteral("Seed list"), QStringLiteral("Quoted text"), QStringLiteral("<b>not bold</b> **nor this**"),
                                QStringLiteral("graph LR; X-->Y"), QStringLiteral("图 1: Pea rows")}) {
        const qsizetype found = text.indexOf(want, at);
        EXPECT_GE(found, 0) << want.toStdString() << " missing after " << at << "\n" << text.toStdString();
        if (found >= 0) at = found;
    }
    EXPECT_FALSE(text.contains(QStringLiteral("never numbered")));

    // In Chinese the box's words read back as the ideographs they are, not
    // as the radicals their glyphs share.
    setInterfaceChinese(true);
    const QString chinese = pdfText(coro::waitFor(renderer.renderDocuments({note(QStringLiteral("Third"), QStringLiteral("Bean rows"))},
                                                                         renderer_fixture::context(ExportFormat::pdf))));
    setInterfaceChinese(false);
    EXPECT_TRUE(chinese.contains(QStringLiteral("图片不可用"))) << chinese.toStdString();
}

}  // namespace pdf_pictures_test
