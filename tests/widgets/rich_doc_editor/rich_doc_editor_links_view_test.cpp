// Links in a real editor window on the offscreen platform: typing "[[Pl",
// Down and Enter links a note; the link menu's Remove Link; the link dialog
// drawn over the editor.
#include "editor_state_fixture.h"

#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "utils/coro.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace rich_doc_editor_links_view_test {

using namespace editor_state_fixture;

class LinksViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        // As in the app, the window's content belongs to a QML engine.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlEngine::setContextForObject(window.contentItem(), engine.rootContext());
        window.resize(900, 600);
        editor = new RichDocEditor(window.contentItem());
        editor->setSize(QSizeF(900, 600));
        editor->setTimerSource(timers, timers->clock());
        RichDocEditorParams p;
        p.noteId = QStringLiteral("note");
        p.initialMarkdown = QStringLiteral("Start here");
        p.queryWikiLinks = [](const QString& q) {
            QStringList out;
            for (const QString t : {"Plaza", "Plan", "Other"}) {
                if (t.contains(q, Qt::CaseInsensitive)) out << t;
            }
            return out;
        };
        editor->setParams(std::move(p));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        editor->surface()->forceActiveFocus();
        frames();
    }
    void TearDown() override {
        delete editor;
        editor = nullptr;
        Clipboard::setInstance(nullptr);
    }
    void frames() {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 5 && editor->state()->frames().hasPendingFrameCallbacks(); ++i)
                editor->state()->frames().runPostFrameCallbacks();
            timers->advance(0ms);
            QCoreApplication::processEvents();
        }
    }
    QString firstId() const { return editor->state()->document()->nodeAt(0)->id(); }
    QString firstText() const { return asText(editor->state()->document()->nodeAt(0))->text().text(); }
    static QQuickItem* findItem(QQuickItem* root, const QString& name) {
        if (!root) return nullptr;
        if (root->objectName() == name) return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = findItem(child, name)) return found;
        }
        return nullptr;
    }
    QQuickItem* find(const QString& name) const { return findItem(editor->menusOverlay(), name); }
    void key(int k) {
        QTest::keyClick(&window, Qt::Key(k));
        frames();
    }
    void typeText(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(&window, c.toLatin1());
            frames();
        }
    }
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        frames();
    }
    QQmlEngine engine;
    QQuickWindow window;
    RichDocEditor* editor = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
};

TEST_F(LinksViewTest, BracketsDownEnterLinksTheSecondTitle) {
    RichDocEditorState* s = editor->state();
    s->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(firstId(), firstText().size()))));
    frames();
    typeText(" [[Pl");
    ASSERT_TRUE(s->links().wikiCompletion().showing);
    QQuickItem* list = find(QStringLiteral("wikiCompletionList"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    key(Qt::Key_Down);
    EXPECT_EQ(s->links().wikiCompletion().selected, 1);
    key(Qt::Key_Return);
    EXPECT_FALSE(s->links().wikiCompletion().showing);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(firstText().contains(QStringLiteral("Plan"))) << firstText().toStdString();
    EXPECT_EQ(editor->state()->document()->nodeCount(), 1) << "Enter went to the list, not the text";
    key(Qt::Key_End);
    const auto& text = asText(s->document()->nodeAt(0))->text();
    const int at = int(text.text().indexOf(QStringLiteral("Plan")));
    ASSERT_GE(at, 0);
    bool linked = false;
    for (const auto& a : text.attributionsAt(at)) {
        if (const auto* w = dynamic_cast<const WikiLinkAttribution*>(a.get())) linked = w->target() == "Plan";
    }
    EXPECT_TRUE(linked);
}

TEST_F(LinksViewTest, LinkMenuRemoveAndTheDialogOverTheEditor) {
    RichDocEditorState* s = editor->state();
    const QString id = firstId();
    AttributedText t(firstText());
    t.addAttribution(std::make_shared<LinkAttribution>("https://a.org"), 0, 4);
    s->editor()->execute(request<ReplaceNodeRequest>(id, std::make_shared<ParagraphNode>(id, t)));
    frames();
    s->links().showWebLinkMenu("https://a.org", editor->mapToGlobal(QPointF(100, 100)), s->document()->nodeById(id), {0, 4});
    frames();
    ASSERT_TRUE(find(QStringLiteral("linkMenu")));
    EXPECT_TRUE(find(QStringLiteral("linkMenu"))->isVisible());
    click(find(QStringLiteral("linkRow_remove")));
    EXPECT_FALSE(s->links().linkMenuOpen());
    EXPECT_FALSE(EditorLinks::linkAtIndex(asText(s->document()->nodeById(id))->text(), 1));

    s->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text(id, 0), DocumentPosition::text(id, 5)}));
    frames();
    s->links().insertUniversalLink();
    frames();
    ASSERT_TRUE(find(QStringLiteral("universalLinkDialog")));
    s->links().linkDialog()->editTarget(QStringLiteral("Plan"));
    s->links().linkDialog()->settleTarget();
    frames();
    click(find(QStringLiteral("linkInsert")));
    EXPECT_FALSE(s->links().linkDialog());
    bool linked = false;
    for (const auto& a : asText(s->document()->nodeById(id))->text().attributionsAt(1)) {
        if (const auto* w = dynamic_cast<const WikiLinkAttribution*>(a.get())) linked = w->target() == "Plan";
    }
    EXPECT_TRUE(linked);
}

TEST_F(LinksViewTest, TheDialogTakesTheKeyboardAndEscapeLeavesTheTextAlone) {
    RichDocEditorState* s = editor->state();
    s->links().insertUniversalLink();
    frames();
    QQuickItem* field = find(QStringLiteral("linkTargetField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());
    typeText(QStringLiteral("Pl"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Pl"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(s->links().linkDialog());
    EXPECT_EQ(firstText(), QStringLiteral("Start here"));
    EXPECT_TRUE(editor->surface()->hasActiveFocus());
}

TEST_F(LinksViewTest, OpenFileAsksNamingThePathAndOpensOnlyOnOpen) {
    auto launcher = std::make_unique<MemoryUrlLauncher>();
    MemoryUrlLauncher* launched = launcher.get();
    UrlLauncher::setInstance(std::move(launcher));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const QString url = QUrl::fromLocalFile(path).toString();
    RichDocEditorState* s = editor->state();

    struct Case {
        const char* answer;  // a button, or "" for Escape
        bool opens;
    };
    for (const Case c : {Case{"choice_cancel", false}, Case{"", false}, Case{"choice_open", true}}) {
        SCOPED_TRACE(c.answer);
        const int before = int(launched->opened().size());
        QCoro::Task<bool> opening = s->links().openExternalUrl(url, true);
        frames();
        QQuickItem* detail = findItem(window.contentItem(), QStringLiteral("confirmDetail"));
        ASSERT_TRUE(detail) << "the question is drawn over the window";
        EXPECT_EQ(detail->property("text").toString(), path);
        if (*c.answer) click(findItem(window.contentItem(), QString::fromLatin1(c.answer)));
        else key(Qt::Key_Escape);
        const bool opened = coro::waitFor(std::move(opening));
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(int(launched->opened().size()) - before, c.opens ? 1 : 0);
        // The closed question fades out before the next one opens.
        for (int i = 0; i < 200 && findItem(window.contentItem(), QStringLiteral("confirmDialog")); ++i) QTest::qWait(20);
        ASSERT_FALSE(findItem(window.contentItem(), QStringLiteral("confirmDialog")));
    }
    UrlLauncher::setInstance(nullptr);
}

}  // namespace rich_doc_editor_links_view_test
