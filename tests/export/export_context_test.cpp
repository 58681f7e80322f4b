#include "export/export_context.h"

#include "export/export_fixture.h"
#include "export/renderers/export_renderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace export_context_test {

using namespace export_fixture;

TEST(ExportContextBuilder, NamesTheFirstMissingPiece) {
    const ExportContext full = contextFor(std::make_shared<FakeVault>(), {QStringLiteral("n")}, ExportFormat::pdf);
    auto builder = [&full] {
        ExportContextBuilder b;
        b.noteIds = full.noteIds;
        b.format = full.format;
        b.vaultPath = QString();
        b.vaultName = QString();
        b.loadDraftJson = full.loadDraftJson;
        b.loadMarkdown = full.loadMarkdown;
        b.resolveResource = full.resolveResource;
        b.getMetadata = full.getMetadata;
        b.listAttachments = full.listAttachments;
        return b;
    };
    struct Case {
        std::function<void(ExportContextBuilder&)> drop;
        const char* message;
    };
    const QList<Case> cases = {
        {[](ExportContextBuilder& b) { b = ExportContextBuilder(); }, "noteIds is required and must not be empty"},
        {[](ExportContextBuilder& b) { b.noteIds = QStringList(); }, "noteIds is required and must not be empty"},
        {[](ExportContextBuilder& b) { b.format.reset(); }, "format is required"},
        {[](ExportContextBuilder& b) { b.vaultPath.reset(); }, "vaultPath is required"},
        {[](ExportContextBuilder& b) { b.vaultName.reset(); }, "vaultName is required"},
        {[](ExportContextBuilder& b) { b.loadDraftJson = nullptr; }, "loadDraftJson callback is required"},
        {[](ExportContextBuilder& b) { b.loadMarkdown = nullptr; }, "loadMarkdown callback is required"},
        {[](ExportContextBuilder& b) { b.resolveResource = nullptr; }, "resolveResource callback is required"},
        {[](ExportContextBuilder& b) { b.getMetadata = nullptr; }, "getMetadata callback is required"},
        {[](ExportContextBuilder& b) { b.listAttachments = nullptr; }, "listAttachments callback is required"},
    };
    for (const Case& c : cases) {
        ExportContextBuilder b = builder();
        c.drop(b);
        try {
            b.build();
            ADD_FAILURE() << "built without: " << c.message;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
    }
    // Empty folder and name texts pass; the options start as the defaults.
    const ExportContext built = builder().build();
    EXPECT_EQ(built.options, ExportOptions());
    EXPECT_FALSE(built.cancelToken->isCancelled());
}

TEST(ExportContext, ASingleNoteContextSharesTheCancelToken) {
    const ExportContext all = contextFor(std::make_shared<FakeVault>(), {QStringLiteral("a"), QStringLiteral("b")}, ExportFormat::pdf);
    const ExportContext one = all.forSingleNote(QStringLiteral("b"));
    EXPECT_EQ(one.noteIds, QStringList{QStringLiteral("b")});
    EXPECT_EQ(one.vaultName, all.vaultName);
    all.cancelToken->cancel();
    EXPECT_TRUE(one.cancelToken->isCancelled());
    EXPECT_THROW(one.cancelToken->throwIfCancelled(), CancelledException);
    try {
        one.cancelToken->throwIfCancelled();
    } catch (const CancelledException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Export was cancelled"));
    }
    // A context of its own has a token of its own.
    const ExportContext other = contextFor(std::make_shared<FakeVault>(), {QStringLiteral("a")}, ExportFormat::pdf);
    EXPECT_FALSE(other.cancelToken->isCancelled());
}

class NamingRenderer : public TextExportRenderer {
public:
    explicit NamingRenderer(ExportFormat f) : format_(f) {}
    ExportFormat format() const override { return format_; }
    QCoro::Task<QString> renderToString(const ExportDocument& doc, const ExportContext&) override { co_return doc.metadata.title; }

private:
    ExportFormat format_;
};

TEST(ExportRenderer, NamesFilesByTitleAndFormat) {
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 321)).toMSecsSinceEpoch());
    struct Case {
        QString title;
        ExportFormat format;
        QString name;
    };
    const QList<Case> cases = {
        {QStringLiteral("a/b: c?"), ExportFormat::pdf, QStringLiteral("a_b_ c_.pdf")},
        {QStringLiteral("two  spaces\tand\u3000wide"), ExportFormat::html, QStringLiteral("two spaces and wide.html")},
        {QStringLiteral("line\nbreak"), ExportFormat::latex, QStringLiteral("line_break.tex")},
        {QStringLiteral("Q3: plan/notes?"), ExportFormat::doc, QStringLiteral("Q3_ plan_notes_.docx")},
        {QStringLiteral("zip note"), ExportFormat::markdownZip, QStringLiteral("zip note.zip")},
        {QStringLiteral("中文 😀"), ExportFormat::notesPackage, QStringLiteral("中文 😀.qvn")},
        // A blank title made a hidden ".md".
        {QString(), ExportFormat::markdownFolder, QStringLiteral("note_2024-03-05_14-07-09.md")},
        {QStringLiteral("  \t "), ExportFormat::pdf, QStringLiteral("note_2024-03-05_14-07-09.pdf")},
        {QStringLiteral("***"), ExportFormat::pdf, QStringLiteral("___.pdf")},
    };
    for (const Case& c : cases) {
        NamingRenderer r(c.format);
        r.setClock(clock);
        ExportDocument doc;
        doc.metadata.title = c.title;
        EXPECT_EQ(r.suggestFileName(doc), c.name) << c.title.toStdString();
    }
    NamingRenderer r(ExportFormat::pdf);
    r.setClock(clock);
    ExportContext context;
    context.vaultName = QStringLiteral("My Vault");
    EXPECT_EQ(r.suggestBatchFileName(QList<ExportDocument>(3), context), QStringLiteral("My Vault_3notes_2024-03-05_14-07-09.pdf"));
    EXPECT_EQ(ExportRenderer::timestamp(*clock), QStringLiteral("2024-03-05_14-07-09"));

    ExportDocument doc;
    doc.metadata.title = QStringLiteral("T");
    const ExportArtifact a = coro::waitFor(r.renderDocument(doc, context));
    EXPECT_EQ(a.title, QStringLiteral("T"));
    EXPECT_EQ(a.text, QStringLiteral("T"));
    EXPECT_FALSE(a.bytes.has_value());
    EXPECT_EQ(a.fileName, QStringLiteral("T.pdf"));
    EXPECT_FALSE(coro::waitFor(r.renderBatch({doc, doc}, context)).has_value());
}

}  // namespace export_context_test
