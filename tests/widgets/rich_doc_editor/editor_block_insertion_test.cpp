// Blocks put in at the caret and the callbacks of embedded blocks, without a
// window: the document, caret, history and drafts each leaves behind, and the
// task reminders the due date dialog sets, moves and clears.
#include "editor_state_fixture.h"
#include "widgets/rich_doc_editor/change_notifier.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"

#include "core/blocks/collapsible_block_node.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/table/qv_table_node.h"
#include "widgets/dialogs/due_date_picker_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_insertion.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QUuid>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <limits>

namespace editor_block_insertion_test {

using namespace editor_state_fixture;
using editor_state_fixture::para;

NodePtr task(const QString& id, const QString& text) { return std::make_shared<TaskNode>(id, AttributedText(text)); }

class BlockInsertionTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes) {
        auto& s = make([this](RichDocEditorParams& p) {
            p.onTaskReminderSchedule = [this](const QString& id, const QString& text, const QDateTime& due, int minutes) {
                scheduled << QStringLiteral("%1|%2|%3|%4").arg(id, text).arg(due.toMSecsSinceEpoch()).arg(minutes);
            };
            p.onTaskReminderCancel = [this](const QString& id) { cancelled << id; };
            p.resolveNoteIdByTitle = [this](QString title) -> QCoro::Task<std::optional<QString>> {
                co_return knownNotes.contains(title) ? std::optional<QString>(knownNotes.value(title)) : std::nullopt;
            };
        });
        s.initEditorWithNodes(std::move(nodes));
        frame();
        s.embeddedBlocks().setDueDatePicker([this](std::optional<QDateTime> due, std::optional<int> minutes)
                               -> QCoro::Task<std::optional<DueDateResult>> {
            pickerAsked << QStringLiteral("%1|%2").arg(due ? due->toMSecsSinceEpoch() : -1).arg(minutes.value_or(-1));
            co_return answer;
        });
        return s;
    }
    QStringList ids() const {
        QStringList out;
        for (const auto& n : state->document()->nodes()) out << n->id();
        return out;
    }
    NodePtr nodeAt(int i) const { return state->document()->nodeAt(i); }
    QString textAt(int i) const { return asText(nodeAt(i))->text().text(); }
    std::optional<DocumentSelection> sel() const { return state->composer()->selection(); }

    QStringList scheduled;
    QStringList cancelled;
    QStringList pickerAsked;
    std::optional<DueDateResult> answer;
    QHash<QString, QString> knownNotes;
};

