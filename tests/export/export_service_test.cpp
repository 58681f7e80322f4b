#include "export/export_service.h"

#include "export/export_fixture.h"
#include "models/ink/ink_entity_codec.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace export_service_test {

using namespace export_fixture;

// A writer that records what it was given; `failOn` makes one title fail.
class FakeWriter : public BinaryExportRenderer {
public:
    FakeWriter(ExportFormat f, bool batch) : format_(f), batch_(batch) {}
    ExportFormat format() const override { return format_; }
    bool supportsBatch() const override { return batch_; }
    QCoro::Task<QByteArray> renderToBytes(const ExportDocument& doc, const ExportContext& context) override {
        context.cancelToken->throwIfCancelled();
        singles.append(doc.noteId);
        if (onRender) onRender(doc);
        if (doc.metadata.title == failOn) throw IoError(QStringLiteral("disk full"), {}, QStringLiteral("io"));
        co_return doc.noteId.toUtf8();
    }
    QCoro::Task<std::optional<ExportArtifact>> renderBatch(const QList<ExportDocument>& docs, const ExportContext& context) override {
        QStringList ids;
        for (const ExportDocument& d : docs) {
            context.cancelToken->throwIfCancelled();
            ids.append(d.noteId);
        }
        batches.append(ids.join(u','));
        ExportArtifact a;
        a.title = QStringLiteral("%1 Notes").arg(docs.size());
        a.bytes = ids.join(u',').toUtf8();
        a.fileName = suggestBatchFileName(docs, context);
        co_return a;
    }

    QStringList singles;
    QStringList batches;
    QString failOn = QStringLiteral("\x01never");
    std::function<void(const ExportDocument&)> onRender;

private:
    ExportFormat format_;
    bool batch_;
};

const char* kSimpleNote = R"({"doc": {"root": ["p"], "blocks": {"p": {"type": "paragraph", "content": {"text": "hello"}}}},
                              "meta": {"subtitle": "Sub", "drop_cap_enabled": true, "style_override": {"first_line_indent": false}}})";

struct ServiceRig {
    std::shared_ptr<FakeVault> vault = std::make_shared<FakeVault>();
    ExportService service;
    std::shared_ptr<FakeWriter> pdfVisual = std::make_shared<FakeWriter>(ExportFormat::pdf, true);
    std::shared_ptr<FakeWriter> pdfSemantic = std::make_shared<FakeWriter>(ExportFormat::pdf, true);
    std::shared_ptr<FakeWriter> word = std::make_shared<FakeWriter>(ExportFormat::doc, false);
    std::shared_ptr<FakeWriter> markdown = std::make_shared<FakeWriter>(ExportFormat::markdownFolder, false);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9)).toMSecsSinceEpoch());

    ServiceRig() {
        service.installPdfRenderers(pdfVisual, pdfSemantic);
        service.registerRenderer(ExportFormat::doc, word);
        service.registerRenderer(ExportFormat::markdownFolder, markdown);
        service.registerRenderer(ExportFormat::markdownZip, markdown);
        service.setClock(clock);
        for (const auto& w : {pdfVisual, pdfSemantic, word, markdown}) w->setClock(clock);
    }
    void addNote(const QString& id, const QString& title, const char* primary = kSimpleNote) {
        vault->addRecord(id, title);
        vault->primary.insert(id, parseJson(primary));
    }
    QList<ExportProgress> run(QStringList ids, ExportFormat format) { return runAll(service, contextFor(vault, std::move(ids), format)); }
};

const ExportResult& resultOf(const QList<ExportProgress>& events) {
    const auto* c = std::get_if<ExportProgressCompleted>(&events.last());
    if (!c) throw std::runtime_error("the run did not complete: " + describe(events.last()).toStdString());
    return c->result;
}

