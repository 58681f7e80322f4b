// Legacy Markdown notes edited in the rich editor: when their body takes the
// editor's Markdown (idle policy, leaving, Ctrl+S, imports, disposal) and
// which caller the storage log names.
#include "editor_pane_fixture.h"

#include "services/diagnostics/diagnostic_log.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor_pane/editor_pane_inserts.h"

#include <QtCore/QTemporaryDir>

namespace editor_pane_markdown_export_test {

using namespace editor_pane_test;

class EditorPaneMarkdownExportTest : public EditorPaneTest {
protected:
    void TearDown() override {
        EditorPaneTest::TearDown();
        DiagnosticLog::instance().disposeFileLog();
    }

    std::shared_ptr<NoteEntry> legacyNote(const QString& name, const QString& body = QStringLiteral("first")) {
        return std::make_shared<NoteEntry>(path(QStringLiteral("notes/") + name + QStringLiteral(".md")),
                                           NoteMeta(name), body);
    }

    EditorPaneState& mountWith(std::shared_ptr<NoteEntry> note, const QString& policy, qint64 idleMs,
                               std::function<QCoro::Task<std::optional<QString>>(QString)> importer = {}) {
        EditorPaneArgs a = argsFor(std::move(note));
        a.settings.markdownExportPolicy = policy;
        a.settings.markdownExportIdleMs = idleMs;
        a.onImportAttachment = std::move(importer);
        panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
        EditorPaneState& pane = *panes.back();
        runSync(pane.load());
        frame(pane);
        return pane;
    }

