// Opening a note in the rich editor: the content chosen, large notes shown by
// their top or behind a placeholder (and what is typed meanwhile), overtaken
// loads, and Markdown handed back by the pane.
#include "editor_state_fixture.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"

#include "core/doc_codec/draft_envelope.h"
#include "support/coro.h"
#include "support/qt_printers.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"
#include "widgets/rich_doc_editor/rich_doc_editor_legacy_images.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace editor_loading_test {

using namespace editor_state_fixture;

QString draftOf(const QList<NodePtr>& nodes) { return QString::fromUtf8(doc_codec::writeDraftJson(nodes, 1)); }

class EditorLoadingTest : public EditorStateTest {
protected:
    // Texts of the document's nodes without the virtual header and footer.
    QStringList bodyTexts() const {
        QStringList out;
        for (const NodePtr& n : state->document()->nodes()) {
            if (blocks::isVirtualNodeId(n->id())) continue;
            auto* t = asText(n);
            out << (t ? t->text().text() : QStringLiteral("<%1>").arg(n->id()));
        }
        return out;
    }
    // Where two documents' texts part, for a failure's message.
    static std::string whereTheyPart(const QStringList& a, const QStringList& b) {
        qsizetype i = 0;
        while (i < a.size() && i < b.size() && a.at(i) == b.at(i)) ++i;
        return QStringLiteral("%1 against %2 blocks, apart from block %3: \"%4\" against \"%5\"")
            .arg(a.size())
            .arg(b.size())
            .arg(i)
            .arg(a.value(i, QStringLiteral("-")), b.value(i, QStringLiteral("-")))
            .toStdString();
    }
    // A Markdown note of `units` UTF-16 units whose first line names it.
    static QString markdownOfSize(const QString& name, int units) {
        QString md = name + QLatin1Char('\n');
        while (md.size() < units) md += QStringLiteral("\nsome words of the note");
        return md.left(units);
    }
};

TEST_F(EditorLoadingTest, StoredDraftsUpTo200NodesInstallAtOnceLargerOnesShowTheirTopFirst) {
    auto& small = make([](RichDocEditorParams& p) { p.initialDraftJson = draftOf(paragraphs(200)); });
    small.initState();
    EXPECT_FALSE(small.loading().isLoading_);
    EXPECT_EQ(bodyTexts().size(), 200);
    EXPECT_EQ(small.document()->nodeAt(0)->id(), "p0") << "stored ids are kept";

    auto& large = make([](RichDocEditorParams& p) {
        p.initialDraftJson = draftOf(paragraphs(1000));
        p.headerNode = std::make_shared<ParagraphNode>(blocks::kVirtualHeaderId, AttributedText(QStringLiteral("Title")));
    });
    large.initState();
    EXPECT_TRUE(large.loading().isLoading_);
    // The first frame shows the note's own first blocks under its header, not a placeholder.
    ASSERT_GE(large.document()->nodeCount(), 50);
    EXPECT_LT(large.document()->nodeCount(), 1000);
    EXPECT_EQ(large.document()->nodeAt(0)->id(), blocks::kVirtualHeaderId);
    EXPECT_EQ(large.document()->nodeAt(1)->id(), "p0");
    EXPECT_EQ(bodyTexts().first(), "Paragraph 0");
    frame();
    // Standing in for the note, the top is neither drafted nor counted.
    EXPECT_FALSE(large.drafts().assembleIncrementalDraftJson(true));
    EXPECT_TRUE(wordCounts.isEmpty());
    advance(49ms);
    EXPECT_TRUE(large.loading().isLoading_);
    advance(1ms);
    EXPECT_FALSE(large.loading().isLoading_);
    ASSERT_EQ(bodyTexts().size(), 1000);
    EXPECT_EQ(bodyTexts().last(), "Paragraph 999");
    frame();
    ASSERT_EQ(wordCounts.size(), 1);
    EXPECT_EQ(wordCounts.last(), 1 + 2 * 1000);
}

