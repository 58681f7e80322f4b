// The editor's AI on a driven clock and a fed backend: answers written back
// at the action's selection as one undo step, the overlay's jobs (retry,
// language switch, follow-up, reject and teardown each stop the running
// one), translate targets, extractions, ghost text's timing, and AI graphs
// merged into whiteboard blocks.
#include "editor_ai_fixture.h"

#include "core/doc_codec/meta_values.h"
#include "core/doc_codec/node_serializer.h"
#include "support/json_text.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"

#include "core/ai/writing/ai_graph_merge.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace editor_ai_test {

using namespace editor_ai_fixture;
using namespace editor_state_fixture;

QString zwspFree(QString s) { return s.remove(QChar(0x200B)); }

struct WriteBackCase {
    const char* name;
    QList<NodePtr> (*nodes)();
    // base id, base offset, extent id, extent offset; an empty base id: no selection
    const char* baseId;
    int baseOffset;
    const char* extentId;
    int extentOffset;
    const char* answer;
    QStringList expected;  // the document's texts after (blocks as <kind>)
    const char* caretId;   // empty: any
    int caretOffset;
};

QList<NodePtr> twoParas() {
    return {para(QStringLiteral("a"), QStringLiteral("Hello world")), para(QStringLiteral("b"), QStringLiteral("Second one"))};
}
QList<NodePtr> listThenPara() {
    return {std::make_shared<ListItemNode>(QStringLiteral("li"), ListItemType::Unordered, AttributedText(QStringLiteral("abcdef")), 1),
            para(QStringLiteral("b"), QStringLiteral("tail"))};
}
QList<NodePtr> imageThenPara() {
    return {para(QStringLiteral("a"), QStringLiteral("before")),
            std::make_shared<ImageNode>(QStringLiteral("img"), QStringLiteral("qvres://r1")),
            para(QStringLiteral("b"), QStringLiteral("after"))};
}

TEST_F(EditorAiTest, WriteBackLandsWhereTheSelectionWasAsOneUndoStep) {
    const WriteBackCase cases[] = {
        {"caret at a paragraph's end: a new paragraph after it", twoParas, "a", 11, "a", 11, "New text",
         {"Hello world", "New text", "Second one"}, "", 8},
        {"caret inside a list item: the text goes in at the caret", listThenPara, "li", 3, "li", 3, "XY",
         {"abcXYdef", "tail"}, "li", 5},
        {"caret mid-paragraph, three paragraphs: ends merged", twoParas, "a", 6, "a", 6, "One\n\nTwo\n\nThree",
         {"Hello One", "Two", "Threeworld", "Second one"}, "", 5},
        {"a selection inside one paragraph replaced by a table", twoParas, "a", 2, "a", 8,
         "| x | y |\n|---|---|\n| 1 | 2 |", {"He", "<table>", "rld", "Second one"}, "", -1},
        {"a selection over two paragraphs: both go whole", twoParas, "a", 6, "b", 3, "Merged",
         {"Merged"}, "", 6},
        {"a caret on an image: right after it", imageThenPara, "", 0, "img", 0, "Below the image",
         {"before", "<image>", "Below the image", "after"}, "", 15},
    };
    for (const WriteBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.nodes());
        const QStringList before = bodyTexts();
        std::optional<DocumentSelection> sel;
        if (QString::fromLatin1(c.extentId) == u"img") {
            sel = DocumentSelection::collapsed(DocumentPosition{QStringLiteral("img"), NodePosition::downstream()});
        } else {
            sel = DocumentSelection{DocumentPosition::text(QString::fromLatin1(c.baseId), c.baseOffset),
                                    DocumentPosition::text(QString::fromLatin1(c.extentId), c.extentOffset)};
        }
        state->setSelection(sel);
        const int undoDepth = int(state->history().undoStack().size());
        const int draftsBefore = int(drafts.size());
        ai().applyAiWriteback(QString::fromUtf8(c.answer), sel);
        QStringList after = bodyTexts();
        // The trailing caret paragraph the editor keeps is not the answer's.
        while (!after.isEmpty() && zwspFree(after.last()).isEmpty()) after.removeLast();
        QStringList want;
        for (const QString& w : c.expected) want << (w.startsWith(u'<') ? w : w);
        // Kinds are named by the node: compare block placeholders loosely.
        ASSERT_EQ(after.size(), want.size()) << after.join(u'|').toStdString();
        for (int i = 0; i < want.size(); ++i) {
            if (want[i].startsWith(u'<')) EXPECT_TRUE(after[i].startsWith(u'<')) << after[i].toStdString();
            else EXPECT_EQ(after[i], want[i]);
        }
        EXPECT_EQ(int(state->history().undoStack().size()), undoDepth + 1) << "one snapshot";
        EXPECT_GT(int(drafts.size()), draftsBefore) << "the draft goes out";
        const auto caretNow = state->getCurrentSelection();
        ASSERT_TRUE(caretNow.has_value());
        if (QString::fromLatin1(c.caretId).size()) {
            EXPECT_EQ(caretNow->extent.nodeId, QString::fromLatin1(c.caretId));
        }
        if (c.caretOffset >= 0 && caretNow->extent.position.isText()) {
            EXPECT_EQ(caretNow->extent.position.offset, c.caretOffset);
        }
        state->undo().undoWys();
        QStringList restored = bodyTexts();
        EXPECT_EQ(restored, before) << "one undo brings the note back";
    }
}

