// The pane's rich editor in a window on the offscreen platform: what the
// user types with the keyboard (a heading, a list, bold) reaches the vault
// and comes back in a new pane, as after a restart; editor settings changed
// while a note is shown reach its lists and typing at once.
#include "editor_pane_fixture.h"
#include "widgets/editor_pane/editor_pane_header.h"

#include "core/app_settings/app_settings.h"
#include "widgets/blocks/qvnote_list_task_builders.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/virtual_blocks/note_header_controller.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace editor_pane_view_test {

using namespace editor_pane_test;

class EditorPaneViewTest : public EditorPaneTest {
protected:
    void show(EditorPaneState& pane) {
        window.resize(800, 600);
        RichDocEditor* item = pane.editorItem();
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(800, 600));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        frame(pane);
        pane.focusEditor();
        ASSERT_TRUE(item->surface()->hasActiveFocus());
    }
    void type(EditorPaneState& pane, const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(&window, c.toLatin1());
            frame(pane);
        }
    }
    void key(EditorPaneState& pane, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(&window, k, m);
        frame(pane);
    }

    QQuickWindow window;
};

TEST_F(EditorPaneViewTest, HeadingListAndBoldTypedInThePaneAreStoredAndShownAgain) {
    auto note = newNote(QStringLiteral("Typed"));
    {
        EditorPaneState& pane = mount(note);
        show(pane);
        type(pane, QStringLiteral("# Trip"));
        key(pane, Qt::Key_Return);
        type(pane, QStringLiteral("bread"));
        key(pane, Qt::Key_8, Qt::ControlModifier | Qt::ShiftModifier);
        key(pane, Qt::Key_Return);
        key(pane, Qt::Key_Return);  // an empty item ends the list
        type(pane, QStringLiteral("loud"));
        for (int i = 0; i < 4; ++i) key(pane, Qt::Key_Left, Qt::ShiftModifier);
        key(pane, Qt::Key_B, Qt::ControlModifier);
        runSync(pane.flushSaveChainAsync());
    }
    panes.clear();
    store->clearAllPrimaryJsonCache();

    const std::optional<Json> doc = runSync(repo->readPrimaryJson(note->id()));
    ASSERT_TRUE(doc.has_value());
    const Json& d = (*doc)["doc"];
    QStringList kinds;
    const Json* loud = nullptr;
    for (const Json& id : d["root"]) {
        const Json& b = d["blocks"][id.get<std::string>()];
        const QString text = json::toQ(b["content"].value("text", std::string()));
        kinds << json::toQ(b["type"].get<std::string>()) + QLatin1Char('|') + text;
        if (text == u"loud") loud = &b;
    }
    const QString seen = kinds.join(QLatin1Char(','));
    ASSERT_GE(kinds.size(), 3) << qPrintable(seen);
    EXPECT_EQ(kinds.at(0), QStringLiteral("heading|Trip")) << qPrintable(seen);
    EXPECT_TRUE(kinds.at(1).endsWith(QStringLiteral("|bread")) && !kinds.at(1).startsWith(QStringLiteral("paragraph|")))
        << qPrintable(seen);
    ASSERT_NE(loud, nullptr) << qPrintable(seen);
    EXPECT_NE(json::dumpString((*loud)["content"]).indexOf(QStringLiteral("bold")), -1) << qPrintable(json::dumpString(*loud));

    clock->advanceMs(60'000);  // a restart comes later
    EditorPaneState& again = mount(note);
    const QStringList shown = again.paragraphs();
    EXPECT_TRUE(shown.contains(QStringLiteral("Trip")) && shown.contains(QStringLiteral("bread")) &&
                shown.contains(QStringLiteral("loud")))
        << qPrintable(shown.join(QLatin1Char('|')));
}

TEST_F(EditorPaneViewTest, ListAndTypingSettingsChangedWhileTheNoteIsShownApplyWithoutReopening) {
    const IndexRecord rec = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Lists")));
    NoteMeta meta(QStringLiteral("Lists"));
    meta.createdMs = rec.created;
    auto note = std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")), meta, QString());
    auto ordered = [](int indent) { return Json{{"list_type", "ordered"}, {"indent", indent}}; };
    Json doc = Json::object();
    doc["root"] = Json::array({"one", "nested", "between", "two"});
    doc["blocks"]["one"] = primary_note::textBlock(QStringLiteral("one"), QStringLiteral("list_item"), QStringLiteral("one"), ordered(0));
    doc["blocks"]["nested"] =
        primary_note::textBlock(QStringLiteral("nested"), QStringLiteral("list_item"), QStringLiteral("nested"), ordered(1));
    doc["blocks"]["between"] =
        primary_note::textBlock(QStringLiteral("between"), QStringLiteral("paragraph"), QStringLiteral("between"));
    doc["blocks"]["two"] = primary_note::textBlock(QStringLiteral("two"), QStringLiteral("list_item"), QStringLiteral("two"), ordered(0));
    store->savePrimaryJsonDebounced(doc, note, rec.id);
    runSync(store->flushPrimaryJson(rec.id));
    store->clearAllPrimaryJsonCache();

    EditorPaneState& pane = mount(note);
    show(pane);
    auto marker = [&](const char* id) {
        frame(pane);
        auto* c = dynamic_cast<blocks::MarkedItemComponent*>(pane.editorItem()->surface()->componentForNode(QString::fromLatin1(id)));
        return c ? c->markerText() : QStringLiteral("<no item>");
    };
    ASSERT_EQ(marker("nested"), QStringLiteral("1)"));
    ASSERT_EQ(marker("two"), QStringLiteral("2.")) << "a paragraph does not end the list under the default rule";

    AppSettings next;
    next.orderedListStyle = QStringLiteral("academic");
    next.listBreakBehavior = QStringLiteral("anyNonList");
    next.smartPunctuation = false;
    pane.adoptAppSettings(next);
    EXPECT_EQ(marker("nested"), QStringLiteral("a)"));
    EXPECT_EQ(marker("two"), QStringLiteral("1.")) << "any other block ends the list now";

    RichDocEditorState& s = editorOf(pane);
    s.editor()->execute(docedit::request<docedit::ChangeSelectionRequest>(
        docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(QStringLiteral("between"), 7))));
    ASSERT_NE(s.ime().imeClient(), nullptr);
    s.ime().imeClient()->applyInputMethodUpdate(QStringLiteral(" \u201Cso\u201D"), 0, 0, QString(), 0);
    EXPECT_EQ(docedit::asText(s.document()->nodeById(QStringLiteral("between")))->text().text(), QStringLiteral("between \"so\""))
        << "the typed quotes are plain with smart punctuation off";
}

// The note's title is drawn from the text size in effect: a size changed
// while the note is shown reaches its header with the body, not at the next
// start.
TEST_F(EditorPaneViewTest, TheTitleTakesATextSizeChangedWhileTheNoteIsShown) {
    EditorPaneState& pane = mount(newNote(QStringLiteral("Sized"), {QStringLiteral("body text")}));
    show(pane);
    auto headerSize = [&] {
        frame(pane);
        // The header as the editor lays it out now.
        (void)pane.editorItem()->surface()->componentForNode(blocks::kVirtualHeaderId);
        NoteHeaderComponentBuilder* h = pane.part<EditorPaneHeader>()->headerBuilder();
        return h && h->state() ? h->state()->baseFontSize() : -1.0;
    };
    const double before = headerSize();
    ASSERT_EQ(before, pane.args().settings.editorFontSize);
    AppSettings bigger = pane.args().appSettings;
    bigger.editorFontSize = before + 4;
    pane.adoptAppSettings(bigger);
    EXPECT_EQ(headerSize(), before + 4);
}

}  // namespace editor_pane_view_test