// The top takes the caret and keys before the whole note replaces it: what
// was typed, split, joined or left in an open cell there is in the whole
// note, with the caret where it was, saved like any edit, and one undo takes
// the note back to how it opened.
TEST_F(EditorLoadingTest, EditsInALargeNotesTopSurviveTheWholeNotesInstall) {
    QStringList opened;
    for (int i = 0; i < 1000; ++i) opened << QStringLiteral("Paragraph %1").arg(i);
    struct Case {
        const char* name;
        std::function<void(RichDocEditorState&)> edit;
        std::function<void(QStringList&)> expect;
        DocumentPosition caret;
    };
    auto key = [this](int k, const QString& text = {}) {
        state->typing().processKey(KeyEventInfo::down(k, {}, text));
        frame();
    };
    const Case cases[] = {
        {"typed",
         [&](RichDocEditorState&) {
             caret(QStringLiteral("p2"), 0);
             for (const QChar c : QStringLiteral("new ")) key(0, QString(c));
         },
         [](QStringList& t) { t[2] = QStringLiteral("new Paragraph 2"); }, DocumentPosition::text(QStringLiteral("p2"), 4)},
        {"split and joined",
         [&](RichDocEditorState& s) {
             caret(QStringLiteral("p2"), 4);
             key(Qt::Key_Return);
             caret(QStringLiteral("p5"), 0);
             key(Qt::Key_Backspace);
             // Nothing to undo yet: the note as opened is not in the editor.
             s.undo().undoWys();
             frame();
         },
         [](QStringList& t) {
             t[4] = QStringLiteral("Paragraph 4Paragraph 5");
             t.removeAt(5);
             t[2] = QStringLiteral("Para");
             t.insert(3, QStringLiteral("graph 2"));
         },
         DocumentPosition::text(QStringLiteral("p4"), 11)},
        // A table's cell editor still open holds text the top does not have yet.
        {"left in an open cell",
         [&](RichDocEditorState& s) {
             caret(QStringLiteral("p149"), 3);
             s.embeddedBlocks().setOpenBlockEdit(QStringLiteral("p149"), [this] { typeAt(QStringLiteral("p149"), 0, QStringLiteral("cell ")); });
         },
         [](QStringList& t) { t[149] = QStringLiteral("cell Paragraph 149"); }, DocumentPosition::text(QStringLiteral("p149"), 8)},
        {"untouched", nullptr, nullptr, DocumentPosition::text(QStringLiteral("p0"), 0)},
    };
    // The pane hands a stored note over as a map, one from the history as text.
    for (const bool asMap : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(asMap ? "as a map" : "as text");
        drafts.clear();
        auto& s = make([asMap](RichDocEditorParams& p) {
            if (asMap) {
                p.initialDraftMap = json::parseObject(draftOf(paragraphs(1000)).toUtf8());
            } else {
                p.initialDraftJson = draftOf(paragraphs(1000));
            }
            p.headerNode = std::make_shared<ParagraphNode>(blocks::kVirtualHeaderId, AttributedText(QStringLiteral("Title")));
        });
        s.initState();
        s.viewPorts().setEditorFocused(true);
        frame();
        ASSERT_TRUE(s.loading().isLoading_);
        QStringList expected = opened;
        if (c.edit) {
            c.edit(s);
            c.expect(expected);
            ASSERT_TRUE(s.loading().isLoading_) << "the edit went into the top";
        }
        advance(50ms);
        ASSERT_FALSE(s.loading().isLoading_);
        EXPECT_EQ(bodyTexts(), expected);
        EXPECT_EQ(*s.composer()->selection(), DocumentSelection::collapsed(c.caret)) << "the caret stays where it was";
        for (int i = 0; i < 10; ++i) {
            frame();
            advance(500ms);
        }
        if (!c.edit) {
            EXPECT_TRUE(drafts.isEmpty()) << "an untouched note is not saved again";
            continue;
        }
        ASSERT_FALSE(drafts.isEmpty()) << "the edit is saved";
        const doc_codec::DraftPayload& saved = drafts.last();
        EXPECT_EQ(saved.json(), doc_codec::writeDraftJson(s.document()->nodes(), saved.map()["updated_at"].get<qint64>()));

        s.undo().undoWys();
        for (int i = 0; i < 10; ++i) {
            frame();
            advance(100ms);
        }
        EXPECT_EQ(bodyTexts(), opened);
        s.undo().redoWys();
        for (int i = 0; i < 10; ++i) {
            frame();
            advance(100ms);
        }
        EXPECT_EQ(bodyTexts(), expected);
    }
}