    // The callers of every export the storage log recorded so far.
    QStringList loggedCallers() {
        DiagnosticLog& diag = DiagnosticLog::instance();
        runSync(diag.flush());
        QFile f(*diag.logFilePath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList callers;
        static const QRegularExpression line(QStringLiteral("action=mdExport .* caller=(\\S+)"));
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = line.match(l);
            if (m.hasMatch()) callers << m.captured(1);
        }
        return callers;
    }
};

// Typing arms the export after the policy's pause; "onLeaveOnly" waits for
// the leave, an unknown policy exports when its timer fires.
TEST_F(EditorPaneMarkdownExportTest, ThePolicyDecidesWhenTheBodyTakesTheTypedText) {
    struct Case {
        const char* policy;
        qint64 idleMs;
        bool exportsWhileShown;
    };
    const Case cases[] = {{"", 0, true}, {"onIdle", 300, true}, {"someday", 300, true}, {"onLeaveOnly", 300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        auto note = legacyNote(QStringLiteral("n") + QString::fromLatin1(c.policy));
        EditorPaneState& pane = mountWith(note, QString::fromLatin1(c.policy), c.idleMs);
        const int changesBefore = contentChanges;
        typeAtEnd(pane, QStringLiteral(" typed"));
        advance(1s);  // the editor's poll emits the draft
        if (c.idleMs == 0) {
            EXPECT_TRUE(pane.part<EditorPaneSaveChain>()->mdExportPending());
            EXPECT_EQ(note->text(), QStringLiteral("first")) << "0 means 1,200 ms, not at once";
        }
        advance(2s);
        if (c.exportsWhileShown) {
            EXPECT_TRUE(note->text().contains(QStringLiteral("first typed"))) << qPrintable(note->text());
            EXPECT_FALSE(pane.part<EditorPaneSaveChain>()->mdExportPending());
            EXPECT_EQ(contentChanges, changesBefore + 1);
        } else {
            advance(10s);
            EXPECT_TRUE(pane.part<EditorPaneSaveChain>()->mdExportPending());
            EXPECT_EQ(note->text(), QStringLiteral("first"));
            EXPECT_TRUE(pane.flushWysMarkdownBeforeLeave());
            EXPECT_TRUE(note->text().contains(QStringLiteral("first typed")));
        }
        EXPECT_FALSE(pane.flushWysMarkdownBeforeLeave()) << "nothing is owed any more";
        panes.clear();
    }
}

// A later keystroke restarts the pause: the first timer finds the edit too recent.
TEST_F(EditorPaneMarkdownExportTest, TypingAgainPostponesTheIdleExport) {
    auto note = legacyNote(QStringLiteral("again"));
    EditorPaneState& pane = mountWith(note, QStringLiteral("onIdle"), 3000);
    typeAtEnd(pane, QStringLiteral(" a"));
    advance(2s);
    typeAtEnd(pane, QStringLiteral(" b"));
    advance(2s);
    EXPECT_EQ(note->text(), QStringLiteral("first")) << "the second edit's pause has not passed";
    advance(3s);
    EXPECT_TRUE(note->text().contains(QStringLiteral("first a b"))) << qPrintable(note->text());
}

TEST_F(EditorPaneMarkdownExportTest, ANoteStoredAsDocumentIsNeverExported) {
    auto note = newNote(QStringLiteral("Doc"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    const QString body = note->text();
    typeAtEnd(pane, QStringLiteral(" more"));
    advance(3s);
    EXPECT_FALSE(pane.part<EditorPaneSaveChain>()->mdExportPending());
    EXPECT_FALSE(pane.flushWysMarkdownBeforeLeave());
    EXPECT_EQ(note->text(), body);
}

// Ctrl+S, a pasted picture, a switch and the disposal each export at once and
// name themselves; an import that ends after a switch leaves the new note be.
TEST_F(EditorPaneMarkdownExportTest, EveryImmediateExportNamesItsCaller) {
    QTemporaryDir logDir;
    runSync(DiagnosticLog::instance().initFileLog(logDir.path(), true));
    ASSERT_TRUE(DiagnosticLog::instance().fileLogEnabled());
    auto importer = [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("att://pic.png"); };

    auto a = legacyNote(QStringLiteral("a"));
    auto b = legacyNote(QStringLiteral("b"), QStringLiteral("bee"));
    EditorPaneState& pane = mountWith(a, QStringLiteral("onLeaveOnly"), 0, importer);

    typeAtEnd(pane, QStringLiteral(" one"));
    advance(1s);
    runSync(pane.manualSave());
    EXPECT_TRUE(a->text().contains(QStringLiteral("first one")));

    // The picture's import writes the body after the frame, without a pause.
    typeAtEnd(pane, QStringLiteral(" two"));
    advance(1s);
    ASSERT_TRUE(runSync(pane.part<EditorPaneInserts>()->savePastedImageForWys(QByteArray("\x89PNG\r\n\x1a\n", 8))).has_value());
    EXPECT_FALSE(a->text().contains(QStringLiteral("two"))) << "not before the frame";
    frame(pane);
    EXPECT_TRUE(a->text().contains(QStringLiteral("first one two"))) << qPrintable(a->text());

    typeAtEnd(pane, QStringLiteral(" three"));
    advance(1s);
    pane.updateArgs(argsFor(b));
    EXPECT_TRUE(a->text().contains(QStringLiteral("first one two three")));
    advance(0ms);  // the new note's restore starts after the frame
    ASSERT_TRUE(pumpUntil([&] { return pane.isLoaded(); }));
    frame(pane);
    EXPECT_FALSE(pane.part<EditorPaneSaveChain>()->mdExportPending()) << "nothing owed to the note just opened";

    typeAtEnd(pane, QStringLiteral(" four"));
    advance(1s);
    panes.clear();
    EXPECT_TRUE(b->text().contains(QStringLiteral("bee four"))) << qPrintable(b->text());

    EXPECT_EQ(loggedCallers(), (QStringList{QStringLiteral("ctrl-s"), QStringLiteral("pasteImage"),
                                            QStringLiteral("switch-note"), QStringLiteral("dispose")}));
    DiagnosticLog::instance().disposeFileLog();
}

TEST_F(EditorPaneMarkdownExportTest, AnImportEndingAfterASwitchSkipsTheImmediateExport) {
    QTemporaryDir logDir;
    runSync(DiagnosticLog::instance().initFileLog(logDir.path(), true));
    auto a = legacyNote(QStringLiteral("a"));
    auto b = legacyNote(QStringLiteral("b"), QStringLiteral("bee"));
    EditorPaneState* shown = nullptr;
    // The user opens B while A's picture is still being stored.
    auto importer = [&](QString) -> QCoro::Task<std::optional<QString>> {
        shown->updateArgs(argsFor(b));
        co_return QStringLiteral("att://pic.png");
    };
    EditorPaneState& pane = mountWith(a, QStringLiteral("onLeaveOnly"), 0, importer);
    shown = &pane;
    ASSERT_TRUE(runSync(pane.part<EditorPaneInserts>()->savePastedImageForWys(QByteArray("GIF89a"))).has_value());
    advance(0ms);
    ASSERT_TRUE(pumpUntil([&] { return pane.isLoaded(); }));
    frame(pane);
    EXPECT_EQ(b->text(), QStringLiteral("bee"));
    EXPECT_TRUE(pane.part<EditorPaneSaveChain>()->mdExportPending()) << "the idle export now concerns B";
    EXPECT_FALSE(loggedCallers().contains(QStringLiteral("pasteImage")));
    DiagnosticLog::instance().disposeFileLog();
}

// Leaving the rich editor for the source text: the body takes the edits
// first (it used to be skipped once the mode had changed).
TEST_F(EditorPaneMarkdownExportTest, LeavingRichModeExportsTheEditsFirst) {
    auto note = legacyNote(QStringLiteral("mode"));
    EditorPaneState& pane = mountWith(note, QStringLiteral("onLeaveOnly"), 0);
    typeAtEnd(pane, QStringLiteral(" typed"));
    advance(1s);
    EditorPaneArgs source = pane.args();
    source.settings.previewMode = QStringLiteral("source");
    pane.updateArgs(std::move(source));
    EXPECT_TRUE(note->text().contains(QStringLiteral("first typed"))) << qPrintable(note->text());
}

}  // namespace editor_pane_markdown_export_test