TEST_F(BlockInsertionTest, BlocksLandAfterTheCaretBlockWithAnEmptyParagraphHoldingTheCaret) {
    struct Row {
        const char* name;
        std::function<void(RichDocEditorState&)> insert;
        QString text;
        QVariantMap meta;  // every key of the block's metadata except blockType
        QString blockType;
    };
    const QList<Row> rows = {
        {"diagram", [](RichDocEditorState& s) { s.blockInsertion().insertDiagramNodeAtCaret(); },
         QStringLiteral("graph TD\n    A[Start] --> B[End]"),
         {{QStringLiteral("qvBlockType"), QStringLiteral("diagram")}, {QStringLiteral("diagramLanguage"), QStringLiteral("mermaid")}},
         QStringLiteral("diagram")},
        {"attachment", [](RichDocEditorState& s) {
             s.blockInsertion().insertAssetBlockNodeAtCaret(QStringLiteral("report.pdf"), QStringLiteral("application/pdf"),
                                           QStringLiteral("att://r1"), 2048);
         },
         QStringLiteral("report.pdf"),
         {{QStringLiteral("qvBlockType"), QStringLiteral("asset")}, {QStringLiteral("resource_id"), QStringLiteral("att://r1")},
          {QStringLiteral("mime"), QStringLiteral("application/pdf")}, {QStringLiteral("size_bytes"), qlonglong(2048)}},
         QStringLiteral("asset_block")},
        {"nameless attachment", [](RichDocEditorState& s) {
             s.blockInsertion().insertAssetBlockNodeAtCaret(QString(), QStringLiteral("text/plain"), QStringLiteral("att://r2"), std::nullopt);
         },
         doc_codec::kZwsp,
         {{QStringLiteral("qvBlockType"), QStringLiteral("asset")}, {QStringLiteral("resource_id"), QStringLiteral("att://r2")},
          {QStringLiteral("mime"), QStringLiteral("text/plain")}},
         QStringLiteral("asset_block")},
        {"canvas", [](RichDocEditorState& s) { s.blockInsertion().insertCanvasBlock(); }, doc_codec::kZwsp,
         {{QStringLiteral("qvBlockType"), QStringLiteral("canvas")}}, QStringLiteral("paragraph")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open({para(QStringLiteral("a"), QStringLiteral("one")), para(QStringLiteral("b"), QStringLiteral("two")),
              para(QStringLiteral("c"), QStringLiteral("three"))});
        caret(QStringLiteral("b"), 1);
        const int undo = state->history().undoStack().size();
        const int sent = drafts.size();
        row.insert(*state);
        ASSERT_EQ(state->document()->nodeCount(), 5);
        EXPECT_EQ(ids().mid(0, 2), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(textAt(1), QStringLiteral("two")) << "the caret block is untouched";
        EXPECT_EQ(ids().last(), QStringLiteral("c"));
        EXPECT_FALSE(QUuid::fromString(nodeAt(2)->id()).isNull()) << "a random UUID";
        EXPECT_EQ(textAt(2), row.text);
        QVariantMap meta = nodeAt(2)->metadata();
        EXPECT_TRUE(nodeAt(2)->metaIsAttribution(QStringLiteral("blockType"), row.blockType));
        meta.remove(QStringLiteral("blockType"));
        meta.remove(QStringLiteral("canvasData"));
        EXPECT_EQ(meta, row.meta);
        EXPECT_EQ(textAt(3), doc_codec::kZwsp);
        EXPECT_TRUE(nodeAt(3)->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("paragraph")));
        EXPECT_EQ(state->history().undoStack().size(), undo + 1);
        frame();
        ASSERT_TRUE(sel());
        EXPECT_EQ(sel()->extent, DocumentPosition::text(nodeAt(3)->id(), 0));
        EXPECT_GT(drafts.size(), sent) << "the draft goes out after the frame";
    }
}

TEST_F(BlockInsertionTest, AnEmptyCanvasIsWrittenExactly) {
    open({para(QStringLiteral("a"), QStringLiteral("x"))});
    state->caret().clearSelection();
    state->blockInsertion().insertCanvasBlock();
    // Without a selection the caret first goes to the end of the last block.
    ASSERT_GE(state->document()->nodeCount(), 3);
    EXPECT_EQ(nodeAt(0)->id(), QStringLiteral("a"));
    const auto data = doc_codec::metaObject(nodeAt(1)->meta(QStringLiteral("canvasData")));
    ASSERT_TRUE(data);
    EXPECT_EQ(json::dump(*data),
              R"({"version":2,"nodes":[],"edges":[],"decorations":[],"viewport":{"x":0.0,"y":0.0,"zoom":1.0}})");
    EXPECT_TRUE(state->drafts().markdownExportDirty());
}

TEST_F(BlockInsertionTest, ImagesReplaceAnEmptyParagraphOrFollowTheCaretBlock) {
    open({para(QStringLiteral("a"), QStringLiteral("text")), para(QStringLiteral("e"), doc_codec::kZwsp),
          para(QStringLiteral("z"), QStringLiteral("last"))});
    caret(QStringLiteral("e"), 0);
    state->blockInsertion().insertImageNodeAtCaret(QStringLiteral("att://pic"));
    ASSERT_EQ(state->document()->nodeCount(), 5);
    const auto* image = nodeAs<ImageNode>(nodeAt(1));
    ASSERT_TRUE(image) << "the empty paragraph made way";
    EXPECT_EQ(image->imageUrl(), QStringLiteral("att://pic"));
    EXPECT_TRUE(image->id().startsWith(QStringLiteral("n_")));
    EXPECT_EQ(image->meta(QStringLiteral("width")).typeId(), QMetaType::Double);
    EXPECT_EQ(image->meta(QStringLiteral("width")).toDouble(), 400.0);
    EXPECT_EQ(image->meta(QStringLiteral("align")).toString(), QStringLiteral("left"));
    EXPECT_EQ(nodeAt(2)->meta(QStringLiteral("qvBlockType")).toString(), QStringLiteral("image_caption"));
    EXPECT_EQ(nodeAt(2)->meta(QStringLiteral("_captionFor")).toString(), image->id());
    EXPECT_EQ(textAt(3), doc_codec::kZwsp);
    EXPECT_EQ(nodeAt(4)->id(), QStringLiteral("z"));
    frame();
    EXPECT_EQ(sel()->extent, DocumentPosition::text(nodeAt(2)->id(), 0)) << "the caret waits in the caption";

    caret(QStringLiteral("z"), 2);
    state->blockInsertion().insertImageNodeAtCaret(QStringLiteral("att://second"));
    ASSERT_EQ(state->document()->nodeCount(), 8);
    EXPECT_EQ(nodeAt(4)->id(), QStringLiteral("z"));
    EXPECT_TRUE(nodeAs<ImageNode>(nodeAt(5)));
    EXPECT_EQ(textAt(7), doc_codec::kZwsp) << "a caption at the end gets a line after it";
}

TEST_F(BlockInsertionTest, TablesTakeAnEmptyParagraphsPlaceOrFollowTheCaretBlock) {
    open({para(QStringLiteral("a"), QStringLiteral("text")), para(QStringLiteral("e"), QString()),
          para(QStringLiteral("z"), QStringLiteral("last"))});
    caret(QStringLiteral("e"), 0);
    state->blockInsertion().insertTableNodeAtCaret(0, 0);
    ASSERT_EQ(state->document()->nodeCount(), 4);
    const auto* first = nodeAs<table::QVTableNode>(nodeAt(1));
    ASSERT_TRUE(first) << "the empty paragraph made way";
    EXPECT_EQ(first->rowCount(), 1) << "0 x 0 becomes 1 x 1";
    EXPECT_EQ(first->colCount(), 1);
    EXPECT_TRUE(first->id().startsWith(QStringLiteral("n_")));
    EXPECT_EQ(textAt(2), doc_codec::kZwsp);
    EXPECT_EQ(nodeAt(3)->id(), QStringLiteral("z"));
    frame();
    EXPECT_EQ(sel()->extent, DocumentPosition::text(nodeAt(2)->id(), 0));

    // After the last block: a line is added for the caret.
    caret(QStringLiteral("z"), 2);
    state->blockInsertion().insertTableNodeAtCaret(3, 2);
    ASSERT_EQ(state->document()->nodeCount(), 6);
    const auto* second = nodeAs<table::QVTableNode>(nodeAt(4));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->rowCount(), 3);
    EXPECT_EQ(second->colCount(), 2);
    EXPECT_NE(second->id(), first->id());
    EXPECT_EQ(textAt(5), doc_codec::kZwsp);

    // Inside the document: the caret goes to the block after the table.
    caret(QStringLiteral("a"), 1);
    state->blockInsertion().insertTableNodeAtCaret(1, 1);
    ASSERT_EQ(state->document()->nodeCount(), 7);
    EXPECT_TRUE(nodeAs<table::QVTableNode>(nodeAt(1)));
    frame();
    EXPECT_EQ(sel()->extent.nodeId, nodeAt(2)->id());
    EXPECT_TRUE(nodeAs<table::QVTableNode>(nodeAt(2))) << "the next block is the first table";
}