// What acts on the whole note (select all, the document's end, an insert at
// the end, find) while a large note's top stands acts on all of it: the note
// then, as saved and after an undo, is what the same gives on the note loaded
// whole. The top alone held the first 150 blocks.
TEST_F(EditorLoadingTest, CommandsOnTheWholeNoteWhileItsTopStandsActOnAllOfIt) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    auto key = [this](int k, Qt::KeyboardModifiers m = {}, const QString& text = {}) {
        state->typing().processKey(KeyEventInfo::down(k, m, text));
    };
    struct Case {
        const char* name;
        std::function<void(RichDocEditorState&)> act;
    };
    const Case cases[] = {
        {"select all, delete",
         [&](RichDocEditorState&) {
             caret(QStringLiteral("p3"), 2);
             key(Qt::Key_A, ctrl);
             key(Qt::Key_Delete);
         }},
        {"select all, typed over",
         [&](RichDocEditorState&) {
             key(Qt::Key_A, ctrl);
             key(0, {}, QStringLiteral("x"));
         }},
        {"selected to the end, erased",
         [&](RichDocEditorState&) {
             caret(QStringLiteral("p2"), 4);
             key(Qt::Key_End, ctrl | Qt::ShiftModifier);
             key(Qt::Key_Backspace);
         }},
        {"typed at the end",
         [&](RichDocEditorState&) {
             caret(QStringLiteral("p0"), 0);
             key(Qt::Key_End, ctrl);
             key(0, {}, QStringLiteral("!"));
         }},
        // With no caret a template goes at the end.
        {"a template at the end",
         [&](RichDocEditorState& s) {
             s.setSelection(std::nullopt);
             s.loading().insertMarkdownAtCursorFromOutside(QStringLiteral("## Plan\n\nfirst step"));
         }},
        {"replaced throughout",
         [&](RichDocEditorState& s) {
             s.find().openFindPanel(true, QStringLiteral("Paragraph 9"));
             s.find().replaceAllMatches(QStringLiteral("Paragraph 9"), QStringLiteral("P9"));
         }},
    };
    struct Outcome {
        QStringList texts;
        QStringList undone;
    };
    auto run = [&](const Case& c, bool whole) {
        drafts.clear();
        auto& s = make([](RichDocEditorParams& p) {
            p.initialDraftJson = draftOf(paragraphs(1000));
            p.headerNode = std::make_shared<ParagraphNode>(blocks::kVirtualHeaderId, AttributedText(QStringLiteral("Title")));
        });
        s.initState();
        s.viewPorts().setEditorFocused(true);
        // The first frame and the task it queues.
        frame();
        advance(0ms);
        if (whole) {
            advance(50ms);
            frame();
        }
        EXPECT_EQ(s.loading().isLoading_, !whole);
        c.act(s);
        for (int i = 0; i < 10; ++i) {
            frame();
            advance(500ms);
        }
        Outcome o;
        o.texts = bodyTexts();
        EXPECT_FALSE(drafts.isEmpty()) << "the change is saved";
        if (!drafts.isEmpty()) {
            const doc_codec::DraftPayload& saved = drafts.last();
            EXPECT_EQ(saved.json(), doc_codec::writeDraftJson(s.document()->nodes(), saved.map()["updated_at"].get<qint64>()));
        }
        s.undo().undoWys();
        for (int i = 0; i < 10; ++i) {
            frame();
            advance(100ms);
        }
        o.undone = bodyTexts();
        return o;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome loaded = run(c, true);
        ASSERT_NE(loaded.texts.size(), 0);
        EXPECT_EQ(loaded.undone.size(), 1000) << "undo brings the note back";
        const Outcome inTop = run(c, false);
        EXPECT_TRUE(inTop.texts == loaded.texts) << whereTheyPart(inTop.texts, loaded.texts);
        EXPECT_TRUE(inTop.undone == loaded.undone) << "after an undo: " << whereTheyPart(inTop.undone, loaded.undone);
    }
}