TEST_F(EditorAiTest, ListItemKeepsItsKindAndIdAndAnswersWithoutSelectionAppend) {
    open(listThenPara());
    const auto sel = DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("li"), 3));
    ai().applyAiWriteback(QStringLiteral("XY"), sel);
    const auto* li = nodeAs<ListItemNode>(state->document()->nodeById(QStringLiteral("li")));
    ASSERT_NE(li, nullptr);
    EXPECT_EQ(li->indent(), 1);
    EXPECT_EQ(li->type(), ListItemType::Unordered);

    open(twoParas());
    state->setSelection(std::nullopt);
    ai().applyAiWriteback(QStringLiteral("At the end"), std::nullopt);
    QStringList texts = bodyTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("At the end")));
    EXPECT_GT(texts.indexOf(QStringLiteral("At the end")), texts.indexOf(QStringLiteral("Second one")));
    EXPECT_FALSE(state->getCurrentSelection().has_value()) << "the caret does not move";
}

TEST_F(EditorAiTest, BlankAndInvisibleAnswersWriteNothing) {
    open(twoParas());
    const int depth = int(state->history().undoStack().size());
    const auto sel = DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("a"), 11));
    for (const QString& answer : {QString(), QStringLiteral("  \n "), QStringLiteral("\u200B\u2061\uFEFF \u200D")}) {
        ai().applyAiWriteback(answer, sel);
    }
    EXPECT_EQ(int(state->history().undoStack().size()), depth);
    EXPECT_EQ(bodyTexts().mid(0, 2), (QStringList{QStringLiteral("Hello world"), QStringLiteral("Second one")}));
    // Invisible marks inside a real answer are dropped, the rest kept.
    ai().applyAiWriteback(QStringLiteral("Cl\u200Bean\u2062"), sel);
    EXPECT_EQ(bodyTexts()[1], QStringLiteral("Clean"));
}

// ---- The overlay's jobs -------------------------------------------------------------

TEST_F(EditorAiTest, ApplyWritesOnlyTheLatestAnswerAfterRetrySwitchAndFollowUp) {
    open(twoParas());
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 5);
    ai().launchAiWritingAction(AiWritingAction::translate, {.targetLanguage = AiTranslateLanguage::chinese});
    AiSuggestionController* overlay = ai().suggestion();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(backend->calls.size(), 1);
    EXPECT_EQ(backend->last().text, QStringLiteral("Hello"));
    backend->stream(0)->add(QStringLiteral("old "));
    deliver();
    EXPECT_EQ(ai().streamBuffer(), QStringLiteral("old "));

    // A language switch mid-stream: the first job stops and its late pieces go nowhere.
    overlay->chooseLanguage(4);  // french
    ASSERT_EQ(backend->calls.size(), 2);
    EXPECT_EQ(backend->cancelled, QStringList{QStringLiteral("job1")});
    EXPECT_EQ(backend->last().options.targetLanguage, AiTranslateLanguage::french);
    EXPECT_EQ(backend->target, AiTranslateLanguage::french) << "remembered for later translations";
    backend->stream(0)->add(QStringLiteral("late"));
    backend->stream(1)->add(QStringLiteral("Bonjour"));
    backend->stream(1)->close();
    deliver();
    EXPECT_EQ(ai().streamBuffer(), QStringLiteral("Bonjour"));
    EXPECT_EQ(overlay->resultText(), QStringLiteral("Bonjour"));

    // Retry asks in the language shown, not the launch's.
    overlay->retry();
    ASSERT_EQ(backend->calls.size(), 3);
    EXPECT_EQ(backend->last().options.targetLanguage, AiTranslateLanguage::french);
    EXPECT_TRUE(backend->cancelled.contains(QStringLiteral("job2")));
    backend->stream(2)->add(QStringLiteral("Salut"));
    backend->stream(2)->close();
    deliver();

    // A follow-up: its answer becomes what Apply writes.
    ASSERT_TRUE(overlay->followUpMode());
    ASSERT_TRUE(overlay->sendFollowUp(QStringLiteral(" shorter ")));
    ASSERT_EQ(backend->calls.size(), 4);
    EXPECT_EQ(backend->last().kind, QStringLiteral("followUp"));
    EXPECT_EQ(backend->last().text, QStringLiteral("shorter"));
    ASSERT_EQ(backend->last().history.size(), 2);
    EXPECT_EQ(backend->last().history[0].content, QStringLiteral("Salut"));
    backend->stream(2)->add(QStringLiteral("stale"));
    backend->stream(3)->add(QStringLiteral("Yo"));
    backend->stream(3)->close();
    deliver();
    EXPECT_EQ(overlay->resultText(), QStringLiteral("Yo"));
    EXPECT_EQ(ai().streamBuffer(), QStringLiteral("Yo"));

    overlay->apply();
    EXPECT_EQ(ai().suggestion(), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("a")), QStringLiteral("Yo world")) << "in place of the selection";
}

