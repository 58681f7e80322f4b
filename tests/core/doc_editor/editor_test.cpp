#include "core/doc_editor/edit_commands.h"
#include "core/doc_editor/editor.h"

#include "doc_test_util.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace docedit;

namespace {

NodePtr para(const QString& id, const QString& text, Metadata meta = {}) {
    return std::make_shared<ParagraphNode>(id, AttributedText(text), std::move(meta));
}

QString textOf(const Document& doc, const QString& id) {
    auto t = asText(doc.nodeById(id));
    return t ? t->text().text() : QStringLiteral("<none>");
}

// A table-like block of the app's own: the caret never enters it.
class GridNode : public BlockNode {
public:
    GridNode(QString id, QStringList cells) : BlockNode(std::move(id), {}), cells(std::move(cells)) {}
    QString kind() const override { return QStringLiteral("grid"); }
    QString copyContent(const NodePosition&, const NodePosition&) const override { return cells.join('\t'); }
    NodePtr withMetadata(Metadata m) const override {
        auto n = std::make_shared<GridNode>(id(), cells);
        return n;
    }
    QStringList cells;
};

struct SetCellRequest : EditRequest {
    SetCellRequest(QString id, int i, QString v) : id(std::move(id)), index(i), value(std::move(v)) {}
    QString name() const override { return QStringLiteral("SetCell"); }
    QString id;
    int index;
    QString value;
};

class SetGridCellCommand : public EditCommand {
public:
    explicit SetGridCellCommand(const SetCellRequest& r) : r_(r) {}
    QString name() const override { return QStringLiteral("SetGridCellCommand"); }
    void execute(CommandContext& ctx) override {
        auto grid = nodeAs<GridNode>(ctx.document.nodeById(r_.id));
        if (!grid) return;
        QStringList cells = grid->cells;
        cells[r_.index] = r_.value;
        ctx.document.replaceNode(r_.id, std::make_shared<GridNode>(r_.id, cells));
    }

private:
    SetCellRequest r_;
};

class EditorTest : public ::testing::Test {
protected:
    EditorTest()
        : doc({para("a", "Hello"), para("b", "big"), para("c", "World")}), editor(&doc, &composer) {}
    void caret(const QString& id, int o) { composer.setSelection(DocumentSelection::collapsed(at(id, o))); }