TEST_F(EditorLoadingTest, TheLoadingPlaceholderTakesNoEdits) {
    const QString md = markdownOfSize(QStringLiteral("Placeholder"), 6000);
    auto& s = make([&](RichDocEditorParams& p) { p.initialMarkdown = md; });
    s.initState();
    s.viewPorts().setEditorFocused(true);
    frame();
    ASSERT_TRUE(s.loading().isLoading_);
    const QString placeholder = s.document()->nodeAt(0)->id();
    s.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition::text(placeholder, 0)));
    for (const QChar c : QStringLiteral("lost")) s.typing().processKey(KeyEventInfo::down(0, {}, QString(c)));
    s.typing().processKey(KeyEventInfo::down(Qt::Key_Return));
    s.editor()->execute(request<InsertTextRequest>(DocumentPosition::text(placeholder, 0), QStringLiteral("pasted")));
    frame();
    EXPECT_EQ(bodyTexts(), QStringList{QStringLiteral("Loading document (5.9 KB)...")});

    advance(50ms);
    advance(0ms);
    ASSERT_FALSE(s.loading().isLoading_);
    EXPECT_EQ(bodyTexts().first(), "Placeholder");
    const QString note = s.markdown().exportMarkdown();
    EXPECT_FALSE(note.contains(QStringLiteral("lost")) || note.contains(QStringLiteral("pasted"))) << note.left(200).toStdString();
    // The note itself takes keys again.
    caret(s.document()->nodeAt(0)->id(), 0);
    s.typing().processKey(KeyEventInfo::down(0, {}, QStringLiteral("k")));
    EXPECT_EQ(bodyTexts().first(), "kPlaceholder");
}

// The Markdown of the document as installed is what an outside change is
// compared with. It is exported when first asked for, not at the install (a
// long note's export took several frames there), and still of the document as
// installed: edits and side tables changed since do not reach it.
TEST_F(EditorLoadingTest, TheInstalledDocumentsMarkdownIsExportedWhenFirstAskedForAsItWas) {
    QList<NodePtr> nodes = paragraphs(300);
    nodes.insert(1, std::make_shared<TaskNode>(QStringLiteral("t1"), AttributedText(QStringLiteral("a task"))));
    // The pane hands a stored note over as a map, one from the history as text.
    for (const bool asMap : {false, true}) {
        SCOPED_TRACE(asMap ? "as a map" : "as text");
        auto& s = make([&](RichDocEditorParams& p) {
            if (asMap) {
                p.initialDraftMap = json::parseObject(draftOf(nodes).toUtf8());
            } else {
                p.initialDraftJson = draftOf(nodes);
            }
        });
        s.initState();
        advance(50ms);
        frame();
        advance(0ms);
        frame();
        EXPECT_TRUE(s.lastExportedMarkdown_.deferred()) << "an open exports nothing";
        EXPECT_FALSE(s.drafts().lastDraftJson().isEmpty());
        EXPECT_FALSE(s.drafts().lastDraftJson().contains("_raw_md"));
        const QString installed = s.markdown().exportMarkdown();

        s.editor()->execute(
            request<InsertTextRequest>(DocumentPosition::text(QStringLiteral("p0"), 0), QStringLiteral("edited ")));
        s.sideTables().setTaskReminder(QStringLiteral("t1"), blocks::TaskReminderData{1767225600000, 15});
        ASSERT_NE(s.markdown().exportMarkdown(), installed);
        EXPECT_EQ(s.lastExportedMarkdown_.text(), installed);
        EXPECT_FALSE(s.lastExportedMarkdown_.deferred());

        // The pane handing that Markdown back is no change from outside.
        RichDocEditorParams p = s.params();
        p.initialMarkdown = installed;
        s.updateParams(p);
        EXPECT_EQ(bodyTexts().first(), "edited Paragraph 0");
    }
}