TEST_F(EditorAiTest, RejectAndTeardownStopTheRunningJobAndChangeNothing) {
    open(twoParas());
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 5);
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    ASSERT_NE(ai().suggestion(), nullptr);
    backend->stream(0)->add(QStringLiteral("A"));
    backend->stream(0)->close();
    deliver();
    ai().suggestion()->retry();
    const QStringList before = bodyTexts();
    ai().suggestion()->reject();
    EXPECT_EQ(backend->cancelled, (QStringList{QStringLiteral("job1"), QStringLiteral("job2")}))
        << "the retry's job is stopped too";
    backend->stream(1)->add(QStringLiteral("late"));
    deliver();
    EXPECT_TRUE(ai().streamBuffer().isEmpty());
    EXPECT_EQ(bodyTexts(), before);

    // An overlay open at teardown can no longer write.
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 5);
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    QPointer<AiSuggestionController> open = ai().suggestion();
    ASSERT_TRUE(open);
    backend->stream(2)->add(QStringLiteral("Z"));
    backend->stream(2)->close();
    deliver();
    const auto draftsBefore = drafts.size();
    state->dispose();
    EXPECT_TRUE(!open || open->isDismissed());
    EXPECT_TRUE(backend->cancelled.contains(QStringLiteral("job3")));
    if (open) open->apply();
    EXPECT_EQ(drafts.size(), draftsBefore) << "nothing was written after the teardown";
}

TEST_F(EditorAiTest, WritingActionsPickTheirTextAndPlace) {
    open({para(QStringLiteral("p0"), QStringLiteral("zero")), para(QStringLiteral("p1"), QStringLiteral("one")),
          para(QStringLiteral("p2"), QStringLiteral("two")), para(QStringLiteral("p3"), QStringLiteral("three")),
          para(QStringLiteral("p4"), QStringLiteral("four")), para(QStringLiteral("p5"), QStringLiteral("five")),
          para(QStringLiteral("p6"), QStringLiteral("six seven"))});
    // Rewrite at a caret sends the context before it (the caret's block whole) and writes at the caret.
    caret(QStringLiteral("p6"), 3);
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    ASSERT_EQ(backend->calls.size(), 1);
    EXPECT_EQ(backend->last().text, QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix seven"));
    backend->stream(0)->add(QStringLiteral("!"));
    backend->stream(0)->close();
    deliver();
    ai().suggestion()->apply();
    EXPECT_EQ(textOf(QStringLiteral("p6")), QStringLiteral("six! seven"));

    // Summarize a selection ending mid-paragraph: the answer goes at its end, not over it.
    select(QStringLiteral("p1"), 1, QStringLiteral("p2"), 2);
    ai().launchAiWritingAction(AiWritingAction::summarize);
    EXPECT_EQ(backend->last().text, QStringLiteral("ne\ntw"));
    backend->last().handle.stream->add(QStringLiteral("S"));
    backend->last().handle.stream->close();
    deliver();
    ai().suggestion()->apply();
    EXPECT_EQ(textOf(QStringLiteral("p1")), QStringLiteral("one"));
    EXPECT_EQ(textOf(QStringLiteral("p2")), QStringLiteral("twSo"));
}

TEST_F(EditorAiTest, NothingReachesTheAiForALockedNoteOrWithoutText) {
    open({para(QStringLiteral("e"), QString())}, [](RichDocEditorParams& p) { p.noteHasPassword = true; });
    caret(QStringLiteral("e"), 0);
    ai().launchAiWritingAction(AiWritingAction::continueWriting);
    ai().launchAiExtraction(QStringLiteral("keyPoints"));
    ai().showAiTemplateDialog();
    EXPECT_TRUE(backend->calls.isEmpty());
    EXPECT_EQ(snacks.shown, QStringList{bilingual(QStringLiteral("Encrypted note content cannot be sent to AI"),
                                                  QStringLiteral("加密笔记的内容不能发送到 AI"))});
    EXPECT_EQ(ai().templateDialog(), nullptr);

    open({para(QStringLiteral("e"), QString())});
    caret(QStringLiteral("e"), 0);
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    EXPECT_TRUE(backend->calls.isEmpty()) << "rewrite of nothing sends nothing, silently";
    ai().launchAiWritingAction(AiWritingAction::continueWriting);
    ASSERT_EQ(backend->calls.size(), 1) << "continue writing in an empty note is asked";
    EXPECT_TRUE(backend->last().text.isEmpty());
}

TEST_F(EditorAiTest, FailuresToStartAreSaidAsSnacks) {
    open(twoParas());
    backend->configured = false;
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 5);
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    ai().launchAiExtraction(QStringLiteral("actionItems"));
    EXPECT_EQ(snacks.shown.size(), 2) << "an extraction without a provider is said, not thrown";
    for (const QString& s : snacks.shown) EXPECT_TRUE(s.contains(QStringLiteral("not configured"))) << s.toStdString();
    EXPECT_EQ(ai().suggestion(), nullptr);
}