TEST(ExportService, ReportsEachNoteAndCombinesThePdf) {
    ServiceRig r;
    r.addNote(QStringLiteral("a"), QStringLiteral("Alpha"));
    r.vault->addRecord(QStringLiteral("b"), QStringLiteral("Beta"));  // neither blocks nor Markdown
    r.addNote(QStringLiteral("c"), QStringLiteral("Gamma"));
    const QList<ExportProgress> events = r.run({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, ExportFormat::pdf);
    EXPECT_EQ(describeAll(events), (QStringList{
                                       QStringLiteral("Preparing"),
                                       QStringLiteral("Processing 0/3 : Loading note..."),
                                       QStringLiteral("Processing 0/3 Alpha: Converting..."),
                                       QStringLiteral("Processing 1/3 : Loading note..."),
                                       QStringLiteral("Processing 1/3 Beta: Converting..."),
                                       QStringLiteral("Processing 2/3 : Loading note..."),
                                       QStringLiteral("Processing 2/3 Gamma: Converting..."),
                                       QStringLiteral("Processing 3/3 : Rendering PDF..."),
                                       QStringLiteral("Completed 1 artifacts, 1 failures"),
                                   }));
    const ExportResult& result = resultOf(events);
    EXPECT_EQ(r.pdfVisual->batches, QStringList{QStringLiteral("a,c")});
    EXPECT_TRUE(r.pdfVisual->singles.isEmpty());
    EXPECT_EQ(result.artifacts.first().fileName, QStringLiteral("Work_2notes_2025-03-01_14-05-09.pdf"));
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures.first(), (ExportFailure{QStringLiteral("Beta"), QStringLiteral("Exception: No content found for note")}));
    EXPECT_FALSE(result.outputPath.has_value());
}

TEST(ExportService, ChoosesThePdfWriterAndRendersOneNoteAlone) {
    ServiceRig r;
    EXPECT_EQ(r.service.pdfRendererType(), PdfRendererType::visual);
    r.service.setPdfRenderer(PdfRendererType::semantic);
    EXPECT_EQ(r.service.pdfRendererType(), PdfRendererType::semantic);
    r.addNote(QStringLiteral("a"), QStringLiteral("Alpha"));
    r.addNote(QStringLiteral("b"), QStringLiteral("Beta"));
    const ExportResult one = resultOf(r.run({QStringLiteral("a")}, ExportFormat::pdf));
    EXPECT_EQ(r.pdfSemantic->singles, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(r.pdfSemantic->batches.isEmpty());
    EXPECT_EQ(one.artifacts.first().fileName, QStringLiteral("Alpha.pdf"));
    const ExportResult two = resultOf(r.run({QStringLiteral("a"), QStringLiteral("b")}, ExportFormat::pdf));
    EXPECT_EQ(r.pdfSemantic->batches, QStringList{QStringLiteral("a,b")});
    EXPECT_EQ(two.artifacts.size(), 1);
    EXPECT_TRUE(r.pdfVisual->singles.isEmpty() && r.pdfVisual->batches.isEmpty());
}

TEST(ExportService, WritesEachNoteApartUnderNamesOfItsOwn) {
    ServiceRig r;
    r.addNote(QStringLiteral("a"), QStringLiteral("Plan"));
    r.addNote(QStringLiteral("b"), QStringLiteral("plan"));
    r.addNote(QStringLiteral("c"), QStringLiteral("Plan?"));
    r.addNote(QStringLiteral("d"), QStringLiteral("   "));
    r.addNote(QStringLiteral("e"), QString());
    const ExportResult result = resultOf(r.run({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                                QStringLiteral("e")},
                                               ExportFormat::doc));
    QStringList names;
    for (const ExportArtifact& a : result.artifacts) names.append(a.fileName);
    // Equal names overwrote each other in a folder or a ZIP while both counted.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Plan.docx"), QStringLiteral("plan (2).docx"), QStringLiteral("Plan_.docx"),
                                  QStringLiteral("note_2025-03-01_14-05-09.docx"), QStringLiteral("note_2025-03-01_14-05-09 (2).docx")}));
    EXPECT_EQ(result.artifacts.first().bytes, QByteArray("a"));
}

TEST(ExportService, ANoteThatFailsToRenderIsRecordedAndTheOthersGoOn) {
    ServiceRig r;
    r.addNote(QStringLiteral("a"), QStringLiteral("Alpha"));
    r.addNote(QStringLiteral("b"), QStringLiteral("Beta"));
    r.word->failOn = QStringLiteral("Alpha");
    // A loader error fails its note alone.
    r.vault->primary.insert(QStringLiteral("c"), parseJson(R"({"doc": {"root": ["h"], "blocks": {"h": {"type": "heading", "attrs": {"level": "x"}}}}})"));
    const ExportResult result = resultOf(r.run({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}, ExportFormat::doc));
    ASSERT_EQ(result.artifacts.size(), 1);
    EXPECT_EQ(result.artifacts.first().title, QStringLiteral("Beta"));
    ASSERT_EQ(result.failures.size(), 2);
    EXPECT_EQ(result.failures[0].noteTitle, QStringLiteral("c"));  // no record: its id
    EXPECT_TRUE(result.failures[0].message.contains(QStringLiteral("\"level\""))) << result.failures[0].message.toStdString();
    EXPECT_EQ(result.failures[1], (ExportFailure{QStringLiteral("Alpha"), QStringLiteral("Render failed: disk full")}));
}