// A note shown by no act of the user (the vault's start) loads without
// taking the keyboard from a text field that has it; any other editor, or
// one with no field holding the keyboard, asks for it as it loads.
TEST_F(EditorLoadingTest, AnEditorThatLeavesTheKeyboardToAFieldAsksForItOnlyWhenNoFieldHasIt) {
    struct Case {
        const char* what;
        bool leaves;
        bool fieldHasKeys;
        bool asks;
    };
    const Case cases[] = {
        {"opened by the user, a field has the keys", false, true, true},
        {"opened by the start, a field has the keys", true, true, false},
        {"opened by the start, no field has them", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& s = make([&](RichDocEditorParams& p) {
            p.initialDraftJson = draftOf(paragraphs(3));
            p.leavesKeyboardToAField = c.leaves;
        });
        int requests = 0;
        QObject::connect(&s, &RichDocEditorState::focusRequested, [&] { ++requests; });
        bool fieldHasKeys = c.fieldHasKeys;
        s.viewPorts().setTextFieldHasKeyboard([&] { return fieldHasKeys; });
        s.initState();
        for (int i = 0; i < 5; ++i) {
            advance(0ms);
            frame();
        }
        EXPECT_EQ(requests > 0, c.asks);
        if (c.asks) continue;
        // The field let the keyboard go: the editor asks for it again.
        fieldHasKeys = false;
        s.viewPorts().ensureFocus();
        EXPECT_EQ(requests, 1);
    }
}

// Each note keeps its own reminders: opening another note used to empty one
// table for the whole process, so the first note lost its due dates at its
// next save.
TEST_F(EditorLoadingTest, TwoNotesLoadedInTurnKeepTheirOwnReminders) {
    blocks::BlockSideTables stored;
    stored.setTaskReminder(QStringLiteral("ta"), blocks::TaskReminderData{1767225600000, 15});
    stored.setTaskReminder(QStringLiteral("tb"), blocks::TaskReminderData{1767312000000, std::nullopt});
    QString draftA, draftB;
    {
        blocks::SideTablesScope scope(stored);
        draftA = draftOf({std::make_shared<TaskNode>(QStringLiteral("ta"), AttributedText(QStringLiteral("first")))});
        draftB = draftOf({std::make_shared<TaskNode>(QStringLiteral("tb"), AttributedText(QStringLiteral("second")))});
    }
    auto open = [this](const QString& draft) {
        RichDocEditorParams p;
        p.initialDraftJson = draft;
        auto s = std::make_unique<RichDocEditorState>(std::move(p), timers, timers->clock());
        s->initState();
        return s;
    };
    auto a = open(draftA);
    auto b = open(draftB);
    EXPECT_EQ(a->sideTables().taskReminder(QStringLiteral("ta")), (blocks::TaskReminderData{1767225600000, 15}));
    EXPECT_FALSE(a->sideTables().taskReminder(QStringLiteral("tb")));
    EXPECT_EQ(b->sideTables().taskReminder(QStringLiteral("tb")), (blocks::TaskReminderData{1767312000000, std::nullopt}));
    EXPECT_TRUE(a->markdown().exportMarkdown().contains(QStringLiteral(" remind:15 -->"))) << a->markdown().exportMarkdown().toStdString();
    const auto saved = a->drafts().assembleIncrementalDraftJson(true);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->json().contains("\"dueDateMs\":1767225600000")) << saved->json().toStdString();
    EXPECT_TRUE(blocks::qvTaskReminders().isEmpty()) << "the process-wide tables are not the notes'";
}

TEST_F(EditorLoadingTest, MarkdownFrom5000UnitsLoadsBehindAPlaceholder) {
    const QString below = markdownOfSize(QStringLiteral("Below"), 4999);
    auto& s1 = make([&](RichDocEditorParams& p) { p.initialMarkdown = below; });
    s1.initState();
    EXPECT_FALSE(s1.loading().isLoading_);
    EXPECT_EQ(bodyTexts().first(), "Below");

    const QString at = markdownOfSize(QStringLiteral("AtLimit"), 5000);
    auto& s2 = make([&](RichDocEditorParams& p) { p.initialMarkdown = at; });
    s2.initState();
    EXPECT_TRUE(s2.loading().isLoading_);
    EXPECT_EQ(bodyTexts(), QStringList{QStringLiteral("Loading document (4.9 KB)...")});
    EXPECT_EQ(s2.markdown().exportMarkdown(), at) << "the export is the Markdown being loaded";
    frame();
    EXPECT_TRUE(s2.history().undoStack().isEmpty()) << "no snapshot of the placeholder";
    advance(50ms);
    EXPECT_FALSE(s2.loading().isLoading_);
    EXPECT_EQ(bodyTexts().first(), "AtLimit");
    frame();
    EXPECT_EQ(s2.history().undoStack().size(), 1) << "the installed note is the first history entry";
}