TEST_F(EditorAiTest, ExtractionsReadTheWholeNoteAndLandAtTheSelectionOfApplying) {
    open(twoParas());
    ai().launchAiExtraction(QStringLiteral("nonsense"));
    EXPECT_TRUE(backend->calls.isEmpty());
    ai().launchAiExtraction(QStringLiteral("outline"));
    ASSERT_EQ(backend->calls.size(), 1);
    EXPECT_EQ(backend->last().text, QStringLiteral("Hello world\nSecond one\n"));
    EXPECT_EQ(backend->last().options.customInstruction, QStringLiteral("outline"));
    AiSuggestionController* overlay = ai().suggestion();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->hasLanguagePicker());
    backend->stream(0)->add(QStringLiteral("Outline"));
    backend->stream(0)->close();
    deliver();
    EXPECT_FALSE(overlay->followUpMode()) << "extractions offer no follow-up";
    caret(QStringLiteral("a"), 11);
    overlay->apply();
    EXPECT_EQ(bodyTexts()[1], QStringLiteral("Outline"));
}

TEST_F(EditorAiTest, TranslateTargetFollowsTheLocaleUntilOneIsPicked) {
    const std::pair<QLocale, AiTranslateLanguage> cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), AiTranslateLanguage::chinese},
        {QLocale(QLocale::Chinese, QLocale::China), AiTranslateLanguage::english},
        {QLocale(QLocale::Japanese), AiTranslateLanguage::english},
        {QLocale(QLocale::Korean), AiTranslateLanguage::english},
        {QLocale(QLocale::German), AiTranslateLanguage::chinese},
    };
    for (const auto& [locale, want] : cases) {
        EXPECT_EQ(EditorAi::defaultTranslateTarget(locale), want) << locale.name().toStdString();
    }
    open(twoParas());
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 5);
    backend->target = AiTranslateLanguage::french;
    ai().showAiTranslateLanguageDialog();
    ASSERT_EQ(backend->calls.size(), 1);
    EXPECT_EQ(backend->last().options.targetLanguage, AiTranslateLanguage::french);
    ASSERT_NE(ai().suggestion(), nullptr);
    EXPECT_EQ(ai().suggestion()->currentLanguageLabel(), aiTranslateLanguageInfo(AiTranslateLanguage::french).label);
}

TEST_F(EditorAiTest, InstructionInputLaunchesTheFreeInstructionOnTheCapturedSelection) {
    open(twoParas());
    select(QStringLiteral("a"), 6, QStringLiteral("a"), 11);
    ai().showAiCustomInstructionDialog();
    QPointer<AiInstructionInputController> input = ai().instructionInput();
    ASSERT_TRUE(input);
    caret(QStringLiteral("b"), 0);  // the caret moves meanwhile
    input->submit(QStringLiteral("   "));
    EXPECT_TRUE(backend->calls.isEmpty()) << "a blank OK cancels";
    EXPECT_EQ(ai().instructionInput(), nullptr);

    select(QStringLiteral("a"), 6, QStringLiteral("a"), 11);
    ai().showAiCustomInstructionDialog();
    caret(QStringLiteral("b"), 0);
    ai().instructionInput()->submit(QStringLiteral("  make it loud\nplease "));
    ASSERT_EQ(backend->calls.size(), 1);
    EXPECT_EQ(backend->last().action, AiWritingAction::custom);
    EXPECT_EQ(backend->last().text, QStringLiteral("world"));
    EXPECT_EQ(backend->last().options.customInstruction, QStringLiteral("make it loud\nplease"));
    backend->stream(0)->add(QStringLiteral("WORLD"));
    backend->stream(0)->close();
    deliver();
    ai().suggestion()->apply();
    EXPECT_EQ(textOf(QStringLiteral("a")), QStringLiteral("Hello WORLD"));
}

