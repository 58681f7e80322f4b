// The preview's settings: what it opens with, what a change lays out again
// (Print waits meanwhile), the editor's paper and the handwriting on the
// sheets, and the two forms of the view at 600 and 599 pixels.
#include "models/ink/ink_entity_codec.h"
#include "platform/printers.h"
#include "support/program_output.h"
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/decorations/decoration_export_pictures.h"
#include "export/renderers/docx_decoration_helpers.h"
#include "widgets/print_preview/print_preview_dialog.h"

#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QCoro/QCoroFuture>

namespace print_preview_settings_test {

using namespace docedit;

NodePtr para(const QString& text, const QString& id = newNodeId()) {
    return std::make_shared<ParagraphNode>(id, AttributedText(text));
}

PrintPreviewRequest request(int paragraphs, PageMargins margins = PageMargins::uniform(25.4)) {
    PrintPreviewRequest r;
    r.title = QStringLiteral("Beds");
    r.margins = margins;
    r.paperPreset = QStringLiteral("A4");
    RichPrintDocument doc;
    for (int i = 0; i < paragraphs; ++i) doc.nodes << para(QStringLiteral("Row %1 of the plan").arg(i), QStringLiteral("n%1").arg(i));
    r.document = doc;
    return r;
}

TEST(PrintPreviewSettings, OpensWithThePresetTheMarginsMatchOrWithThemAsCustom) {
    Printers::setInstance(std::make_unique<MemoryPrinters>());
    PrintPreviewDialog preset(request(1, PageMargins::uniform(12.7)));
    EXPECT_EQ(preset.settings().margin(), PrintMargin::narrow);
    EXPECT_FALSE(preset.settings().customMargins());

    const PageMargins own{10, 20, 10, 20};
    PrintPreviewDialog custom(request(1, own));
    EXPECT_EQ(custom.settings().margin(), PrintMargin::standard);
    EXPECT_EQ(custom.settings().customMargins(), own);
    // A preset chip drops the opening margins; the chips' way back restores them.
    custom.chooseMargins({38.1, 38.1, 38.1, 38.1});
    EXPECT_EQ(custom.settings().margin(), PrintMargin::wide);
    EXPECT_FALSE(custom.settings().customMargins());
    custom.chooseMargins(custom.openingMarginsList());
    EXPECT_EQ(custom.settings().effectiveMargins(), own);

    PrintPreviewRequest r = request(1);
    r.orientation = QStringLiteral("Landscape");
    r.paperPreset = QStringLiteral("letter");
    PrintPreviewDialog turned(r);
    EXPECT_EQ(turned.settings().paperSize(), PaperSize::letter);
    EXPECT_EQ(turned.settings().orientation(), PrintOrientation::portrait) << "only \"landscape\" turns the sheet";
    Printers::setInstance(nullptr);
}

// A resolver that answers only when the test lets it: page layout stays
// running in between.
struct HeldResolver {
    QList<std::shared_ptr<QPromise<void>>> waiting;
    QByteArray answer;
    int asked = 0;
    PrintImageResolver resolver() {
        return [this](QString) -> QCoro::Task<std::optional<QByteArray>> {
            ++asked;
            auto p = std::make_shared<QPromise<void>>();
            p->start();
            waiting << p;
            co_await p->future();
            co_return answer;
        };
    }
    void releaseAll() {
        const auto now = waiting;
        waiting.clear();
        for (const auto& p : now) p->finish();
    }
};

TEST(PrintPreviewSettings, AChangeLaysThePagesOutAgainAndPrintWaitsUntilThen) {
    auto printers = std::make_unique<MemoryPrinters>(QList<PrinterEntry>{{QStringLiteral("Office"), {}, true}});
    MemoryPrinters* memory = printers.get();
    Printers::setInstance(std::move(printers));
    PrintPreviewRequest r = request(60);
    r.document->nodes.prepend(std::make_shared<ImageNode>(newNodeId(), QStringLiteral("att://pic.png")));
    HeldResolver held;
    r.imageResolver = held.resolver();
    PrintPreviewDialog dialog(r);
    auto first = dialog.build();
    EXPECT_TRUE(dialog.generating());
    EXPECT_FALSE(dialog.ready());
    // Changes while the pages are laid out: the pages end up laid out for
    // the last of them.
    dialog.chooseOrientation(1);
    dialog.print();
    EXPECT_TRUE(memory->sent().isEmpty()) << "Print waits for the pages";
    dialog.choosePaper(2);
    // Switches wait for the layout to end.
    dialog.setAsEditor(true);
    EXPECT_FALSE(dialog.asEditor());
    while (dialog.generating()) {
        held.releaseAll();
        QCoreApplication::processEvents();
    }
    runSync(std::move(first));
    ASSERT_TRUE(dialog.ready());
    EXPECT_EQ(dialog.settings().paperSize(), PaperSize::legal);
    EXPECT_EQ(dialog.settings().orientation(), PrintOrientation::landscape);
    ASSERT_TRUE(dialog.layout());
    EXPECT_NEAR(dialog.layout()->setup().contentSizePx().width(), dialog.settings().layoutContentSize().width(), 1e-6);
    const int landscapePages = dialog.pageCount();
    dialog.chooseOrientation(0);
    while (dialog.generating()) QCoreApplication::processEvents();
    EXPECT_GT(dialog.pageCount(), 0);
    EXPECT_NE(dialog.pageCount(), landscapePages) << "a portrait sheet holds more rows";
    dialog.chooseOrientation(1);
    while (dialog.generating()) QCoreApplication::processEvents();
    EXPECT_GT(dialog.sheetAspect(), 1.5);
    EXPECT_EQ(held.asked, 1) << "the picture is loaded once for every layout";
    dialog.print();
    ASSERT_EQ(memory->sent().size(), 1);
    EXPECT_EQ(memory->sent().first().pages.size(), dialog.pageCount());
    EXPECT_EQ(memory->sent().first().layout.orientation(), QPageLayout::Landscape);
    Printers::setInstance(nullptr);
}

TEST(PrintPreviewSettings, AsEditorPrintsTheEditorsPaperAndHandwritingLandsByItsBlock) {
    Printers::setInstance(std::make_unique<MemoryPrinters>());
    PrintPreviewRequest r = request(80);
    r.document->paperColorHex = QStringLiteral("#FFF3C4");
    r.document->pageInkBlobId = QStringLiteral("ink.bin");
    // A stroke hung 5 px below block n70, which lands on the second page.
    InkStroke s;
    s.id = 1;
    s.color = 0xFF0000FF;
    s.width = 6;
    for (int k = 0; k <= 10; ++k) s.points << InkPoint(100 + k * 10, 400);
    r.document->pageInkAnchors.insert(1, PageInkAnchor{QStringLiteral("n70"), 5});
    r.imageResolver = [s](QString url) -> QCoro::Task<std::optional<QByteArray>> {
        if (url == u"att://ink.bin") co_return encodeStrokeBlob({s});
        co_return std::nullopt;
    };
    PrintPreviewDialog dialog(r);
    ASSERT_TRUE(dialog.hasPageInk());
    runSync(dialog.build());
    dialog.setAsEditor(true);
    dialog.setIncludeHandwriting(true);
    while (dialog.generating()) QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.layout());
    const PrintLayout& layout = *dialog.layout();
    EXPECT_EQ(layout.paper(), QColor(0xFF, 0xF3, 0xC4));
    const QRectF block = print_document::blockRects(layout.document()).value(QStringLiteral("n70"));
    const double pageH = layout.setup().contentSizePx().height();
    const int page = int(block.top() / pageH);
    ASSERT_GE(page, 1);
    ASSERT_EQ(layout.overlays().keys(), QList<int>{page});
    const QImage overlay = layout.overlays().value(page);
    EXPECT_EQ(overlay.size(), (dialog.settings().pageSizePx() * 3).toSize()) << "the whole sheet at ratio 3";
    // The stroke's line: the block's top on its page, 5 below, the top margin above.
    const double top = 25.4 * 96 / 25.4;
    const int y = qRound((block.top() - page * pageH + 5 + top) * 3);
    const int x = qRound((top + 150) * 3);
    EXPECT_GT(qAlpha(overlay.pixel(x, y)), 200);
    EXPECT_EQ(qAlpha(overlay.pixel(x, y + 60)), 0);