TEST_F(EditorLoadingTest, OfTwoOutsideLoadsOnlyTheLaterInstalls) {
    auto& s = make([](RichDocEditorParams& p) { p.initialMarkdown = QStringLiteral("first"); });
    s.initState();
    frame();
    auto with = [&](const QString& md) {
        RichDocEditorParams p = s.params();
        p.initialMarkdown = md;
        s.updateParams(p);
    };
    with(markdownOfSize(QStringLiteral("Older"), 6000));
    advance(20ms);
    with(markdownOfSize(QStringLiteral("Newer"), 7000));
    advance(500ms);
    frame();
    EXPECT_FALSE(s.loading().isLoading_);
    EXPECT_EQ(bodyTexts().first(), "Newer");
    EXPECT_FALSE(bodyTexts().contains(QStringLiteral("Older")));
}

TEST_F(EditorLoadingTest, TheMarkdownWinsOverADraftThatLostRulesOrCollapsibleBlocks) {
    struct Case {
        const char* name;
        QString markdown;
        bool markdownWins;
    };
    const QList<Case> cases{
        {"rule after the front matter", QStringLiteral("A\n\n***\n\nB\n"), true},
        {"rule only inside the front matter", QStringLiteral("---\ntitle: x\n---\nA\n"), false},
        {"unclosed front matter counts as a rule", QStringLiteral("---\ntitle: x\nA\n"), true},
        {"collapsible block", QStringLiteral("A\n\n  <details>\n<summary>S</summary>\n\nbody\n</details>\n"), true},
        {"plain text", QStringLiteral("A\n\nB\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = make([&](RichDocEditorParams& p) {
            p.initialMarkdown = c.markdown;
            p.initialDraftJson = draftOf({para(QStringLiteral("stored"), QStringLiteral("from the draft"))});
        });
        s.initState();
        EXPECT_EQ(bodyTexts().first() != "from the draft", c.markdownWins) << bodyTexts().join('|').toStdString();
    }
    // No nodes in the draft: the Markdown.
    auto& s = make([](RichDocEditorParams& p) {
        p.initialMarkdown = QStringLiteral("only markdown");
        p.initialDraftJson = QStringLiteral("not a draft");
    });
    s.initState();
    EXPECT_EQ(bodyTexts().first(), "only markdown");
}

TEST_F(EditorLoadingTest, MarkdownFromThePaneReloadsPastTheEchoAndTheGuards) {
    auto& s = make([](RichDocEditorParams& p) { p.initialMarkdown = QStringLiteral("start"); });
    s.initState();
    frame();
    auto hand = [&](const QString& md) {
        RichDocEditorParams p = s.params();
        p.initialMarkdown = md;
        s.updateParams(p);
        return bodyTexts().first();
    };

    // The editor's own export coming back, in another line-ending form.
    s.loading().markPendingExternalMdEcho(QStringLiteral("echoed\n"));
    advance(179s);
    EXPECT_EQ(hand(QStringLiteral("echoed\r\n\r\n")), "start");
    EXPECT_FALSE(s.loading().pendingExternalMdEcho_) << "an echo is used once";
    EXPECT_TRUE(drafts.isEmpty());

    // A stale echo no longer shields.
    s.loading().markPendingExternalMdEcho(QStringLiteral("late"));
    advance(181s);
    EXPECT_EQ(hand(QStringLiteral("late")), "late");

    // The user's recent work is never replaced.
    s.tables().lastTableMutationAt_ = timers->clock()->nowMs();
    advance(44s);
    EXPECT_EQ(hand(QStringLiteral("table")), "late");
    advance(2s);
    EXPECT_EQ(hand(QStringLiteral("table again")), "table again");

    s.drafts().noteUserInput();
    advance(4900ms);
    EXPECT_EQ(hand(QStringLiteral("typed")), "table again");
    advance(200ms);
    EXPECT_EQ(hand(QStringLiteral("typed later")), "typed later");

    s.viewPorts().setEditorFocused(true);
    EXPECT_EQ(hand(QStringLiteral("focused")), "typed later");
    s.viewPorts().setEditorFocused(false);
    // A table's open cell has the keyboard, not the editor: its text is not in the document yet.
    int cellCommits = 0;
    s.embeddedBlocks().setOpenBlockEdit(QStringLiteral("tb"), [&] { ++cellCommits; });
    EXPECT_EQ(hand(QStringLiteral("over a cell")), "typed later");
    EXPECT_EQ(cellCommits, 0);
    s.embeddedBlocks().setOpenBlockEdit(QStringLiteral("tb"), {});
    EXPECT_EQ(hand(QStringLiteral("unfocused")), "unfocused");
    EXPECT_EQ(s.lastExportedMarkdown_.text(), "unfocused");
}