TEST(ExportService, EveryNoteFailingCallsNoWriter) {
    ServiceRig r;
    const QList<ExportProgress> events = r.run({QStringLiteral("x"), QStringLiteral("y")}, ExportFormat::doc);
    const ExportResult& result = resultOf(events);
    EXPECT_TRUE(result.artifacts.isEmpty());
    EXPECT_EQ(result.failures.size(), 2);
    EXPECT_EQ(result.failures.first().noteTitle, QStringLiteral("x"));
    EXPECT_TRUE(r.word->singles.isEmpty());
    EXPECT_FALSE(describeAll(events).join(u'|').contains(QStringLiteral("Rendering")));
}

TEST(ExportService, AFormatWithoutWriterEndsAtOnce) {
    ServiceRig r;
    r.addNote(QStringLiteral("a"), QStringLiteral("Alpha"));
    const QList<ExportProgress> events = r.run({QStringLiteral("a")}, ExportFormat::latex);
    EXPECT_EQ(describeAll(events), (QStringList{QStringLiteral("Preparing"), QStringLiteral("Error: Unsupported format: LaTeX")}));
    EXPECT_TRUE(r.vault->loadedDrafts.isEmpty());
}

TEST(ExportService, CancellingStopsBeforeTheNextNote) {
    ServiceRig r;
    for (const char* id : {"a", "b", "c"}) r.addNote(QString::fromLatin1(id), QString::fromLatin1(id).toUpper());
    ExportContext context = contextFor(r.vault, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, ExportFormat::doc);
    r.vault->onDraftLoad = [token = context.cancelToken](const QString& id) {
        if (id == u"b") token->cancel();
    };
    const QList<ExportProgress> events = runAll(r.service, context);
    EXPECT_EQ(describeAll(events).last(), QStringLiteral("Cancelled"));
    EXPECT_EQ(r.vault->loadedDrafts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(r.word->singles.isEmpty());
}

// The events of a run whose token is set once "Rendering" is reported.
QCoro::Task<QList<ExportProgress>> collectCancellingAtRendering(QCoro::AsyncGenerator<ExportProgress> events,
                                                                std::shared_ptr<CancelToken> token) {
    QList<ExportProgress> out;
    auto it = co_await events.begin();
    while (it != events.end()) {
        out.append(*it);
        const auto* p = std::get_if<ExportProgressProcessing>(&*it);
        if (p && p->current == p->total) token->cancel();
        co_await ++it;
    }
    co_return out;
}

TEST(ExportService, CancellingWhileRendering) {
    // One by one: the document in hand fails, then the run ends cancelled.
    ServiceRig r;
    for (const char* id : {"a", "b"}) r.addNote(QString::fromLatin1(id), QString::fromLatin1(id).toUpper());
    ExportContext context = contextFor(r.vault, {QStringLiteral("a"), QStringLiteral("b")}, ExportFormat::doc);
    r.word->onRender = [token = context.cancelToken](const ExportDocument&) { token->cancel(); };
    EXPECT_EQ(describeAll(runAll(r.service, context)).last(), QStringLiteral("Cancelled"));
    EXPECT_EQ(r.word->singles, QStringList{QStringLiteral("a")});

    // Combined: the service checks only before notes and documents, so a
    // cancel after the rendering began is the writer's to notice.
    ServiceRig combined;
    for (const char* id : {"a", "b"}) combined.addNote(QString::fromLatin1(id), QString::fromLatin1(id).toUpper());
    const ExportContext pdf = contextFor(combined.vault, {QStringLiteral("a"), QStringLiteral("b")}, ExportFormat::pdf);
    const QList<ExportProgress> events =
        coro::waitFor(collectCancellingAtRendering(combined.service.runExport(pdf), pdf.cancelToken));
    EXPECT_EQ(describeAll(events).last(), QStringLiteral("Error: Rendering failed: Export was cancelled"));
    EXPECT_TRUE(combined.pdfVisual->batches.isEmpty());
}

TEST(ExportService, FallsBackToTheNotesMarkdown) {
    ServiceRig r;
    r.vault->addRecord(QStringLiteral("m"), QStringLiteral("From Markdown"));
    r.vault->markdown.insert(QStringLiteral("m"), QStringLiteral("---\ntitle: x\n---\n\n# Head\n#nospace\n####### seven\n"
                                                                 "- [x] done\n- [ ] open\n* star\n12. twelve\n> quote\n---\n"
                                                                 "```js\nlet a;\n\n```\nplain  \n```\nlost"));
    r.vault->markdown.insert(QStringLiteral("r"), QStringLiteral("---\nno closing line"));
    QList<ExportDocument> seen;
    r.markdown->onRender = [&seen](const ExportDocument& d) { seen.append(d); };
    const ExportResult result = resultOf(r.run({QStringLiteral("m"), QStringLiteral("r")}, ExportFormat::markdownFolder));
    ASSERT_EQ(seen.size(), 2);
    QStringList blocks;
    for (const ExportBlock& b : seen[0].blocks) {
        blocks.append(QStringLiteral("%1 %2 %3 %4").arg(b.id, export_types::name(b.type), b.run.text).arg(b.listNumber.value_or(0)));
    }
    EXPECT_EQ(blocks, (QStringList{QStringLiteral("md-0 heading Head 0"), QStringLiteral("md-1 paragraph #nospace 0"),
                                   QStringLiteral("md-2 paragraph ####### seven 0"), QStringLiteral("md-3 todoItem done 0"),
                                   QStringLiteral("md-4 todoItem open 0"), QStringLiteral("md-5 listItem star 0"),
                                   QStringLiteral("md-6 listItem twelve 12"), QStringLiteral("md-7 blockquote quote 0"),
                                   QStringLiteral("md-8 hr  0"), QStringLiteral("md-9 codeBlock let a;\n 0"),
                                   QStringLiteral("md-10 paragraph plain   0")}));
    EXPECT_EQ(seen[0].blocks[0].headingLevel(), 1);
    EXPECT_TRUE(seen[0].blocks[3].isChecked());
    EXPECT_FALSE(seen[0].blocks[4].isChecked());
    EXPECT_TRUE(seen[0].blocks[6].isOrderedList());
    EXPECT_EQ(seen[0].blocks[9].codeLanguage(), QStringLiteral("js"));
    EXPECT_EQ(seen[0].metadata.title, QStringLiteral("From Markdown"));
    // No closing line: the text stays whole and its first line is a rule.
    ASSERT_EQ(seen[1].blocks.size(), 2);
    EXPECT_EQ(seen[1].blocks[0].type, ExportBlockType::hr);
    EXPECT_EQ(seen[1].metadata.title, QStringLiteral("Untitled"));
    EXPECT_EQ(seen[1].metadata.created, r.clock->nowLocal());
    EXPECT_EQ(result.warnings, (QList<ExportWarning>{{QStringLiteral("From Markdown")}, {QStringLiteral("Untitled")}}));
}

TEST(ExportService, BuildsMetadataAndCollectsResources) {
    ServiceRig r;
    r.addNote(QStringLiteral("a"), QStringLiteral("Alpha"),
              R"({"doc": {"root": ["i"], "blocks": {"i": {"type": "image", "content": {"url": "att://p.png"}}}},
                  "meta": {"header_preset_id": "clean", "drop_cap_enabled": true, "page_ink_blob_id": "ink"}})");
    r.vault->records[QStringLiteral("a")].tags = {QStringLiteral("t")};
    r.vault->records[QStringLiteral("a")].pinned = true;
    r.vault->records[QStringLiteral("a")].kind = QStringLiteral("journal");
    r.vault->attachments.insert(QStringLiteral("a:p.png"), fixtureBytes(QStringLiteral("photo.png")));
    r.vault->attachments.insert(QStringLiteral("a:ink"), QByteArray("ink"));
    r.addNote(QStringLiteral("b"), QStringLiteral("Beta"));
    ExportContext context = contextFor(r.vault, {QStringLiteral("a"), QStringLiteral("b")}, ExportFormat::doc);
    context.options.editorFirstLineIndent = true;
    QList<ExportDocument> seen;
    r.word->onRender = [&seen](const ExportDocument& d) { seen.append(d); };
    const ExportResult result = resultOf(runAll(r.service, context));
    ASSERT_EQ(seen.size(), 2);
    const ExportMetadata& m = seen[0].metadata;
    EXPECT_EQ(m.tags, QStringList{QStringLiteral("t")});
    EXPECT_TRUE(m.pinned);
    EXPECT_EQ(m.kind, QStringLiteral("journal"));
    EXPECT_EQ(m.headerPresetId, QStringLiteral("clean"));
    EXPECT_TRUE(m.dropCap);
    EXPECT_EQ(m.firstLineIndent, true);  // the option, the note saying nothing
    EXPECT_EQ(m.created, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
    EXPECT_FALSE(seen[0].hasPageInk());  // page ink is off by default
    EXPECT_EQ(seen[1].metadata.firstLineIndent, false);  // the note's own style
    EXPECT_EQ(seen[1].metadata.subtitle, QStringLiteral("Sub"));
    ASSERT_EQ(result.resources.size(), 1);
    EXPECT_EQ(result.resources.keys(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(result.resources.find(QStringLiteral("a"))->find(QStringLiteral("p.png"))->width(), 37);
}

TEST(ExportService, ExportSingleGivesTheResult) {
    ServiceRig r;
    r.addNote(QStringLiteral("a"), QStringLiteral("Alpha"));
    const ExportContext context = contextFor(r.vault, {QStringLiteral("a"), QStringLiteral("b")}, ExportFormat::doc);
    const ExportResult one = coro::waitFor(r.service.exportSingle(context, QStringLiteral("a")));
    EXPECT_EQ(one.artifacts.size(), 1);
    EXPECT_EQ(r.vault->loadedDrafts, QStringList{QStringLiteral("a")});

    const ExportResult error = coro::waitFor(r.service.exportSingle(contextFor(r.vault, {QStringLiteral("a")}, ExportFormat::html), QStringLiteral("a")));
    EXPECT_EQ(error.failures, (QList<ExportFailure>{{QStringLiteral("a"), QStringLiteral("Unsupported format: HTML")}}));

    ExportContext cancelled = contextFor(r.vault, {QStringLiteral("a")}, ExportFormat::doc);
    cancelled.cancelToken->cancel();
    const ExportResult none = coro::waitFor(r.service.exportSingle(cancelled, QStringLiteral("a")));
    EXPECT_TRUE(none.artifacts.isEmpty() && none.failures.isEmpty());
}


// A drawing leaves as the picture its block shows, its strokes from the
// note's blob on white paper; a blob that does not read leaves the block as
// stored and the export goes on.
TEST(ExportService, DrawingsLeaveAsPicturesOfTheirStrokes) {
    ServiceRig r;
    r.service.setInkCanvasRasterizer(ExportService::drawingRasterizer());
    const char* note = R"({"doc": {"root": ["d", "e"], "blocks": {
        "d": {"type": "ink_canvas", "content": {}, "attrs": {"width": 400, "height": 300, "stroke_blob_id": "strokes.ink"}},
        "e": {"type": "ink_canvas", "content": {}, "attrs": {"width": 400, "height": 300, "stroke_blob_id": "broken.ink"}}}}})";
    r.addNote(QStringLiteral("a"), QStringLiteral("Sketch"), note);
    InkStroke stroke;
    stroke.id = 1;
    stroke.color = 0xFF1565C0;
    stroke.width = 14;
    for (int i = 0; i < 20; ++i) stroke.points.append(InkPoint(40 + 15 * i, 150));
    r.vault->attachments.insert(QStringLiteral("a:strokes.ink"), encodeStrokeBlob({stroke}));
    r.vault->attachments.insert(QStringLiteral("a:broken.ink"), QByteArray("not ink"));
    QList<ExportDocument> seen;
    r.word->onRender = [&seen](const ExportDocument& d) { seen.append(d); };
    const ExportResult result = resultOf(r.run({QStringLiteral("a")}, ExportFormat::doc));
    EXPECT_TRUE(result.failures.isEmpty());
    ASSERT_EQ(seen.size(), 1);
    const ExportBlock& drawn = seen[0].blocks[0];
    ASSERT_TRUE(drawn.attrs.contains("resourceId")) << json::dumpString(drawn.attrs).toStdString();
    const ResolvedResource* picture = seen[0].resources.find(QString::fromStdString(drawn.attrs["resourceId"].get<std::string>()));
    ASSERT_TRUE(picture);
    const QImage image = QImage::fromData(picture->data(), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white)) << "white paper";
    const QColor ink = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_LT(ink.red(), 80);
    EXPECT_GT(ink.blue(), 150);
    EXPECT_FALSE(seen[0].blocks[1].attrs.contains("resourceId"));
}

}  // namespace export_service_test