TEST_F(BlockInsertionTest, RulesAndFoldMarkersKeepTheCaretWhereItWas) {
    open({para(QStringLiteral("e"), doc_codec::kZwsp)});
    caret(QStringLiteral("e"), 0);
    state->blockInsertion().insertHrBlock();
    ASSERT_GE(state->document()->nodeCount(), 3);
    EXPECT_EQ(nodeAt(0)->id(), QStringLiteral("e")) << "even an empty caret block stays";
    EXPECT_EQ(textAt(1), doc_codec::kRuleText);
    EXPECT_TRUE(asText(nodeAt(1))->text().hasAttributionIdAt(6, doc_codec::ids::kHrLine));
    EXPECT_EQ(nodeAt(1)->meta(QStringLiteral("qvBlockType")).toString(), QStringLiteral("hr"));
    EXPECT_EQ(textAt(2), doc_codec::kZwsp) << "a rule at the end gets a caret paragraph";
    EXPECT_EQ(sel()->extent.nodeId, QStringLiteral("e"));

    state->blockInsertion().insertFoldMarker();
    const auto* fold = nodeAs<blocks::QVCollapsibleBlockNode>(nodeAt(1));
    ASSERT_TRUE(fold);
    EXPECT_TRUE(fold->isExpanded());
    EXPECT_TRUE(fold->titleText().isEmpty());
    EXPECT_TRUE(fold->contentText().isEmpty());
    EXPECT_EQ(sel()->extent.nodeId, QStringLiteral("e"));
}