TEST_F(EditorAiTest, TemplateTextIsUnwrappedFromOneFence) {
    const std::pair<const char*, const char*> cases[] = {
        {"```markdown\n# Title\n\nBody\n```", "# Title\n\nBody"},
        {"```\nplain\n```  ", "plain"},
        {"  # Not fenced  ", "# Not fenced"},
        {"```a\none\n```\nmore\n```b\ntwo\n```", "```a\none\n```\nmore\n```b\ntwo\n```"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EditorAi::unwrapTemplateText(QString::fromUtf8(in)), QString::fromUtf8(out));
}

// ---- Ghost text ---------------------------------------------------------------------

TEST_F(EditorAiTest, GhostTextAsksAfterThePauseAndShowsOnlyPastThreeCharacters) {
    open(twoParas());
    caret(QStringLiteral("a"), 11);
    ai().resetGhostTextTimer();
    advance(1499ms);
    EXPECT_TRUE(backend->calls.isEmpty()) << "not at 1,499 ms";
    advance(1ms);
    ASSERT_EQ(backend->calls.size(), 1) << "at 1,500 ms";
    EXPECT_EQ(backend->last().kind, QStringLiteral("complete"));
    EXPECT_EQ(backend->last().text, QStringLiteral("Hello world"));
    backend->stream(0)->add(QStringLiteral("abc"));
    deliver();
    EXPECT_FALSE(ai().ghost().isVisible()) << "three characters wait for more";
    backend->stream(0)->add(QStringLiteral("d\nline two"));
    deliver();
    ASSERT_TRUE(ai().ghost().isVisible());
    EXPECT_EQ(AiGhostTextController::displayLine(ai().ghost().shown()->text), QStringLiteral("abcd"));
    backend->stream(0)->close();
    deliver();
    advance(7999ms);
    EXPECT_TRUE(ai().ghost().isVisible());
    advance(1ms);
    EXPECT_FALSE(ai().ghost().isVisible()) << "gone after 8 s";

    // A short answer shows only at its end.
    ai().resetGhostTextTimer();
    advance(1500ms);
    backend->last().handle.stream->add(QStringLiteral("ok"));
    deliver();
    EXPECT_FALSE(ai().ghost().isVisible());
    backend->last().handle.stream->close();
    deliver();
    EXPECT_TRUE(ai().ghost().isVisible());
}

TEST_F(EditorAiTest, TabTakesGhostTextAsOneStepAndOtherKeysDropIt) {
    open(twoParas());
    caret(QStringLiteral("a"), 11);
    auto showSuggestion = [&](const QString& text) {
        ai().resetGhostTextTimer();
        advance(1500ms);
        backend->last().handle.stream->add(text);
        backend->last().handle.stream->close();
        deliver();
        ASSERT_TRUE(ai().ghost().isVisible());
    };
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::MetaModifier),
                                       Qt::KeyboardModifiers(Qt::AltModifier)}) {
        showSuggestion(QStringLiteral(" and more"));
        state->typing().onKeyEvent(KeyEventInfo::down(Qt::Key_Tab, mods));
        EXPECT_FALSE(ai().ghost().isVisible()) << int(mods);
        EXPECT_EQ(textOf(QStringLiteral("a")), QStringLiteral("Hello world")) << int(mods);
    }
    showSuggestion(QStringLiteral(" x"));
    state->typing().onKeyEvent(KeyEventInfo::down(Qt::Key_Escape));
    EXPECT_FALSE(ai().ghost().isVisible());
    EXPECT_EQ(textOf(QStringLiteral("a")), QStringLiteral("Hello world"));

    showSuggestion(QStringLiteral(" and\nmore"));
    const int depth = int(state->history().undoStack().size());
    EXPECT_TRUE(state->typing().onKeyEvent(KeyEventInfo::down(Qt::Key_Tab, Qt::ShiftModifier)));
    EXPECT_EQ(textOf(QStringLiteral("a")), QStringLiteral("Hello world and more"));
    EXPECT_EQ(state->getCurrentSelection()->extent.position.offset, 20);
    EXPECT_EQ(int(state->history().undoStack().size()), depth + 1);
    state->undo().undoWys();
    EXPECT_EQ(textOf(QStringLiteral("a")), QStringLiteral("Hello world"));
}