    Document doc;
    DocumentComposer composer;
    Editor editor;
};

TEST_F(EditorTest, DeleteAcrossNodesJoinsTheEndsAndRemovesTheMiddle) {
    composer.setSelection(DocumentSelection{at("c", 2), at("a", 3)});  // backwards on purpose
    editor.execute(request<DeleteContentRequest>(normalize(doc, *composer.selection())));
    ASSERT_EQ(doc.nodeCount(), 1);
    EXPECT_EQ(textOf(doc, "a"), QStringLiteral("Helrld"));
    EXPECT_EQ(*composer.selection(), DocumentSelection::collapsed(at("a", 3)));
}

TEST_F(EditorTest, DeleteAcrossNodesKeepsSpansOfBothHalves) {
    auto t = AttributedText(QStringLiteral("World"));
    t.addAttribution(named(attr::kBold), 3, 4);  // "ld"
    doc.replaceNode("c", std::make_shared<ParagraphNode>("c", t));
    editor.execute(request<DeleteContentRequest>(DocumentRange{at("a", 5), at("c", 1)}));
    auto merged = asText(doc.nodeById("a"));
    EXPECT_EQ(merged->text().text(), QStringLiteral("Helloorld"));
    EXPECT_TRUE(merged->text().hasAttributionThroughout(named(attr::kBold), 7, 8));
    EXPECT_FALSE(merged->text().hasAttributionAt(6, named(attr::kBold)));
}

TEST_F(EditorTest, DeleteOverABlockAtTheEndRemovesIt) {
    doc.insertNodeAt(3, std::make_shared<ImageNode>("img", QStringLiteral("att://x")));
    editor.execute(request<DeleteContentRequest>(
        DocumentRange{at("c", 3), DocumentPosition{"img", NodePosition::downstream()}}));
    EXPECT_EQ(doc.nodeCount(), 3);
    EXPECT_EQ(textOf(doc, "c"), QStringLiteral("Wor"));
}

TEST_F(EditorTest, DeletingEverythingLeavesOneEmptyParagraphForTheCaret) {
    Document only({std::make_shared<HorizontalRuleNode>("hr")});
    DocumentComposer comp;
    Editor ed(&only, &comp);
    ed.execute(request<DeleteContentRequest>(
        DocumentRange{{"hr", NodePosition::upstream()}, {"hr", NodePosition::downstream()}}));
    ASSERT_EQ(only.nodeCount(), 1);
    EXPECT_TRUE(only.firstNode()->isTextNode());
    ASSERT_TRUE(comp.selection());
    EXPECT_EQ(comp.selection()->extent.nodeId, only.firstNode()->id());

    Document two({std::make_shared<HorizontalRuleNode>("r1"), std::make_shared<HorizontalRuleNode>("r2")});
    Editor ed2(&two, &comp);
    comp.setSelection(DocumentSelection{{"r1", NodePosition::upstream()}, {"r2", NodePosition::downstream()}});
    ed2.execute(request<DeleteContentRequest>(
        DocumentRange{{"r1", NodePosition::upstream()}, {"r2", NodePosition::downstream()}}));
    ASSERT_EQ(two.nodeCount(), 1);
    ASSERT_TRUE(comp.selection());
    EXPECT_EQ(comp.selection()->extent.nodeId, two.firstNode()->id());
    EXPECT_TRUE(two.firstNode()->isTextNode());
}

TEST_F(EditorTest, SplitThenMergeRestoresTextSpansAndCaret) {
    auto t = AttributedText(QStringLiteral("Hello"));
    t.addAttribution(named(attr::kItalics), 1, 3);
    doc.replaceNode("a", std::make_shared<ParagraphNode>("a", t, Metadata{{"textAlign", "center"}}));
    caret("a", 2);
    editor.execute(request<SplitTextNodeRequest>("a", 2, QStringLiteral("a2")));
    ASSERT_EQ(doc.nodeCount(), 4);
    EXPECT_EQ(textOf(doc, "a"), QStringLiteral("He"));
    EXPECT_EQ(textOf(doc, "a2"), QStringLiteral("llo"));
    EXPECT_EQ(doc.nodeById("a2")->meta("textAlign").toString(), QStringLiteral("center"));
    EXPECT_TRUE(asText(doc.nodeById("a2"))->text().hasAttributionThroughout(named(attr::kItalics), 0, 1));
    EXPECT_EQ(*composer.selection(), DocumentSelection::collapsed(at("a2", 0)));

    editor.execute(request<MergeWithPreviousRequest>("a2"));
    EXPECT_EQ(doc.nodeCount(), 3);
    EXPECT_EQ(asText(doc.nodeById("a"))->text(), t);
    EXPECT_EQ(*composer.selection(), DocumentSelection::collapsed(at("a", 2)));
}

TEST_F(EditorTest, SplittingATaskGivesAnOpenTaskWithTheSameIndent) {
    doc.replaceNode("b", std::make_shared<TaskNode>("b", AttributedText(QStringLiteral("todo")), true, 2));
    editor.execute(request<SplitTextNodeRequest>("b", 2, QStringLiteral("b2")));
    auto second = nodeAs<TaskNode>(doc.nodeById("b2"));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isComplete());
    EXPECT_EQ(second->indent(), 2);
    EXPECT_TRUE(nodeAs<TaskNode>(doc.nodeById("b"))->isComplete());
}

TEST_F(EditorTest, MergeIntoAPreviousListItemKeepsItsKind) {
    doc.replaceNode("a", std::make_shared<ListItemNode>("a", ListItemType::Ordered, AttributedText(QStringLiteral("one")), 1));
    editor.execute(request<MergeWithPreviousRequest>("b"));
    auto li = nodeAs<ListItemNode>(doc.nodeById("a"));
    ASSERT_TRUE(li);
    EXPECT_EQ(li->text().text(), QStringLiteral("onebig"));
    EXPECT_EQ(li->type(), ListItemType::Ordered);
    EXPECT_EQ(li->indent(), 1);
}