TEST_F(BlockInsertionTest, ReferencesStoreTheResolvedNoteOrTheTitle) {
    open({para(QStringLiteral("a"), QStringLiteral("x"))});
    knownNotes.insert(QStringLiteral("Plan"), QStringLiteral("note-7"));
    caret(QStringLiteral("a"), 1);
    auto first = state->blockInsertion().insertRefBlockNodeAtCaret(QStringLiteral("blk"), QString(), QStringLiteral("reference"),
                                                  QStringLiteral("snippet"), QStringLiteral("Plan"));
    caret(QStringLiteral("a"), 1);
    auto second = state->blockInsertion().insertRefBlockNodeAtCaret(QString(), QStringLiteral("see"), QStringLiteral("embed"),
                                                   QStringLiteral("full"), QStringLiteral("Nowhere"));
    // The second went in right after "a", so it comes first.
    const NodePtr unresolved = nodeAt(1);
    const NodePtr resolved = nodeAt(3);
    EXPECT_EQ(asText(resolved)->text().text(), QStringLiteral("Plan")) << "no display text: the title";
    EXPECT_EQ(resolved->meta(QStringLiteral("target_note_id")).toString(), QStringLiteral("note-7"));
    EXPECT_EQ(resolved->meta(QStringLiteral("target_block_id")).toString(), QStringLiteral("blk"));
    EXPECT_EQ(resolved->meta(QStringLiteral("ref_mode")).toString(), QStringLiteral("reference"));
    EXPECT_EQ(resolved->meta(QStringLiteral("ref_preview")).toString(), QStringLiteral("snippet"));
    EXPECT_FALSE(resolved->meta(QStringLiteral("ref_id")).toString().isEmpty());
    EXPECT_TRUE(resolved->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("ref_block")));
    EXPECT_EQ(asText(unresolved)->text().text(), QStringLiteral("see"));
    EXPECT_EQ(unresolved->meta(QStringLiteral("target_note_id")).toString(), QStringLiteral("Nowhere"));
    EXPECT_FALSE(unresolved->metadata().contains(QStringLiteral("target_block_id")));
    EXPECT_NE(unresolved->meta(QStringLiteral("ref_id")), resolved->meta(QStringLiteral("ref_id")));
}

TEST_F(BlockInsertionTest, NewInkCanvasesFollowTheLayoutAndThePaper) {
    auto& s = open({para(QStringLiteral("a"), QStringLiteral("x"))});
    InkCanvasAttrs a = s.blockInsertion().newInkCanvasAttrs();
    const bool portrait = QGuiApplication::primaryScreen() &&
                          QGuiApplication::primaryScreen()->size().height() > QGuiApplication::primaryScreen()->size().width();
    EXPECT_EQ(a.width, portrait ? 1500 : 2000);
    EXPECT_EQ(a.height, portrait ? 2000 : 1500);
    EXPECT_EQ(a.paperStyle, QStringLiteral("dotgrid"));
    EXPECT_EQ(a.pageMode, QStringLiteral("auto"));
    EXPECT_EQ(a.lineHeight, 28.0);
    s.blockInsertion().lastContentWidth_ = 600;
    a = s.blockInsertion().newInkCanvasAttrs();
    EXPECT_EQ(a.width, 600);
    EXPECT_EQ(a.height, portrait ? 800 : 450);
    s.blockInsertion().lastContentWidth_ = std::numeric_limits<double>::infinity();
    EXPECT_EQ(s.blockInsertion().newInkCanvasAttrs().width, portrait ? 1500 : 2000);

    // No vault open: no ink canvas.
    caret(QStringLiteral("a"), 1);
    const int nodes = state->document()->nodeCount();
    state->blockInsertion().insertInkCanvasBlock();
    EXPECT_EQ(state->document()->nodeCount(), nodes);
}