TEST_F(EditorLoadingTest, HeaderFirstFooterLastAndACaretParagraphBeforeTheFooter) {
    auto& s = make([](RichDocEditorParams& p) {
        p.headerNode = std::make_shared<blocks::NoteHeaderNode>();
        p.footerNode = std::make_shared<blocks::NoteFooterNode>();
    });
    s.initEditorWithNodes({para(QStringLiteral("a"), QStringLiteral("text")),
                           std::make_shared<HorizontalRuleNode>(QStringLiteral("hr"))});
    const QList<NodePtr> all = s.document()->nodes();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[0]->id(), blocks::kVirtualHeaderId);
    EXPECT_EQ(all[2]->id(), "hr");
    EXPECT_EQ(asText(all[3])->text().text(), QString(QChar(0x200B)));
    EXPECT_EQ(all[4]->id(), blocks::kVirtualFooterId);
    const auto sel = s.getCurrentSelection();
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->extent.nodeId, "a") << "the caret starts in the first text node";

    s.initEditorWithNodes({});
    EXPECT_EQ(s.document()->nodeCount(), 3) << "header, one empty paragraph, footer";
    EXPECT_TRUE(asText(s.document()->nodeAt(1))->text().text().isEmpty());
}

TEST_F(EditorLoadingTest, IdsAreUniqueWithinAMicrosecondAndSequencesArePerEditor) {
    auto& s = make();
    const QString a = s.markdown().nid();
    const QString b = s.markdown().nid();
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QStringLiteral("n_")));
    EXPECT_TRUE(a.endsWith(QStringLiteral("_0")));
    EXPECT_TRUE(b.endsWith(QStringLiteral("_1")));
    auto& other = make();
    EXPECT_TRUE(other.markdown().nid().endsWith(QStringLiteral("_0")));
}

}  // namespace editor_loading_test

namespace editor_loading_test {

// Images that name local files: only real images are offered, and nothing is
// copied without the owner's yes.
TEST_F(EditorLoadingTest, LocalImageFilesAreImportedOnlyWhenTheyAreImagesAndAllowed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    QImage(4, 4, QImage::Format_ARGB32).save(png);
    const QString key = dir.filePath(QStringLiteral("id_ed25519.png"));
    {
        QFile f(key);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n");
    }

    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "refused");
        QList<QStringList> asked;
        QStringList saved;
        auto& s = make([&](RichDocEditorParams& p) {
            p.confirmLocalImageImport = [&, allowed](QStringList paths) -> QCoro::Task<bool> {
                asked << paths;
                co_return allowed;
            };
            p.saveImageFromUrl = [&](QString path) -> QCoro::Task<std::optional<QString>> {
                saved << path;
                co_return QStringLiteral("att://res-1");
            };
        });
        s.initEditorWithNodes({std::make_shared<ImageNode>(QStringLiteral("img"), QUrl::fromLocalFile(png).toString()),
                               std::make_shared<ImageNode>(QStringLiteral("keyfile"), key),
                               std::make_shared<ImageNode>(QStringLiteral("gone"), dir.filePath(QStringLiteral("missing.png")))});
        runSync(s.legacyImages().migrateLegacyResourcesOnOpen());
        ASSERT_EQ(asked.size(), 1) << "asked once per note";
        EXPECT_EQ(asked.first(), QStringList{png});
        EXPECT_EQ(saved, allowed ? QStringList{png} : QStringList{});
        auto url = [&](const QString& id) { return nodeAs<ImageNode>(s.document()->nodeById(id))->imageUrl(); };
        EXPECT_EQ(url(QStringLiteral("img")), allowed ? QStringLiteral("att://res-1") : QUrl::fromLocalFile(png).toString());
        EXPECT_EQ(url(QStringLiteral("keyfile")), key);