    // On paper: the sheet in the editor's colour to its edge, the strokes.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("beds.pdf"));
    ASSERT_TRUE(runSync(dialog.saveTo(pdf)));
    const QString list = programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_TRUE(list.contains(QStringLiteral("2380  3368"))) << "the strokes at ratio 3 on A4: " << qPrintable(list);
    const QString png = dir.filePath(QStringLiteral("p"));
    programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-f"), QStringLiteral("1"),
                                               QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                               QStringLiteral("-png"), pdf, png});
    const QImage sheet(png + QStringLiteral(".png"));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(QColor(sheet.pixel(1, 1)).name(), QStringLiteral("#fff3c4")) << "the margin takes the paper too";
    Printers::setInstance(nullptr);
}

// A sticky note hung on a block of a later page is drawn over that page's
// sheet beside its block, and on no other page.
TEST(PrintPreviewSettings, ADecorationIsDrawnOnThePageItsBlockLandsOn) {
    Printers::setInstance(std::make_unique<MemoryPrinters>());
    PrintPreviewRequest r = request(80);
    Decoration note;
    note.id = QStringLiteral("d1");
    note.kind = DecorationKind::stickyNote;
    note.anchor.blockId = QStringLiteral("n70");
    note.anchor.rel = AnchorRelation::before;
    note.anchor.dx = 200;
    note.extras = Json{{"bg_color", "#FF8A80"}, {"text", "water"}};
    r.document->decorations = {note};
    // The application's own decoration pictures.
    decoration_export_pictures::install();
    PrintPreviewDialog dialog(r);
    runSync(dialog.build());
    ASSERT_TRUE(dialog.layout());
    const PrintLayout& layout = *dialog.layout();
    const QRectF block = print_document::blockRects(layout.document()).value(QStringLiteral("n70"));
    const double pageH = layout.setup().contentSizePx().height();
    const int page = int(block.top() / pageH);
    ASSERT_GE(page, 1);
    ASSERT_EQ(layout.overlays().keys(), QList<int>{page});
    const QImage overlay = layout.overlays().value(page);
    const double margin = 96;  // 25.4 mm
    // Some of the note's paper lies just right and below of its anchor point.
    int drawn = 0;
    for (int dy = 0; dy < 30; ++dy)
        for (int dx = 0; dx < 30; ++dx)
            if (qAlpha(overlay.pixel(qRound((margin + 200 + 4 + dx) * 3), qRound((margin + block.top() - page * pageH + 4 + dy) * 3))) > 200) ++drawn;
    EXPECT_GT(drawn, 600) << "the sticky note beside its block";
    // Turned off in the note's style: nothing over the pages.
    PrintPreviewRequest hidden = r;
    hidden.document->showDecorations = false;
    PrintPreviewDialog plain(hidden);
    runSync(plain.build());
    ASSERT_TRUE(plain.layout());
    EXPECT_TRUE(plain.layout()->overlays().isEmpty());
    export_decorations::setDefaultDecorationRasterizer({});
    Printers::setInstance(nullptr);
}