TEST_F(BlockInsertionTest, DiagramCallbacksChangeOnlyWhatTheyName) {
    Metadata meta{{QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("diagram")))},
                  {QStringLiteral("qvBlockType"), QStringLiteral("diagram")},
                  {QStringLiteral("diagramWidth"), 320.0},
                  {QStringLiteral("diagramOptions"),
                   doc_codec::jsonVariant(Json{{"theme", "custom"}, {"accentColor", "#ff0000"}, {"layoutPadding", 8}, {"keep", 1}})}};
    open({para(QStringLiteral("d"), QStringLiteral("graph LR"), meta), para(QStringLiteral("z"), QStringLiteral("end"))});
    auto options = [this] {
        return json::dump(doc_codec::metaObject(state->document()->nodeById(QStringLiteral("d"))->meta(QStringLiteral("diagramOptions"))).value_or(Json()));
    };

    const int undo = state->history().undoStack().size();
    state->embeddedBlocks().onDiagramCodeChanged(QStringLiteral("d"), QStringLiteral("graph LR"));
    EXPECT_EQ(state->history().undoStack().size(), undo) << "an unchanged source records nothing";
    state->embeddedBlocks().onDiagramCodeChanged(QStringLiteral("d"), QString());
    EXPECT_EQ(asText(state->document()->nodeById(QStringLiteral("d")))->text().text(), doc_codec::kZwsp);
    EXPECT_EQ(state->document()->nodeById(QStringLiteral("d"))->meta(QStringLiteral("diagramWidth")).toDouble(), 320.0);

    state->embeddedBlocks().onDiagramThemeChanged(QStringLiteral("d"), QStringLiteral("custom"), std::nullopt, Json{{"layoutFontSize", 14}});
    EXPECT_EQ(options(), R"({"theme":"custom","accentColor":"#ff0000","layoutPadding":8,"keep":1,"layoutFontSize":14})");
    state->embeddedBlocks().onDiagramThemeChanged(QStringLiteral("d"), QStringLiteral("forest"));
    EXPECT_EQ(options(), R"({"theme":"forest","keep":1})");

    state->embeddedBlocks().onDiagramWidthChanged(QStringLiteral("d"), std::nullopt);
    EXPECT_FALSE(state->document()->nodeById(QStringLiteral("d"))->metadata().contains(QStringLiteral("diagramWidth")));
    state->embeddedBlocks().onDiagramMetadataChanged(QStringLiteral("d"), QStringLiteral("diagramAlign"), QVariant(QStringLiteral("left")));
    EXPECT_EQ(state->document()->nodeById(QStringLiteral("d"))->meta(QStringLiteral("diagramAlign")).toString(), QStringLiteral("left"));
    state->embeddedBlocks().onDiagramMetadataChanged(QStringLiteral("z-missing"), QStringLiteral("k"), QVariant(1));

    caret(QStringLiteral("z"), 1);
    state->embeddedBlocks().onDiagramDuplicate(QStringLiteral("d"));
    ASSERT_EQ(ids().indexOf(QStringLiteral("d")), 0);
    const NodePtr copy = nodeAt(1);
    EXPECT_NE(copy->id(), QStringLiteral("d"));
    EXPECT_EQ(copy->metadata(), state->document()->nodeById(QStringLiteral("d"))->metadata());
    EXPECT_EQ(sel()->extent.nodeId, QStringLiteral("z")) << "the caret stays";
}

TEST_F(BlockInsertionTest, DeletingTheOnlyInkCanvasLeavesAnEmptyParagraphWithTheCaret) {
    Metadata ink{{QStringLiteral("qvBlockType"), QStringLiteral("ink_canvas")}};
    open({para(QStringLiteral("k"), doc_codec::kZwsp, ink)});
    // The loader may add a caret paragraph after an embedded block; keep only the canvas.
    while (state->document()->nodeCount() > 1) state->document()->deleteNode(state->document()->lastNode()->id());
    state->embeddedBlocks().onInkCanvasDeleteBlock(QStringLiteral("k"));
    ASSERT_EQ(state->document()->nodeCount(), 1);
    EXPECT_EQ(textAt(0), doc_codec::kZwsp);
    frame();
    EXPECT_EQ(sel()->extent, DocumentPosition::text(nodeAt(0)->id(), 1));

    // Canvas data written back lands in the block and marks the note stale.
    open({para(QStringLiteral("c"), doc_codec::kZwsp, {{QStringLiteral("qvBlockType"), QStringLiteral("canvas")}})});
    state->drafts().setMarkdownExportDirty(false);
    state->embeddedBlocks().onCanvasDataChanged(QStringLiteral("c"), Json{{"version", 2}, {"nodes", Json::array({1})}});
    EXPECT_EQ(json::dump(*doc_codec::metaObject(state->document()->nodeById(QStringLiteral("c"))->meta(QStringLiteral("canvasData")))),
              R"({"version":2,"nodes":[1]})");
    EXPECT_TRUE(state->drafts().markdownExportDirty());
}