TEST_F(EditorTest, InsertTextMovesCaretsAtOrAfterTheInsertionOnly) {
    composer.setSelection(DocumentSelection{at("a", 1), at("a", 4)});
    editor.execute(request<InsertTextRequest>(at("a", 1), QStringLiteral("++")));
    EXPECT_EQ(textOf(doc, "a"), QStringLiteral("H++ello"));
    EXPECT_EQ(*composer.selection(), (DocumentSelection{at("a", 3), at("a", 6)}));
}

TEST_F(EditorTest, ABatchNotifiesDocumentComposerAndEditorOnce) {
    caret("a", 5);
    QSignalSpy docSpy(&doc, &Document::changed);
    QSignalSpy selSpy(&composer, &DocumentComposer::selectionChanged);
    QSignalSpy doneSpy(&editor, &Editor::executed);
    QSignalSpy beforeSpy(&editor, &Editor::aboutToExecute);
    editor.execute(RequestBatch{request<InsertTextRequest>(at("a", 5), QStringLiteral("!")),
                                request<SplitTextNodeRequest>("a", 6, QStringLiteral("n")),
                                request<InsertTextRequest>(at("n", 0), QStringLiteral("x")),
                                request<ChangeSelectionRequest>(DocumentSelection::collapsed(at("n", 1)))});
    EXPECT_EQ(beforeSpy.count(), 1);
    ASSERT_EQ(docSpy.count(), 1);
    EXPECT_EQ(selSpy.count(), 1);
    ASSERT_EQ(doneSpy.count(), 1);
    const auto log = docSpy.at(0).at(0).value<DocumentChangeLog>();
    EXPECT_EQ(log.size(), 4);  // change, change, insert, change
    EXPECT_EQ(selSpy.at(0).at(0).toString(), reason::kUserInteraction);

    // Outside a batch a direct change notifies at once.
    doc.deleteNode("b");
    EXPECT_EQ(docSpy.count(), 2);
}

TEST_F(EditorTest, AListenerThatEditsStartsABatchOfItsOwn) {
    // A reaction to a change (a typing shortcut, say) edits from the listener.
    bool reacted = false;
    QObject::connect(&doc, &Document::changed, &editor, [&](const DocumentChangeLog&) {
        if (std::exchange(reacted, true)) return;
        editor.execute(request<InsertTextRequest>(at("b", 0), QStringLiteral("#")));
    });
    QList<int> logSizes;
    QObject::connect(&editor, &Editor::executed,
            [&](const RequestBatch&, const DocumentChangeLog& log) { logSizes << int(log.size()); });
    editor.execute(RequestBatch{request<InsertTextRequest>(at("a", 0), QStringLiteral("1")),
                                request<InsertTextRequest>(at("c", 0), QStringLiteral("2"))});
    EXPECT_EQ(textOf(doc, "b"), QStringLiteral("#big"));
    // The reaction's batch finishes first, inside the outer notification; each reports its own changes.
    EXPECT_EQ(logSizes, (QList<int>{1, 2}));
}

TEST_F(EditorTest, SettingAnEqualSelectionNotifiesNobody) {
    caret("a", 1);
    QSignalSpy selSpy(&composer, &DocumentComposer::selectionChanged);
    editor.execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(at("a", 1))));
    EXPECT_EQ(selSpy.count(), 0);
}

TEST_F(EditorTest, SelectionIntoADeletedNodeMovesToItsNeighbour) {
    caret("b", 2);
    editor.execute(request<DeleteNodeRequest>("b"));
    EXPECT_EQ(*composer.selection(), DocumentSelection::collapsed(at("a", 5)));
    EXPECT_EQ(composer.lastChangeReason(), reason::kContentChange);
}

TEST_F(EditorTest, ReplacingANodeWithShorterTextClampsTheCaret) {
    caret("c", 5);
    editor.execute(request<ReplaceNodeRequest>("c", para("c", "W")));
    EXPECT_EQ(*composer.selection(), DocumentSelection::collapsed(at("c", 1)));
}

