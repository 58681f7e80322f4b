#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/keyboard.h"
#include "core/doc_editor/text_boundaries.h"

#include "doc_test_util.h"

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace docedit;

namespace {

class KeysTest : public ::testing::Test {
protected:
    KeysTest()
        : doc({std::make_shared<ParagraphNode>("a", AttributedText(QStringLiteral("ab"))),
               std::make_shared<ParagraphNode>("b", AttributedText(QStringLiteral("cd")))}),
          editor(&doc, &composer),
          ime(&editor),
          ctx{editor, ime, nullptr} {
        appendDefaultKeyboardActions(chain);
    }
    void caret(const QString& id, int o) { composer.setSelection(DocumentSelection::collapsed(at(id, o))); }
    QString text(const QString& id) const { return asText(doc.nodeById(id))->text().text(); }
    // What the view does with a key: the chain, then text input unless used.
    void press(int key, Qt::KeyboardModifiers mods = {}, const QString& t = {}) {
        const auto ev = KeyEventInfo::down(key, mods, t);
        if (chain.run(ctx, ev).instruction != ExecutionInstruction::Handled) applyTextInputKey(ctx, ev);
    }
    void type(const QString& s) {
        for (const QChar c : s) press(0, {}, QString(c));
    }

    Document doc;
    DocumentComposer composer;
    Editor editor;
    ImeInputClient ime;
    KeyContext ctx;
    KeyboardActionChain chain;
};

TEST_F(KeysTest, ChainStopsAtHandledOrBlockedAndBlockedKeysStillReachTextInput) {
    QStringList ran;
    KeyboardActionChain c;
    c.append("spy", [&](KeyContext&, const KeyEventInfo& ev) {
        ran << "spy";
        return ev.key == Qt::Key_F1 ? ExecutionInstruction::Handled : ExecutionInstruction::NotHandled;
    });
    c.append("block", blockKeyCombinations({{Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Return, Qt::ControlModifier}}));
    c.append("late", [&](KeyContext&, const KeyEventInfo&) {
        ran << "late";
        return ExecutionInstruction::NotHandled;
    });
    EXPECT_EQ(c.run(ctx, KeyEventInfo::down(Qt::Key_F1)).actionName, "spy");
    EXPECT_EQ(c.run(ctx, KeyEventInfo::down(Qt::Key_Z, Qt::ControlModifier)).instruction,
              ExecutionInstruction::Blocked);
    // Extra modifiers do not match a blocked combination.
    EXPECT_EQ(c.run(ctx, KeyEventInfo::down(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)).instruction,
              ExecutionInstruction::NotHandled);
    KeyEventInfo up = KeyEventInfo::down(Qt::Key_Z, Qt::ControlModifier);
    up.type = KeyEventInfo::Type::Up;
    EXPECT_EQ(c.run(ctx, up).instruction, ExecutionInstruction::NotHandled);
    EXPECT_EQ(ran, (QStringList{"spy", "spy", "spy", "late", "spy", "late"}));
    // A blocked Ctrl+Z is not typing: text input leaves it alone.
    caret("a", 2);
    EXPECT_FALSE(applyTextInputKey(ctx, KeyEventInfo::down(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"))));
    EXPECT_EQ(text("a"), QStringLiteral("ab"));
}

TEST_F(KeysTest, TypingEnterAndBackspaceAcrossBlocks) {
    caret("a", 1);
    type("XY");
    EXPECT_EQ(text("a"), QStringLiteral("aXYb"));
    press(Qt::Key_Return);
    ASSERT_EQ(doc.nodeCount(), 3);
    const QString fresh = doc.nodeAt(1)->id();
    EXPECT_EQ(text("a"), QStringLiteral("aXY"));
    EXPECT_EQ(text(fresh), QStringLiteral("b"));
    EXPECT_EQ(*composer.selection(), DocumentSelection::collapsed(at(fresh, 0)));
    press(Qt::Key_Backspace);  // joins back
    EXPECT_EQ(doc.nodeCount(), 2);
    EXPECT_EQ(text("a"), QStringLiteral("aXYb"));
    press(Qt::Key_Delete);  // "b" goes
    press(Qt::Key_Delete);  // joins "cd"
    EXPECT_EQ(doc.nodeCount(), 1);
    EXPECT_EQ(text("a"), QStringLiteral("aXYcd"));
    EXPECT_EQ(*composer.selection(), DocumentSelection::collapsed(at("a", 3)));
}

// Enter on an empty item leaves the list a level at a time; on one with text
// it still splits off a new item.
TEST_F(KeysTest, EnterOnAnEmptyListItemOrTaskLeavesTheListInsteadOfAddingAnother) {
    const struct {
        const char* what;
        NodePtr item;
        QString kindAfter;
        int indentAfter;
    } cases[] = {
        {"bullet", std::make_shared<ListItemNode>("li", ListItemType::Unordered, AttributedText()), "paragraph", 0},
        {"numbered, nested", std::make_shared<ListItemNode>("li", ListItemType::Ordered, AttributedText(), 2), "listItem", 1},
        {"task", std::make_shared<TaskNode>("li", AttributedText()), "paragraph", 0},
        {"task holding a zero-width space", std::make_shared<TaskNode>("li", AttributedText(QStringLiteral("\u200B"))),
         "paragraph", 0},
        {"task, nested", std::make_shared<TaskNode>("li", AttributedText(), false, 1), "task", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document d({std::make_shared<ParagraphNode>("a", AttributedText(QStringLiteral("ab"))), c.item});
        DocumentComposer comp;
        Editor ed(&d, &comp);
        ImeInputClient in(&ed);
        KeyContext kc{ed, in, nullptr};
        comp.setSelection(DocumentSelection::collapsed(at("li", 0)));
        applyTextInputKey(kc, KeyEventInfo::down(Qt::Key_Return));
        ASSERT_EQ(d.nodeCount(), 2) << "no item was added";
        const NodePtr after = d.nodeById("li");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->kind(), c.kindAfter);
        if (const auto* l = dynamic_cast<const ListItemNode*>(after.get())) EXPECT_EQ(l->indent(), c.indentAfter);
        if (const auto* t = dynamic_cast<const TaskNode*>(after.get())) EXPECT_EQ(t->indent(), c.indentAfter);
        EXPECT_EQ(*comp.selection(), DocumentSelection::collapsed(at("li", 0)));
    }
    // An item with text splits as before.
    Document d({std::make_shared<TaskNode>("t", AttributedText(QStringLiteral("milk")))});
    DocumentComposer comp;
    Editor ed(&d, &comp);
    ImeInputClient in(&ed);
    KeyContext kc{ed, in, nullptr};
    comp.setSelection(DocumentSelection::collapsed(at("t", 4)));
    applyTextInputKey(kc, KeyEventInfo::down(Qt::Key_Return));
    ASSERT_EQ(d.nodeCount(), 2);
    EXPECT_EQ(d.nodeAt(1)->kind(), QStringLiteral("task"));
}

TEST_F(KeysTest, ShiftArrowsExtendAndTypingReplacesTheSelectionAcrossNodes) {
    caret("a", 1);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);  // crosses into "b"
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(*composer.selection(), (DocumentSelection{at("a", 1), at("b", 1)}));
    type("Z");
    EXPECT_EQ(doc.nodeCount(), 1);
    EXPECT_EQ(text("a"), QStringLiteral("aZd"));
}

TEST_F(KeysTest, BackspaceAfterABlockSelectsItThenDeletesIt) {
    doc.insertNodeAt(1, std::make_shared<HorizontalRuleNode>("hr"));
    caret("b", 0);
    press(Qt::Key_Backspace);
    EXPECT_EQ(composer.selection()->base.nodeId, QStringLiteral("hr"));
    press(Qt::Key_Backspace);
    EXPECT_FALSE(doc.contains("hr"));
    EXPECT_EQ(doc.nodeCount(), 2);
}

TEST_F(KeysTest, StyleTogglesWorkOnSelectionsAndAsTypingStylesAtTheCaret) {
    installTypingStylesFollowCaret(editor);
    caret("a", 2);
    press(Qt::Key_B, Qt::ControlModifier);
    type("cd");
    auto t = asText(doc.nodeById("a"))->text();
    EXPECT_TRUE(t.hasAttributionThroughout(named(attr::kBold), 2, 3));
    EXPECT_FALSE(t.hasAttributionAt(1, named(attr::kBold)));
    // Typing at the end of the bold run keeps it bold: the styles follow the caret.
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    type("e");
    EXPECT_TRUE(asText(doc.nodeById("a"))->text().hasAttributionAt(4, named(attr::kBold)));
    // Before the run the styles of plain text apply.
    caret("a", 1);
    caret("a", 2);
    type("_");
    EXPECT_FALSE(asText(doc.nodeById("a"))->text().hasAttributionAt(2, named(attr::kBold)));

    composer.setSelection(DocumentSelection{at("b", 0), at("b", 2)});
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(asText(doc.nodeById("b"))->text().hasAttributionThroughout(named(attr::kItalics), 0, 1));
}

TEST_F(KeysTest, SelectAllThenTypeLeavesOneParagraph) {
    caret("a", 0);
    press(Qt::Key_A, Qt::ControlModifier);
    type("n");
    ASSERT_EQ(doc.nodeCount(), 1);
    EXPECT_EQ(text(doc.firstNode()->id()), QStringLiteral("n"));
}

// UTF-16 edge cases: the caret steps and deletes whole user-perceived characters.
struct Utf16Case {
    const char* name;
    QString text;
    int caret;            // start offset
    int afterBackspace;   // caret after one Backspace
    QString leftAfter;    // text after that Backspace
    int afterRight;       // caret after one Right from the start offset
};

class Utf16Edges : public KeysTest, public ::testing::WithParamInterface<Utf16Case> {};

TEST_P(Utf16Edges, BackspaceAndArrowsRespectGraphemes) {
    const auto c = GetParam();
    doc.replaceNode("a", std::make_shared<ParagraphNode>("a", AttributedText(c.text)));
    caret("a", c.caret);
    press(Qt::Key_Right);
    EXPECT_EQ(composer.selection()->extent.position.offset, c.afterRight) << c.name;
    caret("a", c.caret);
    press(Qt::Key_Backspace);
    EXPECT_EQ(composer.selection()->extent.position.offset, c.afterBackspace) << c.name;
    EXPECT_EQ(text("a"), c.leftAfter) << c.name;
}

const QString kEmoji = QString::fromUtf8("😀");            // U+1F600: two UTF-16 units
const QString kFlag = QString::fromUtf8("🇨🇳");             // two regional indicators: four units
const QString kCombining = QString::fromUtf8("e\u0301");   // e + combining acute
const QString kCjk = QString::fromUtf8("中文字");

INSTANTIATE_TEST_SUITE_P(
    Table, Utf16Edges,
    ::testing::Values(
        Utf16Case{"surrogate pair", "a" + kEmoji + "b", 3, 1, "ab", 4},
        Utf16Case{"before surrogate pair", "a" + kEmoji + "b", 1, 0, kEmoji + "b", 3},
        Utf16Case{"flag sequence", kFlag + "x", 4, 0, "x", 5},
        Utf16Case{"combining mark", "x" + kCombining + "y", 3, 1, "xy", 4},
        Utf16Case{"cjk", kCjk, 2, 1, QString::fromUtf8("中字"), 3},
        Utf16Case{"emoji with skin tone", "a" + QString::fromUtf8("👍🏽") + "b", 5, 1, "ab", 6}));

TEST(TextBoundaries, SnapsOffsetsOutOfClusters) {
    const QString s = "a" + kEmoji;
    EXPECT_EQ(snapToGraphemeBoundary(s, 2), 1);  // between the surrogates
    EXPECT_EQ(snapToGraphemeBoundary(s, 3), 3);
    EXPECT_EQ(snapToGraphemeBoundary("x" + kCombining, 2), 1);
    EXPECT_EQ(nextWordBoundary(QStringLiteral("hello world"), 0), 5);
    EXPECT_EQ(previousWordBoundary(QStringLiteral("hello world"), 11), 6);
}

TEST_F(KeysTest, ComposingRegionShowsPreeditThenCommits) {
    caret("a", 2);
    QSignalSpy docSpy(&doc, &Document::changed);
    ime.applyInputMethodUpdate({}, 0, 0, QStringLiteral("ni"), 2);
    EXPECT_EQ(text("a"), QStringLiteral("abni"));
    EXPECT_TRUE(ime.isComposing());
    ASSERT_TRUE(composer.composingRegion());
    EXPECT_EQ(composer.composingRegion()->start, at("a", 2));
    EXPECT_EQ(composer.composingRegion()->end, at("a", 4));

    ime.applyInputMethodUpdate({}, 0, 0, QStringLiteral("nih"), 3);
    EXPECT_EQ(text("a"), QStringLiteral("abnih"));
    // Backspace during a composition belongs to the input method.
    EXPECT_FALSE(applyTextInputKey(ctx, KeyEventInfo::down(Qt::Key_Backspace)));

    ime.applyInputMethodUpdate(QString::fromUtf8("你好"), 0, 0, {}, 0);
    EXPECT_EQ(text("a"), QString::fromUtf8("ab你好"));
    EXPECT_FALSE(ime.isComposing());
    EXPECT_FALSE(composer.composingRegion());
    EXPECT_EQ(*composer.selection(), DocumentSelection::collapsed(at("a", 4)));
    EXPECT_EQ(docSpy.count(), 3);  // one notification per input-method update
}

TEST_F(KeysTest, EditingValueAndDeltaInterceptorSeeEveryTypedKey) {
    caret("b", 1);
    auto v = ime.currentEditingValue();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, QStringLiteral("cd"));
    EXPECT_EQ(v->selection.extent, 1);
    EXPECT_FALSE(v->composing.isValid());

    int batches = 0;
    ime.setDeltaInterceptor([&](const QList<TextEditingDelta>& in) {
        ++batches;
        QList<TextEditingDelta> out = in;
        for (auto& d : out) {
            if (d.kind == TextEditingDelta::Kind::Insertion && d.text == QString::fromUtf8("…")) {
                d.text = QStringLiteral("...");
                d.selection = TextSelectionValue::collapsed(d.selection.base + 2);
            }
        }
        return out;
    });
    type(QString::fromUtf8("…"));
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(text("b"), QStringLiteral("c...d"));
    EXPECT_EQ(composer.selection()->extent.position.offset, 4);

    // A delta whose offsets do not fit its text is not applied.
    ime.updateEditingValueWithDeltas(
        {TextEditingDelta::insertion(QStringLiteral("c...d"), 99, QStringLiteral("x"), TextSelectionValue::collapsed(0))});
    EXPECT_EQ(text("b"), QStringLiteral("c...d"));
    // A selection beyond the resulting text is clamped.
    ime.updateEditingValueWithDeltas({TextEditingDelta::deletion(QStringLiteral("c...d"), {1, 4},
                                                                  TextSelectionValue{2, 9})});
    EXPECT_EQ(text("b"), QStringLiteral("cd"));
    EXPECT_EQ(*composer.selection(), (DocumentSelection{at("b", 2), at("b", 2)}));
}

TEST_F(KeysTest, NoEditingValueWhenTheSelectionSpansNodesOrSitsOnABlock) {
    composer.setSelection(DocumentSelection{at("a", 1), at("b", 1)});
    EXPECT_FALSE(ime.currentEditingValue());
    doc.insertNodeAt(0, std::make_shared<ImageNode>("img", QStringLiteral("att://x")));
    composer.setSelection(DocumentSelection::collapsed({"img", NodePosition::downstream()}));
    EXPECT_FALSE(ime.currentEditingValue());
    press(Qt::Key_Return);  // on a block: a paragraph after it
    EXPECT_EQ(doc.nodeCount(), 4);
    EXPECT_TRUE(doc.nodeAt(1)->isTextNode());
    EXPECT_EQ(composer.selection()->extent.nodeId, doc.nodeAt(1)->id());
}

}  // namespace
