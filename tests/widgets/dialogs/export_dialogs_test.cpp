// The export panel and the progress dialog without a window: the formats
// the service has, the options each shows, the proposed file names, where
// Export asks for the target, and every state of the progress dialog with
// what it saves; then both views offscreen, driven by clicks.
#include "dialog_view_fixture.h"

#include "export/export_service.h"
#include "export/models/export_document.h"
#include "export/models/export_file_names.h"
#include "platform/url_launcher.h"
#include "widgets/dialogs/export_panel_dialog.h"
#include "widgets/dialogs/export_panel_request.h"
#include "widgets/dialogs/export_progress_dialog.h"
#include "widgets/dialogs/export_progress_stream.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace export_dialogs_test {

// Writes the note's title: enough to see which note went where.
class TitleWriter : public TextExportRenderer {
public:
    explicit TitleWriter(ExportFormat f) : format_(f) {}
    ExportFormat format() const override { return format_; }
    QCoro::Task<QString> renderToString(const ExportDocument& document, const ExportContext&) override {
        co_return QStringLiteral("title: ") + document.metadata.title;
    }

private:
    ExportFormat format_;
};

struct Rig {
    ExportService service;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QStringList asked;  // "save:<name>:<ext>" or "folder"
    std::optional<QString> answer;
    std::optional<ExportContext> ran;
    QString ranPath;

    explicit Rig(QList<ExportFormat> formats = {ExportFormat::html, ExportFormat::markdownFolder, ExportFormat::latex,
                                                ExportFormat::doc, ExportFormat::notesPackage}) {
        for (ExportFormat f : formats) service.registerRenderer(f, std::make_shared<TitleWriter>(f));
    }
    ExportPanelRequest request(QStringList ids, std::optional<QString> title = std::nullopt) const {
        ExportPanelRequest r;
        r.noteIds = std::move(ids);
        r.noteTitle = std::move(title);
        r.vaultPath = QStringLiteral("/vaults/Work");
        r.vaultName = QStringLiteral("Work");
        r.loadDraftJson = [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
        r.loadMarkdown = [](QString id) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("# ") + id; };
        r.resolveResource = [](QString, QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
        r.getMetadata = [](QString) -> QCoro::Task<std::optional<IndexRecord>> { co_return std::nullopt; };
        r.listAttachments = [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); };
        return r;
    }
    ExportPanelServices services() {
        ExportPanelServices s;
        s.service = &service;
        s.clock = clock;
        s.loadSettings = []() -> QCoro::Task<AppSettings> { co_return AppSettings(); };
        s.flushPendingSaves = []() -> QCoro::Task<void> { co_return; };
        s.pickSaveFile = [this](QString title, QString name, QString ext) -> QCoro::Task<std::optional<QString>> {
            asked << QStringLiteral("save:%1:%2:%3").arg(title, name, ext);
            co_return answer;
        };
        s.pickFolder = [this]() -> QCoro::Task<std::optional<QString>> {
            asked << QStringLiteral("folder");
            co_return answer;
        };
        s.runProgress = [this](ExportContext c, QString path) -> QCoro::Task<std::optional<ExportResult>> {
            ran = c;
            ranPath = path;
            ExportResult r;
            r.artifacts << ExportArtifact{QStringLiteral("t"), std::nullopt, QStringLiteral("x"), QStringLiteral("t.md")};
            co_return r;
        };
        return s;
    }
    QString stamp() const {
        return export_file_names::timestamp(QDateTime::fromMSecsSinceEpoch(clock->nowMs()).toLocalTime());
    }
};

QStringList formatIds(const ExportPanelDialog& d) {
    QStringList out;
    for (const QVariant& f : d.formats()) out << f.toMap().value(QStringLiteral("id")).toString();
    return out;
}

TEST(ExportPanel, OffersOnlyTheRegisteredWritersInChipOrder) {
    Rig all;
    ExportPanelDialog d(all.request({QStringLiteral("n1")}), all.services());
    EXPECT_EQ(formatIds(d), (QStringList{"html", "doc", "markdown", "latex", "package"}));
    EXPECT_EQ(d.formatId(), QStringLiteral("html")) << "no PDF writer yet: the first one offered";
    d.selectFormat(QStringLiteral("pdf"));
    EXPECT_EQ(d.formatId(), QStringLiteral("html")) << "an unregistered format cannot be chosen";

    Rig two({ExportFormat::markdownFolder, ExportFormat::pdf});
    ExportPanelDialog p(two.request({QStringLiteral("n1")}), two.services());
    EXPECT_EQ(formatIds(p), (QStringList{"pdf", "markdown"}));
    EXPECT_EQ(p.formatId(), QStringLiteral("pdf"));
    EXPECT_EQ(p.summary(), QStringLiteral("1 notes selected"));
}