TEST_F(EditorTest, NormalizeOrdersTheEndsByDocumentOrder) {
    DocumentSelection sel{at("c", 1), at("a", 4)};
    const auto r = normalize(doc, sel);
    EXPECT_EQ(r.start, at("a", 4));
    EXPECT_EQ(r.end, at("c", 1));
    EXPECT_TRUE(isUpstream(doc, sel));
    DocumentSelection same{at("b", 3), at("b", 1)};
    EXPECT_EQ(normalize(doc, same).start, at("b", 1));
    // Positions in nodes the document does not hold have no order.
    EXPECT_EQ(comparePositions(doc, at("x", 1), at("y", 0)), 0);
}

TEST_F(EditorTest, ToggleAttributionsOverSeveralNodesActsOnTheWholeRange) {
    const DocumentRange r{at("a", 3), at("c", 2)};
    editor.execute(request<ChangeTextAttributionsRequest>(r, AttributionList{named(attr::kBold)},
                                                          ChangeTextAttributionsRequest::Mode::Toggle));
    EXPECT_TRUE(asText(doc.nodeById("a"))->text().hasAttributionThroughout(named(attr::kBold), 3, 4));
    EXPECT_TRUE(asText(doc.nodeById("b"))->text().hasAttributionThroughout(named(attr::kBold), 0, 2));
    EXPECT_TRUE(asText(doc.nodeById("c"))->text().hasAttributionThroughout(named(attr::kBold), 0, 1));
    EXPECT_FALSE(asText(doc.nodeById("c"))->text().hasAttributionAt(2, named(attr::kBold)));
    editor.execute(request<ChangeTextAttributionsRequest>(r, AttributionList{named(attr::kBold)},
                                                          ChangeTextAttributionsRequest::Mode::Toggle));
    EXPECT_TRUE(asText(doc.nodeById("b"))->text().spans().isEmpty());
}

TEST_F(EditorTest, AppHandlersAheadOfTheDefaultsTakeTheirOwnRequests) {
    doc.insertNodeAt(1, std::make_shared<GridNode>("g", QStringList{"1", "2"}));
    QStringList seen;
    editor.prependHandler([&](const EditRequest& r) -> CommandPtr {
        seen << r.name();
        if (auto q = dynamic_cast<const SetCellRequest*>(&r)) return std::make_unique<SetGridCellCommand>(*q);
        return nullptr;
    });
    editor.execute(RequestBatch{request<SetCellRequest>("g", 1, QStringLiteral("two")),
                                request<InsertTextRequest>(at("a", 0), QStringLiteral(">"))});
    EXPECT_EQ(nodeAs<GridNode>(doc.nodeById("g"))->cells, (QStringList{"1", "two"}));
    EXPECT_EQ(textOf(doc, "a"), QStringLiteral(">Hello"));
    EXPECT_EQ(seen, (QStringList{"SetCell", "InsertText"}));
}

TEST_F(EditorTest, NodeIdsStayUniqueAndStable) {
    EXPECT_THROW(doc.insertNodeAt(0, para("b", "dup")), std::invalid_argument);
    const auto before = doc.nodeById("c");
    editor.execute(request<InsertTextRequest>(at("c", 0), QStringLiteral("x")));
    EXPECT_NE(doc.nodeById("c"), before);  // replaced, same id
    EXPECT_EQ(doc.indexOf("c"), 2);
    editor.execute(request<MoveNodeRequest>("c", 0));
    EXPECT_EQ(doc.indexOf("c"), 0);
    EXPECT_EQ(doc.indexOf("a"), 1);
    EXPECT_NE(newNodeId(), newNodeId());
}

TEST_F(EditorTest, NamedAttributionInMetadataIdentifiesBlockKinds) {
    doc.replaceNode("b", para("b", "q", Metadata{{"blockType", QVariant::fromValue(named("blockquote"))}}));
    EXPECT_TRUE(doc.nodeById("b")->metaIsAttribution("blockType", "blockquote"));
    EXPECT_FALSE(doc.nodeById("a")->metaIsAttribution("blockType", "blockquote"));
    EXPECT_TRUE(doc.nodeById("b")->hasEquivalentContent(
        *para("other", "q", Metadata{{"blockType", QVariant::fromValue(named("blockquote"))}})));
}

}  // namespace