TEST_F(EditorAiTest, GhostTextAsksOnlyAtAParagraphEndAndDropsLateAnswers) {
    open({std::make_shared<ListItemNode>(QStringLiteral("li"), ListItemType::Unordered, AttributedText(QStringLiteral("item"))),
          para(QStringLiteral("a"), QStringLiteral("Hello world  ")), para(QStringLiteral("b"), QStringLiteral("abc def"))});
    const std::tuple<const char*, int, bool> where[] = {{"li", 4, false}, {"b", 3, false}, {"b", 7, true}, {"a", 11, true}};
    for (const auto& [id, offset, asks] : where) {
        caret(QString::fromLatin1(id), offset);
        const auto n = backend->calls.size();
        ai().resetGhostTextTimer();
        advance(1500ms);
        EXPECT_EQ(backend->calls.size() > n, asks) << id << " " << offset;
    }
    // An answer arriving after a key goes nowhere, and its job is cancelled.
    caret(QStringLiteral("b"), 7);
    ai().resetGhostTextTimer();
    advance(1500ms);
    const QString job = ai().ghostRequestId();
    ASSERT_FALSE(job.isEmpty());
    auto late = backend->last().handle.stream;
    state->typing().onKeyEvent(KeyEventInfo::down(Qt::Key_Left));
    EXPECT_TRUE(backend->cancelled.contains(job));
    late->add(QStringLiteral("too late"));
    late->close();
    deliver();
    EXPECT_FALSE(ai().ghost().isVisible());

    // No ghost text while an overlay is open, nor for a note with a password.
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 5);
    ai().launchAiWritingAction(AiWritingAction::rewrite);
    caret(QStringLiteral("b"), 7);
    const auto n = backend->calls.size();
    ai().resetGhostTextTimer();
    advance(1500ms);
    EXPECT_EQ(backend->calls.size(), n);

    open({para(QStringLiteral("a"), QStringLiteral("secret"))}, [](RichDocEditorParams& p) { p.noteHasPassword = true; });
    caret(QStringLiteral("a"), 6);
    ai().resetGhostTextTimer();
    advance(1500ms);
    EXPECT_TRUE(backend->calls.isEmpty() || backend->last().kind != u"complete" || backend->calls.size() == n);
    EXPECT_FALSE(ai().ghostTimerRunning());
}

TEST_F(EditorAiTest, GhostContextIsTheLastFourBlocksParagraphsOnly) {
    QList<NodePtr> nodes;
    for (int i = 0; i < 5; ++i) nodes << para(QStringLiteral("p%1").arg(i), QStringLiteral("t%1").arg(i));
    nodes << std::make_shared<HorizontalRuleNode>(QStringLiteral("hr"));
    nodes << para(QStringLiteral("c"), QStringLiteral("caret here"));
    open(nodes);
    EXPECT_EQ(ai().ghostTextContext(DocumentPosition::text(QStringLiteral("c"), 5)), QStringLiteral("t2\nt3\nt4\ncaret"));
}

// ---- Whiteboards --------------------------------------------------------------------

QVariantMap graphOf(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object().toVariantMap();
}

NodePtr canvasBlock(const QString& id, const char* canvasJson) {
    return para(id, QString(QChar(0x200B)),
                {{QStringLiteral("qvBlockType"), QStringLiteral("canvas")},
                 {QStringLiteral("canvasData"), doc_codec::jsonVariant(parseJson(canvasJson))}});
}

Json canvasOfBlock(RichDocEditorState& s, const QString& id) {
    return doc_codec::metaObject(s.document()->nodeById(id)->meta(QStringLiteral("canvasData"))).value_or(Json());
}