        runSync(s.legacyImages().migrateLegacyResourcesOnOpen());
        EXPECT_EQ(asked.size(), 1) << "and only once";
    }
}

}  // namespace editor_loading_test

namespace editor_loading_test {

// A formula read back from any of its stored forms is drawn: it stands as a
// placeholder, never as text the stylesheet paints transparent.
TEST_F(EditorLoadingTest, InlineFormulasOfEveryStoredFormLoadAsPlaceholders) {
    struct Case {
        const char* name;
        QString draftBlock;  // the paragraph's "content" as a draft stores it
        QString text;        // the loaded text, U+FFFC where a formula stands
        QStringList formulas;
        bool olderDraft = false;  // of the format that kept formulas as "$…$"
    };
    const QString ph(QChar(0xFFFC));
    const QList<Case> cases{
        // An older draft kept formulas as "$…$" text; in a draft of today
        // dollar signs are the user's, amounts in either.
        {"older dollars", QStringLiteral(R"({"text":"Area $x^2$ here","spans":[]})"), "Area " + ph + " here", {"x^2"}, true},
        {"dollars typed", QStringLiteral(R"({"text":"Area $x^2$ here","spans":[]})"), "Area $x^2$ here", {}},
        {"older dollar amounts", QStringLiteral(R"({"text":"costs $5 and $10 today","spans":[]})"),
         "costs $5 and $10 today", {}, true},
        {"older span", QStringLiteral(R"({"text":"a x^2 b","spans":[{"kind":"math_inline","start":2,"end":4}]})"),
         "a " + ph + " b", {"x^2"}},
        {"formula range", QStringLiteral(R"({"text":"a xy b","spans":[{"kind":"math_inline_new","data":{"latex":"x_1"},"start":2,"end":3}]})"),
         "a " + ph + " b", {"x_1"}},
        {"placeholder", QStringLiteral(R"({"text":"a )") + ph + QStringLiteral(R"( b","spans":[{"kind":"math_inline_new","start":2,"end":2,"data":{"latex":"\\pi"}}]})"),
         "a " + ph + " b", {"\\pi"}},
        {"no pair", QStringLiteral(R"({"text":"one $ sign","spans":[]})"), "one $ sign", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString envelope = c.olderDraft ? QString() : QStringLiteral(R"("format":"qvnote.draft","schema_version":1,)");
        const QString draft = QStringLiteral(R"({%1"payload_kind":"blocks_v1_sub","updated_at":1,"doc":{"root":["p"],"blocks":{"p":{"id":"p","type":"paragraph","content":%2}}}})")
                                  .arg(envelope, c.draftBlock);
        auto& s = make([&draft](RichDocEditorParams& p) { p.initialDraftJson = draft; });
        s.initState();
        const auto* t = asText(s.document()->nodeById(QStringLiteral("p")));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text().text(), c.text);
        QStringList formulas;
        for (const auto& p : t->text().placeholders()) {
            if (auto m = std::dynamic_pointer_cast<const InlineMathPlaceholder>(p)) formulas << m->latex;
        }
        EXPECT_EQ(formulas, c.formulas);
        for (const auto& span : t->text().spans()) {
            EXPECT_NE(span.attribution->id(), QStringLiteral("math_inline")) << "drawn transparent";
        }
    }
}

}  // namespace editor_loading_test