TEST_F(BlockInsertionTest, TaskRemindersScheduleMoveAndCancelTheirNotification) {
    open({task(QStringLiteral("t"), QStringLiteral("pay rent"))});
    const QDateTime due = QDateTime::fromMSecsSinceEpoch(1'800'000'000'123);
    answer = DueDateResult{due, 30, false};
    auto r1 = state->embeddedBlocks().handleSetTaskReminder(QStringLiteral("t"), std::nullopt);
    EXPECT_EQ(pickerAsked.last(), QStringLiteral("-1|-1"));
    ASSERT_TRUE(state->sideTables().taskReminder(QStringLiteral("t")));
    EXPECT_EQ(*state->sideTables().taskReminder(QStringLiteral("t")), (blocks::TaskReminderData{1'800'000'000'123, 30}));
    EXPECT_EQ(scheduled, QStringList{QStringLiteral("t|pay rent|1800000000123|30")});

    // Moved to "at due time": stored, nothing new scheduled, the old notification cancelled.
    answer = DueDateResult{due.addDays(1), 0, false};
    auto r2 = state->embeddedBlocks().handleSetTaskReminder(QStringLiteral("t"), state->sideTables().taskReminder(QStringLiteral("t")));
    EXPECT_EQ(pickerAsked.last(), QStringLiteral("1800000000123|30"));
    EXPECT_EQ(state->sideTables().taskReminder(QStringLiteral("t"))->reminderMinutesBefore, 0);
    EXPECT_EQ(scheduled.size(), 1);
    EXPECT_EQ(cancelled, QStringList{QStringLiteral("t")});

    // Dismissed: nothing changes.
    answer.reset();
    const int sent = drafts.size();
    auto r3 = state->embeddedBlocks().handleSetTaskReminder(QStringLiteral("t"), state->sideTables().taskReminder(QStringLiteral("t")));
    EXPECT_EQ(drafts.size(), sent);
    EXPECT_TRUE(state->sideTables().taskReminder(QStringLiteral("t")));

    // Cleared: the entry and the notification go, and the draft goes at once.
    answer = DueDateResult{QDateTime(), std::nullopt, true};
    auto r4 = state->embeddedBlocks().handleSetTaskReminder(QStringLiteral("t"), state->sideTables().taskReminder(QStringLiteral("t")));
    EXPECT_FALSE(state->sideTables().taskReminder(QStringLiteral("t")));
    EXPECT_EQ(cancelled.size(), 2);
    EXPECT_GT(drafts.size(), sent);
}

// The note's lookup answers later: the reference goes in then, and not at all
// once the editor has gone meanwhile.
TEST_F(BlockInsertionTest, AReferenceWaitsForTheLookupAndAGoneEditorTakesNone) {
    for (const bool editorGoes : {false, true}) {
        SCOPED_TRACE(editorGoes ? "editor gone" : "editor kept");
        ChangeNotifier answered;
        bool lookupResumed = false;
        auto& s = make([&](RichDocEditorParams& p) {
            // The coroutine keeps what it needs in its own frame: the function
            // that started it goes with the editor, before it resumes.
            p.resolveNoteIdByTitle = [&answered, &lookupResumed](QString) {
                return [](ChangeNotifier& notifier, bool& resumed) -> QCoro::Task<std::optional<QString>> {
                    co_await qCoro(&notifier, &ChangeNotifier::changed);
                    resumed = true;
                    co_return QStringLiteral("note-9");
                }(answered, lookupResumed);
            };
        });
        s.initEditorWithNodes({para(QStringLiteral("a"), QStringLiteral("x"))});
        frame();
        caret(QStringLiteral("a"), 1);
        const int before = s.document()->nodeCount();
        auto pending = s.blockInsertion().insertRefBlockNodeAtCaret(QString(), QStringLiteral("see"),
                                                                    QStringLiteral("reference"),
                                                                    QStringLiteral("snippet"), QStringLiteral("Plan"));
        EXPECT_EQ(state->document()->nodeCount(), before) << "nothing before the lookup answers";
        if (editorGoes) state.reset();
        // The answer arrives through the event loop, as an awaited signal's does.
        answered.notify();
        QCoreApplication::processEvents();
        EXPECT_TRUE(lookupResumed);
        if (editorGoes) continue;
        ASSERT_EQ(state->document()->nodeCount(), before + 2) << "the reference and a caret paragraph after it";
        EXPECT_EQ(nodeAt(1)->meta(QStringLiteral("target_note_id")).toString(), QStringLiteral("note-9"));
    }
}

}  // namespace editor_block_insertion_test