TEST(PrintPreviewSettings, TheDraggedHeaderMovesTheDialogAtMostFortyPercentOfTheWindow) {
    Printers::setInstance(std::make_unique<MemoryPrinters>());
    PrintPreviewDialog dialog(request(1));
    dialog.setWindowWidth(1000);
    dialog.setWindowHeight(800);
    dialog.dragBy(120, -50);
    EXPECT_DOUBLE_EQ(dialog.dragX(), 120);
    EXPECT_DOUBLE_EQ(dialog.dragY(), -50);
    dialog.dragBy(900, -900);
    EXPECT_DOUBLE_EQ(dialog.dragX(), 400);
    EXPECT_DOUBLE_EQ(dialog.dragY(), -320);
    dialog.dragBy(-50, 20);
    EXPECT_DOUBLE_EQ(dialog.dragX(), 350) << "from the held edge, not from where the pointer went";
    EXPECT_DOUBLE_EQ(dialog.dragY(), -300);
    Printers::setInstance(nullptr);
}

class PrintPreviewViewTest : public DialogViewTest {
protected:
    void TearDown() override {
        Printers::setInstance(nullptr);
        DialogViewTest::TearDown();
    }
    bool visible(const char* name) {
        QQuickItem* item = find(QString::fromLatin1(name));
        return item && item->isVisible();
    }
};

TEST_F(PrintPreviewViewTest, SixHundredWideShowsTheSettingsBesideTheSheetAndANarrowerWindowInTabs) {
    Printers::setInstance(std::make_unique<MemoryPrinters>(QList<PrinterEntry>{{QStringLiteral("Office"), {}, true}}));
    for (int width : {600, 599}) {
        SCOPED_TRACE(width);
        openWindow(width, 800);
        auto showing = PrintPreviewDialog::show(page(), request(40));
        shown();
        auto* dialog = top<PrintPreviewDialog>();
        ASSERT_TRUE(dialog);
        for (int i = 0; i < 100 && !dialog->ready(); ++i) settle(20);
        ASSERT_TRUE(dialog->ready());
        if (width == 600) {
            EXPECT_TRUE(visible("printPaper_0"));
            EXPECT_TRUE(visible("printPageImage"));
            EXPECT_FALSE(visible("printTabs"));
            // A change lays the pages out again: a landscape sheet.
            const int pages = dialog->pageCount();
            click(find(QStringLiteral("printOrientation_1")));
            for (int i = 0; i < 100 && !dialog->ready(); ++i) settle(20);
            EXPECT_EQ(dialog->settings().orientation(), PrintOrientation::landscape);
            EXPECT_NE(dialog->pageCount(), pages);
            QQuickItem* sheet = find(QStringLiteral("printPageImage"));
            ASSERT_TRUE(sheet);
            EXPECT_GT(sheet->width(), sheet->height());
            EXPECT_TRUE(find(QStringLiteral("printSend"))->isEnabled());
        } else {
            EXPECT_TRUE(visible("printTabs"));
            EXPECT_TRUE(visible("printPageImage"));
            EXPECT_FALSE(visible("printPaper_0"));
            click(find(QStringLiteral("printTabSettings")));
            EXPECT_TRUE(visible("printPaper_0"));
            EXPECT_FALSE(visible("printPageImage"));
            // No handwriting to include: no switch for it.
            EXPECT_FALSE(visible("printIncludeHandwriting"));
            EXPECT_TRUE(visible("printAsEditor"));
        }
        dialog->close();
        runSync(std::move(showing));
    }
}

}  // namespace print_preview_settings_test