TEST(ExportPanel, ProposesFileNamesByTitleCountAndFormat) {
    Rig r;
    struct Case {
        const char* what;
        QStringList ids;
        std::optional<QString> title;
        const char* format;
        bool zip;
        QString expected;  // %1 is the time stamp
    };
    const QList<Case> cases = {
        {"unsafe title", {"n1"}, QStringLiteral("Q3: plan/notes?"), "html", false, QStringLiteral("Q3_ plan_notes_.html")},
        {"blank title", {"n1"}, QStringLiteral("   "), "latex", false, QStringLiteral("note_%1.tex")},
        {"no title", {"n1"}, std::nullopt, "package", false, QStringLiteral("note_%1.qvn")},
        {"three as Word", {"a", "b", "c"}, std::nullopt, "doc", false, QStringLiteral("Work_3notes_%1.docx")},
        {"ZIP of Markdown", {"n1"}, QStringLiteral("Plan"), "markdown", true, QStringLiteral("Plan.zip")},
        {"folded blanks", {"n1"}, QStringLiteral(" a \t\n b "), "html", false, QStringLiteral("a _ b.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportPanelDialog d(r.request(c.ids, c.title), r.services());
        d.selectFormat(QString::fromLatin1(c.format));
        d.setSwitch(QStringLiteral("compressAsZip"), c.zip);
        EXPECT_EQ(d.proposedFileName(), c.expected.contains(QStringLiteral("%1")) ? c.expected.arg(r.stamp()) : c.expected);
    }
}

TEST(ExportPanel, ShowsTheRowsOfTheChosenFormat) {
    Rig r({ExportFormat::pdf, ExportFormat::latex, ExportFormat::markdownFolder});
    ExportPanelDialog one(r.request({QStringLiteral("n1")}), r.services());
    QVariantMap v = one.view();
    EXPECT_TRUE(v[QStringLiteral("pdf")].toBool());
    EXPECT_TRUE(v[QStringLiteral("colorMode")].toBool());
    EXPECT_FALSE(v[QStringLiteral("pageBreakRow")].toBool()) << "one note: no page break switch";
    one.setSwitch(QStringLiteral("showHeaderOnFirstPage"), true);
    one.setSwitch(QStringLiteral("showHeader"), false);
    EXPECT_FALSE(one.view()[QStringLiteral("showHeaderOnFirstPageRow")].toBool());
    one.setSwitch(QStringLiteral("showHeader"), true);
    EXPECT_TRUE(one.view()[QStringLiteral("showHeaderOnFirstPage")].toBool()) << "a hidden switch keeps its value";

    one.selectFormat(QStringLiteral("latex"));
    v = one.view();
    for (const char* row : {"colorMode", "pdf", "word", "html", "markdown", "package", "pageInkRow"})
        EXPECT_FALSE(v[QString::fromLatin1(row)].toBool()) << "LaTeX shows only the ZIP box, not " << row;

    ExportPanelDialog two(r.request({QStringLiteral("a"), QStringLiteral("b")}), r.services());
    EXPECT_TRUE(two.view()[QStringLiteral("pageBreakRow")].toBool());
    EXPECT_TRUE(two.view()[QStringLiteral("pageBreakBetweenNotes")].toBool());
    EXPECT_EQ(two.summary(), QStringLiteral("2 notes selected"));
}

TEST(ExportPanel, SettingsMarginsWithoutAPresetAreCustomAndResetBringsThemBack) {
    Rig r({ExportFormat::pdf});
    ExportPanelDialog d(r.request({QStringLiteral("n1")}), r.services());
    AppSettings s;
    s.pageMarginTopMm = 20;
    s.pageMarginRightMm = 15;
    s.pageMarginBottomMm = 20;
    s.pageMarginLeftMm = 15;
    s.listBreakBehavior = QStringLiteral("blockLevelOnly");
    s.pagePaperPreset = QStringLiteral("Letter");
    s.pageOrientation = QStringLiteral("landscape");
    d.applySettings(s);
    const PageMargins custom{20, 15, 20, 15};
    EXPECT_EQ(d.options().pdf.customMargins, custom);
    EXPECT_EQ(d.options().pdf.margin, PrintMargin::standard);
    EXPECT_EQ(d.options().pdf.listBreakBehavior, ListBreakBehavior::blockLevelOnly);
    EXPECT_EQ(d.options().pdf.paperSize, PaperSize::letter);
    EXPECT_EQ(d.options().pdf.orientation, PrintOrientation::landscape);
    EXPECT_EQ(d.options().word.customMargins, custom);
    EXPECT_EQ(d.editorMargins(), custom);

    const PageMargins narrow = PageMargins::fromPrintMargin(PrintMargin::narrow);
    d.setMargins({narrow.top, narrow.right, narrow.bottom, narrow.left});
    EXPECT_EQ(d.options().pdf.margin, PrintMargin::narrow);
    EXPECT_FALSE(d.options().pdf.customMargins);
    d.setMargins({20.0, 15.0, 20.0, 15.0});  // "Reset" to the editor's
    EXPECT_EQ(d.options().pdf.customMargins, custom);

    // The note's own inputs win over the settings.
    ExportPanelRequest req = r.request({QStringLiteral("n1")});
    req.pageMarginTopMm = 12.7;
    req.pageMarginRightMm = 12.7;
    req.pageMarginBottomMm = 12.7;
    req.pageMarginLeftMm = 12.7;
    req.pageOrientation = QStringLiteral("portrait");
    ExportPanelDialog note(req, r.services());
    note.applySettings(s);
    EXPECT_EQ(note.options().pdf.margin, PrintMargin::narrow);
    EXPECT_EQ(note.options().pdf.orientation, PrintOrientation::portrait);
}

TEST(ExportPanel, ExportAsksForTheRightTargetAndHandsTheContextOn) {
    struct Case {
        const char* what;
        const char* format;
        bool zip;
        QString asked;  // %1: the time stamp
    };
    const QList<Case> cases = {
        {"Markdown folder", "markdown", false, QStringLiteral("folder")},
        {"Markdown ZIP", "markdown", true, QStringLiteral("save:Save Export As:Plan.zip:zip")},
        {"HTML", "html", false, QStringLiteral("save:Save Export As:Plan.html:html")},
        {"LaTeX as ZIP", "latex", true, QStringLiteral("save:Save Export As:Plan.zip:zip")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        ExportPanelDialog d(r.request({QStringLiteral("n1")}, QStringLiteral("Plan")), r.services());
        d.selectFormat(QString::fromLatin1(c.format));
        d.setSwitch(QStringLiteral("compressAsZip"), c.zip);
        // Dismissed: the panel stays open with its choices, nothing ran.
        runSync(d.runExport());
        EXPECT_EQ(r.asked, QStringList{c.asked});
        EXPECT_TRUE(d.isOpen());
        EXPECT_FALSE(d.busy());
        EXPECT_FALSE(r.ran);
        EXPECT_EQ(d.formatId(), QString::fromLatin1(c.format));

        r.answer = QStringLiteral("/out/target");
        runSync(d.runExport());
        ASSERT_TRUE(r.ran);
        EXPECT_EQ(r.ranPath, QStringLiteral("/out/target"));
        EXPECT_EQ(r.ran->noteIds, QStringList{QStringLiteral("n1")});
        EXPECT_EQ(r.ran->vaultName, QStringLiteral("Work"));
        EXPECT_EQ(r.ran->options.compressAsZip, c.zip);
        EXPECT_FALSE(d.isOpen()) << "the panel closes with the progress dialog's result";
        ASSERT_TRUE(d.result());
        EXPECT_EQ(d.result()->successCount(), 1);
    }
}

TEST(ExportPanel, TheRenderModeIsChosenBeforeThePathAndAFailedRunKeepsThePanel) {
    Rig r({ExportFormat::markdownFolder});
    auto visual = std::make_shared<TitleWriter>(ExportFormat::pdf);
    auto semantic = std::make_shared<TitleWriter>(ExportFormat::pdf);
    r.service.installPdfRenderers(visual, semantic);
    ExportPanelServices s = r.services();
    QStringList snacks;
    s.showSnack = [&snacks](const QString& t) { snacks << t; };
    s.runProgress = [](ExportContext, QString) -> QCoro::Task<std::optional<ExportResult>> {
        throw IoError(QStringLiteral("disk full"));
        co_return std::nullopt;
    };
    ExportPanelDialog d(r.request({QStringLiteral("n1")}), s);
    EXPECT_EQ(d.renderMode(), PdfRendererType::semantic);
    d.setRenderMode(QStringLiteral("visual"));
    runSync(d.runExport());  // the save dialog dismissed
    EXPECT_EQ(r.service.pdfRendererType(), PdfRendererType::visual) << "kept although the user cancelled";
    r.answer = QStringLiteral("/out/a.pdf");
    runSync(d.runExport());
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Export failed: disk full")});
    EXPECT_TRUE(d.isOpen());
    EXPECT_FALSE(d.busy());
}

// A caller's stream, event by event.
QCoro::AsyncGenerator<ExportProgress> eventsOf(QList<ExportProgress> events, bool failAtEnd = false) {
    for (ExportProgress e : events) co_yield e;
    if (failAtEnd) throw IoError(QStringLiteral("stream broke"));
}

TEST(ExportProgress, EveryStateHasItsTitleAndActions) {
    ExportResult none;
    none.failures << ExportFailure{QStringLiteral("Bad"), QStringLiteral("Render failed: x")};
    ExportResult two;
    two.artifacts << ExportArtifact{QStringLiteral("a"), std::nullopt, QStringLiteral("a"), QStringLiteral("a.md")}
                  << ExportArtifact{QStringLiteral("b"), std::nullopt, QStringLiteral("b"), QStringLiteral("b.md")};
    two.warnings << ExportWarning{QStringLiteral("b")};
    two.outputPath = QStringLiteral("/decks/out.pptx");
    struct Case {
        const char* what;
        QList<ExportProgress> events;
        bool failAtEnd;
        QString state;
        QString title;
        QStringList rows;
        bool openFolder;
        QString path;
    };
    const QList<Case> cases = {
        {"processing 2 of 3", {ExportProgressProcessing{2, 3, QStringLiteral("N"), QStringLiteral("Rendering")}}, false,
         QStringLiteral("processing"), QStringLiteral("Processing..."), {}, false, QStringLiteral("/o/x.md")},
        {"every note failed", {ExportProgressCompleted{none}}, false, QStringLiteral("completed"),
         QStringLiteral("Export Completed (with issues)"),
         {QStringLiteral("0 notes exported successfully"), QStringLiteral("1 notes failed")}, false, QStringLiteral("/o/x.md")},
        {"two with a warning, saved by the caller", {ExportProgressCompleted{two}}, false, QStringLiteral("completed"),
         QStringLiteral("Export Completed"),
         {QStringLiteral("2 notes exported successfully"), QStringLiteral("1 notes with warnings")}, true,
         QStringLiteral("/decks/out.pptx")},
        {"cancelled", {ExportProgressCancelled{}}, false, QStringLiteral("cancelled"), QStringLiteral("Export Cancelled"), {},
         false, QStringLiteral("/o/x.md")},
        {"the stream breaks", {ExportProgressPreparing{}}, true, QStringLiteral("error"), QStringLiteral("Export failed: "),
         {}, false, QStringLiteral("/o/x.md")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportProgressDialog d(ExportProgressStream{eventsOf(c.events, c.failAtEnd)}, QStringLiteral("/o/x.md"));
        runSync(d.follow());
        const QVariantMap v = d.view();
        EXPECT_EQ(d.state(), c.state);
        EXPECT_EQ(v[QStringLiteral("title")].toString(), c.title);
        QStringList rows;
        for (const QVariant& row : v[QStringLiteral("rows")].toList()) rows << row.toMap()[QStringLiteral("text")].toString();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(v[QStringLiteral("canOpenFolder")].toBool(), c.openFolder);
        EXPECT_EQ(d.shownPath(), c.path);
        EXPECT_FALSE(v[QStringLiteral("canCancel")].toBool()) << "a caller's stream has no Cancel";
        d.done();
        EXPECT_EQ(bool(d.result()), c.state == QLatin1String("completed"));
    }
    ExportProgressDialog d(ExportProgressStream{eventsOf({ExportProgressProcessing{0, 0, {}, {}}})}, QStringLiteral("/o"));
    runSync(d.follow());
    EXPECT_EQ(d.view()[QStringLiteral("percent")].toString(), QStringLiteral("0%"));
    EXPECT_EQ(d.view()[QStringLiteral("fraction")].toDouble(), 0.0);
    ExportProgressDialog e(ExportProgressStream{eventsOf({ExportProgressProcessing{2, 3, {}, {}}})}, QStringLiteral("/o"));
    runSync(e.follow());
    EXPECT_EQ(e.view()[QStringLiteral("percent")].toString(), QStringLiteral("66%"));
}

struct RunRig {
    ExportService service;
    QTemporaryDir dir;
    explicit RunRig(ExportFormat f = ExportFormat::markdownFolder) {
        service.registerRenderer(f, std::make_shared<TitleWriter>(f));
    }
    ExportContext context(QStringList ids, ExportFormat f, bool zip = false) {
        ExportContext c;
        c.noteIds = std::move(ids);
        c.format = f;
        c.options.compressAsZip = zip;
        c.vaultName = QStringLiteral("Work");
        c.loadDraftJson = [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
        c.loadMarkdown = [](QString id) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("# ") + id; };
        c.resolveResource = [](QString, QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
        c.getMetadata = [](QString id) -> QCoro::Task<std::optional<IndexRecord>> {
            IndexRecord r;
            r.id = id;
            r.title = QStringLiteral("Title ") + id;
            co_return r;
        };
        c.listAttachments = [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); };
        return c;
    }
};

void waitSaved(ExportProgressDialog& d) {
    for (int i = 0; i < 500 && d.saving(); ++i) QTest::qWait(10);
}

TEST(ExportProgress, ACompletedRunIsSavedWhereTheUserChose) {
    struct Case {
        const char* what;
        QStringList ids;
        ExportFormat format;
        bool zip;
        QString target;      // relative to the folder
        QStringList files;   // what exists afterwards, relative
        QString shown;       // the shown path, relative
    };
    const QList<Case> cases = {
        {"one HTML file", {"a"}, ExportFormat::html, false, QStringLiteral("out/a.html"), {QStringLiteral("out/a.html")},
         QStringLiteral("out/a.html")},
        {"two HTML files into a folder named like the file", {"a", "b"}, ExportFormat::html, false,
         QStringLiteral("o.html"), {QStringLiteral("o.html/Title a.html"), QStringLiteral("o.html/Title b.html")},
         QStringLiteral("o.html")},
        {"one Markdown note into its folder", {"a"}, ExportFormat::markdownFolder, false, QStringLiteral("md"),
         {QStringLiteral("md/Title a.md")}, QStringLiteral("md/Title a.md")},
        {"a PDF-like format as ZIP", {"a"}, ExportFormat::html, true, QStringLiteral("z.zip"), {QStringLiteral("z.zip")},
         QStringLiteral("z.zip")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunRig r(c.format);
        const QString target = r.dir.filePath(c.target);
        ExportProgressDialog d(r.context(c.ids, c.format, c.zip), target, &r.service);
        runSync(d.follow());
        waitSaved(d);
        EXPECT_EQ(d.state(), QStringLiteral("completed"));
        for (const QString& f : c.files) EXPECT_TRUE(QFile::exists(r.dir.filePath(f))) << f.toStdString();
        EXPECT_EQ(d.shownPath(), r.dir.filePath(c.shown));
    }
}

TEST(ExportProgress, ASaveThatFailsIsTheErrorStateAndOpenFolderOpensTheFilesFolder) {
    RunRig r(ExportFormat::html);
    QFile blocker(r.dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder cannot be made where a file is.
    ExportProgressDialog bad(r.context({"a", "b"}, ExportFormat::html), r.dir.filePath(QStringLiteral("file/sub")),
                             &r.service);
    runSync(bad.follow());
    waitSaved(bad);
    EXPECT_EQ(bad.state(), QStringLiteral("error"));
    EXPECT_TRUE(bad.view()[QStringLiteral("message")].toString().startsWith(QStringLiteral("Save failed: ")));

    auto launcher = std::make_unique<MemoryUrlLauncher>();
    MemoryUrlLauncher* opened = launcher.get();
    UrlLauncher::setInstance(std::move(launcher));
    ExportProgressDialog good(r.context({"a"}, ExportFormat::html), r.dir.filePath(QStringLiteral("one.html")), &r.service);
    runSync(good.follow());
    waitSaved(good);
    good.openFolder();
    ASSERT_EQ(opened->opened().size(), 1);
    EXPECT_EQ(opened->opened().first().toLocalFile(), QDir::cleanPath(r.dir.path()));
    UrlLauncher::setInstance(nullptr);
}

TEST(ExportProgress, CancelStopsTheRunAtItsNextNote) {
    RunRig r;
    ExportContext ctx = r.context({"a", "b", "c"}, ExportFormat::markdownFolder);
    ExportProgressDialog d(ctx, r.dir.filePath(QStringLiteral("md")), &r.service);
    d.cancel();
    EXPECT_TRUE(d.cancelling());
    EXPECT_TRUE(d.view()[QStringLiteral("cancelling")].toBool());
    EXPECT_TRUE(ctx.cancelToken->isCancelled()) << "the dialog's context shares the token";
    runSync(d.follow());
    EXPECT_EQ(d.state(), QStringLiteral("cancelled"));
    EXPECT_EQ(d.view()[QStringLiteral("message")].toString(), QStringLiteral("Export was cancelled by user."));
    EXPECT_FALSE(QDir(r.dir.filePath(QStringLiteral("md"))).exists()) << "nothing saved";
}

class ExportDialogsViewTest : public DialogViewTest {};

TEST_F(ExportDialogsViewTest, ThePanelRunsAnExportFromItsChipsAndButtons) {
    for (bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        setInterfaceChinese(chinese);
        openWindow(900, 760);
        Rig r;
        r.answer = QStringLiteral("/out/folder");
        auto task = ExportPanelDialog::show(page(), r.request({QStringLiteral("n1")}, QStringLiteral("Plan")), r.services());
        shown();
        ASSERT_TRUE(top<ExportPanelDialog>());
        EXPECT_EQ(find(QStringLiteral("exportPanelTitle"))->property("text").toString(),
                  chinese ? QStringLiteral("导出笔记") : QStringLiteral("Export Notes"));
        QQuickItem* markdown = find(QStringLiteral("exportFormat_markdown"));
        ASSERT_TRUE(markdown);
        EXPECT_FALSE(find(QStringLiteral("exportFormat_pdf"))) << "no PDF writer: no PDF chip";
        click(markdown);
        shown();
        EXPECT_EQ(top<ExportPanelDialog>()->formatId(), QStringLiteral("markdown"));
        EXPECT_TRUE(shownItem(find(QStringLiteral("exportSwitch_includeFrontmatter"))));
        click(find(QStringLiteral("exportStart")));
        const std::optional<ExportResult> result = runSync(std::move(task));
        EXPECT_EQ(r.asked, QStringList{QStringLiteral("folder")});
        ASSERT_TRUE(result);
        EXPECT_EQ(r.ran->format, ExportFormat::markdownFolder);
        EXPECT_TRUE(goneSoon(QStringLiteral("exportPanel")));
    }
}

TEST_F(ExportDialogsViewTest, TheProgressDialogShowsTheResultUntilDone) {
    openWindow(900, 760);
    RunRig r(ExportFormat::html);
    auto task = ExportProgressDialog::show(page(), r.context({"a"}, ExportFormat::html), r.dir.filePath(QStringLiteral("a.html")));
    shown();
    auto* d = top<ExportProgressDialog>();
    ASSERT_TRUE(d);
    for (int i = 0; i < 300 && d->state() != QLatin1String("completed") && d->state() != QLatin1String("error"); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(shownItem(find(QStringLiteral("exportProgressTitle"))));
    EXPECT_TRUE(shownItem(find(QStringLiteral("exportDone"))));
    EXPECT_FALSE(shownItem(find(QStringLiteral("exportCancelRun")))) << "no Cancel once the run ended";
    click(find(QStringLiteral("exportDone")));
    runSync(std::move(task));
    EXPECT_TRUE(goneSoon(QStringLiteral("exportProgressDialog")));
}

}  // namespace export_dialogs_test