TEST_F(EditorAiTest, GraphGoesToTheCaretsCanvasElseTheFirstElseANewBlock) {
    open({para(QStringLiteral("a"), QStringLiteral("text")), canvasBlock(QStringLiteral("c1"), R"({"nodes":[{"id":"x","text":"First"}],"edges":[]})"),
          canvasBlock(QStringLiteral("c2"), R"({"nodes":[{"id":"y","text":"Second"}],"edges":[]})")});
    EXPECT_EQ(ai().canvasLabels(), QStringList{QStringLiteral("First")});
    state->setSelection(DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("c2"), 0)));
    ASSERT_TRUE(ai().addAiCanvasData(graphOf(R"({"nodes":[{"id":"1","label":"New"}],"edges":[{"from":"e_0","to":"1"}]})")));
    const Json c2 = canvasOfBlock(*state, QStringLiteral("c2"));
    ASSERT_EQ(c2["nodes"].size(), 2u);
    EXPECT_EQ(c2["edges"][0]["from"], "y") << "e_0 names the target canvas's first labelled node";
    EXPECT_FALSE(c2["edges"][0].contains("color"));
    EXPECT_EQ(c2["pending_auto_layout"], true);
    EXPECT_EQ(canvasOfBlock(*state, QStringLiteral("c1"))["nodes"].size(), 1u);

    caret(QStringLiteral("a"), 2);
    ASSERT_TRUE(ai().addAiCanvasData(graphOf(R"({"nodes":[{"label":"Two"}]})")));
    EXPECT_EQ(canvasOfBlock(*state, QStringLiteral("c1"))["nodes"].size(), 2u) << "the first canvas";

    open({para(QStringLiteral("a"), QStringLiteral("text")), para(QStringLiteral("b"), QStringLiteral("more"))});
    caret(QStringLiteral("a"), 2);
    const int before = state->document()->nodeCount();
    ASSERT_TRUE(ai().addAiCanvasData(graphOf(R"({"nodes":[{"label":"Solo"}]})")));
    ASSERT_EQ(state->document()->nodeCount(), before + 2);
    const NodePtr made = state->document()->nodeAt(state->document()->indexOf(QStringLiteral("a")) + 1);
    EXPECT_EQ(made->meta(QStringLiteral("qvBlockType")).toString(), QStringLiteral("canvas"));
    EXPECT_EQ(canvasOfBlock(*state, made->id())["nodes"][0]["text"], "Solo");
    EXPECT_TRUE(zwspFree(asText(state->document()->nodeAt(state->document()->indexOf(made->id()) + 1))->text().text()).isEmpty());
}

TEST_F(EditorAiTest, EmptyOrMalformedGraphsMakeNoBlock) {
    open({para(QStringLiteral("a"), QStringLiteral("text"))});
    caret(QStringLiteral("a"), 2);
    const int before = state->document()->nodeCount();
    EXPECT_FALSE(ai().addAiCanvasData(graphOf(R"({"nodes":[],"edges":[]})")));
    EXPECT_FALSE(ai().addAiCanvasData(graphOf(R"({})")));
    EXPECT_THROW(ai().addAiCanvasData(graphOf(R"({"nodes":[1,2]})")), TypeError);
    EXPECT_THROW(ai().addAiCanvasData(graphOf(R"({"nodes":[{"label":"a"}],"noteRefs":{"0":"x"}})")), TypeError);
    EXPECT_EQ(state->document()->nodeCount(), before);
}

TEST_F(EditorAiTest, MergedNodesSitOnTheGridWithHubColoursAndNoRepeats) {
    const Json nine = ai_graph_merge::merge(Json::object(), parseJson(R"({"nodes":[{"label":"0"},{"label":"1"},{"label":"2"},
        {"label":"3"},{"label":"4"},{"label":"5"},{"label":"6"},{"label":"7"},{"label":"8"}]})"), 1000).value();
    const std::tuple<int, double, double, const char*, const char*> grid[] = {
        {0, 0, 0, "rounded", "#D0DEF0"}, {1, 200, 0, "capsule", "#D0E8D0"}, {3, 600, 0, "capsule", "#E0D0F0"},
        {4, 0, 150, "rounded", "#F5D0D0"}, {8, 0, 300, "rounded", "#D0DEF0"}};
    for (const auto& [i, x, y, shape, fill] : grid) {
        const Json& n = nine["nodes"][size_t(i)];
        EXPECT_EQ(n["x"].get<double>(), x) << i;
        EXPECT_EQ(n["y"].get<double>(), y) << i;
        EXPECT_EQ(n["shape"], shape) << i;
        EXPECT_EQ(n["color"], fill) << i;
        EXPECT_EQ(n["width"].get<double>(), 160.0);
        EXPECT_EQ(n["id"], "n_" + std::to_string(1000 + i));
    }

    const Json hubbed = ai_graph_merge::merge(parseJson(R"({"nodes":[],"edges":[{"from":"n_1001","to":"n_1000"}]})"),
        parseJson(R"({"nodes":[{"id":"1","label":"a"},{"id":"2","label":"b"},{"id":"3","label":"c"},{"id":"1","label":"dup"}],
                     "edges":[{"from":"1","to":"2","label":"x"},{"from":"1","to":"3"},{"from":"2","to":"3"},
                              {"from":"3","to":"1"},{"from":"9","to":"1"}],
                     "noteRefs":{"3":{"noteId":"N3","title":"Three"}}})"), 1000).value();
    ASSERT_EQ(hubbed["nodes"].size(), 3u) << "the repeated id is dropped";
    EXPECT_EQ(hubbed["nodes"][0]["shape"], "hexagon");
    EXPECT_EQ(hubbed["nodes"][0]["width"].get<double>(), 180.0);
    EXPECT_EQ(hubbed["nodes"][0]["height"].get<double>(), 70.0);
    EXPECT_EQ(hubbed["nodes"][2]["type"], "note_ref");
    EXPECT_EQ(hubbed["nodes"][2]["target_note_id"], "N3");
    // The existing edge n_1001→n_1000 is 2→1 reversed: 1–2 is dropped; 3→1 repeats 1→3; 9 is no node.
    ASSERT_EQ(hubbed["edges"].size(), 3u) << jsonText(hubbed["edges"]);
    EXPECT_EQ(hubbed["edges"][1]["from"], "n_1000");
    EXPECT_EQ(hubbed["edges"][1]["to"], "n_1002");
    EXPECT_EQ(hubbed["edges"][1]["color"], "#8AAED0");
    EXPECT_TRUE(hubbed["edges"][1]["label"].is_null());
    EXPECT_EQ(hubbed["edges"][1]["id"], "e_2001");
    EXPECT_EQ(hubbed["edges"][2]["color"], "#8AC8A0");
}

// jq's compact answer for the file, as another program reads what the note stores.
std::string jqOf(const QString& filter, const QString& path) {
    QProcess p;
    p.start(QStringLiteral("jq"), {QStringLiteral("-c"), filter, path});
    if (!p.waitForFinished(15000) || p.exitCode() != 0) return "jq failed: " + p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().trimmed().toStdString();
}

// The block as the note stores it, merged into twice, read back by jq: each
// graph is laid on the grid from its own first node with its own hub, an
// edge to "e_0" reaches the first graph's first node, and a connection the
// canvas already has, reversed, is dropped.
TEST_F(EditorAiTest, TheStoredCanvasOfTwoMergedGraphsReadsBackWithJq) {
    open({para(QStringLiteral("a"), QStringLiteral("text"))});
    caret(QStringLiteral("a"), 4);
    ASSERT_TRUE(ai().addAiCanvasData(graphOf(R"({"nodes":[{"id":"1","label":"Hub"},{"id":"2","label":"Leaf"}],
                                                 "edges":[{"from":"1","to":"2","label":"has"}]})")));
    const NodePtr made = state->document()->nodeAt(1);
    state->setSelection(DocumentSelection::collapsed(DocumentPosition::text(made->id(), 0)));
    advance(std::chrono::milliseconds(1));  // ids count from the merge's time
    ASSERT_TRUE(ai().addAiCanvasData(graphOf(R"({"nodes":[{"id":"1","label":"More"},{"id":"2","label":"Leaf"}],
                                                 "edges":[{"from":"1","to":"e_0"},{"from":"1","to":"2"},{"from":"2","to":"1"}]})")));
    const std::optional<Json> block = doc_codec::serializeNodeToBlock(state->document()->nodeById(made->id()));
    ASSERT_TRUE(block.has_value());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("block.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json::dump(*block));
    f.close();

    // Where the canvas sits in the block: the one member holding "nodes".
    const std::string at = jqOf(QStringLiteral("[paths(objects and has(\"nodes\"))] | first"), path);
    ASSERT_EQ(at.rfind("jq failed", 0), std::string::npos) << at;
    const QString canvas = QStringLiteral("getpath(%1)").arg(QString::fromStdString(at));
    EXPECT_EQ(jqOf(canvas + QStringLiteral(" | [.nodes[] | [.text, .x, .y, .shape, .width]]"), path),
              std::string(R"([["Hub",0,0,"hexagon",180],["Leaf",200,0,"capsule",160],["More",0,0,"hexagon",180],["Leaf",200,0,"capsule",160]])"))
        << jsonText(*block);
    EXPECT_EQ(jqOf(canvas + QStringLiteral(" | .pending_auto_layout"), path), "true");
    EXPECT_EQ(jqOf(canvas + QStringLiteral(" | [.edges[] | .label]"), path), R"(["has",null,null])")
        << "the second graph's 2→1 repeats its own 1→2";
    EXPECT_EQ(jqOf(canvas + QStringLiteral(" | [.nodes[].id] | unique | length"), path), "4")
        << "ids stay unique across both graphs";
    EXPECT_EQ(jqOf(canvas + QStringLiteral(" | .nodes as $n | [.edges[] | [.from, .to] | map(. as $id | $n[] | select(.id == $id) | .text)]"), path),
              std::string(R"([["Hub","Leaf"],["More","Hub"],["More","Leaf"]])")) << "e_0 names the canvas's first labelled node";
}

}  // namespace editor_ai_test
