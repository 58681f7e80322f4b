// Templates from the toolbox in the pane's rich editor: a nearly empty note
// is replaced, a note with text keeps it in front, snippets become blocks at
// the caret, tags are merged in and header fields fill only what is empty;
// the note's kind never changes this way.
#include "editor_pane_fixture.h"
#include "widgets/editor_pane/editor_pane_templates.h"

#include "core/templates/template_manager.h"

namespace editor_pane_templates_test {

using namespace editor_pane_test;

class EditorPaneTemplatesTest : public EditorPaneTest {
protected:
    EditorPaneState& mountWithTags(std::shared_ptr<NoteEntry> note) {
        EditorPaneArgs a = argsFor(note);
        a.onTagsChanged = [this] { ++tagChanges; };
        panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
        EditorPaneState& pane = *panes.back();
        runSync(pane.load());
        frame(pane);
        return pane;
    }
    void insert(EditorPaneState& pane, const QString& content, QStringList tags, TemplateType type) {
        runSync(pane.part<EditorPaneTemplates>()->insertTemplateContent(content, std::move(tags), type));
        frame(pane);
        frame(pane);
    }
    // The note's texts without the empty paragraphs the editor keeps.
    static QStringList texts(EditorPaneState& pane) {
        QStringList out;
        for (const QString& t : pane.paragraphs()) {
            if (!t.isEmpty() && t != QStringLiteral("\u200B")) out << t;
        }
        return out;
    }
    int tagChanges = 0;
};

TEST_F(EditorPaneTemplatesTest, AFullTemplateReplacesANearlyEmptyNoteAndFollowsALongerOne) {
    const QString tpl = QStringLiteral("---\ntitle: Plan\n---\n# Plan\n\nFirst step\n\n\n");
    struct Case {
        const char* what;
        QStringList before;
        QStringList after;
    };
    const Case cases[] = {
        {"ten characters on one line", {QStringLiteral("Hello")}, {QStringLiteral("Plan"), QStringLiteral("First step")}},
        // After the caret's block, here the first.
        {"two short lines", {QStringLiteral("a"), QStringLiteral("b")},
         {QStringLiteral("a"), QStringLiteral("Plan"), QStringLiteral("First step"), QStringLiteral("b")}},
        {"eleven characters", {QStringLiteral("Hello world")},
         {QStringLiteral("Hello world"), QStringLiteral("Plan"), QStringLiteral("First step")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorPaneState& pane = mountWithTags(newNote(QStringLiteral("N"), c.before));
        pane.focusEditor();
        insert(pane, tpl, {}, TemplateType::full);
        EXPECT_EQ(texts(pane), c.after);
        EXPECT_EQ(tagChanges, 0) << "a template without tags leaves them alone";
    }
}

TEST_F(EditorPaneTemplatesTest, ASnippetBecomesBlocksAndTagsMergeIntoTheNotes) {
    auto note = newNote(QStringLiteral("N"), {QStringLiteral("one")});
    note->setTags({QStringLiteral("Work")});
    note->meta().kind = NoteKind::note;
    EditorPaneState& pane = mountWithTags(note);
    insert(pane, QStringLiteral("---\nkind: meeting\ntags: [work, Ideas]\n---\n## Agenda\n\n- [ ] first\n"),
           {QStringLiteral("work"), QStringLiteral("Ideas")}, TemplateType::snippet);
    EXPECT_EQ(texts(pane), (QStringList{"one", "Agenda", "first"})) << "parsed as Markdown, not typed as text";
    EXPECT_EQ(note->tags(), (QStringList{"Work", "Ideas"}));
    EXPECT_EQ(tagChanges, 1);
    EXPECT_EQ(note->meta().kind, NoteKind::note) << "the toolbox never sets the kind";
}

TEST_F(EditorPaneTemplatesTest, HeaderFieldsFillOnlyWhatTheNoteLacks) {
    struct Case {
        const char* what;
        std::optional<QString> preset;
        std::optional<QString> subtitle;
        QString frontMatter;
        std::optional<QString> wantPreset;
        std::optional<QString> wantSubtitle;
    };
    const Case cases[] = {
        {"no preset", std::nullopt, std::nullopt, QStringLiteral("header_style: academic\nsubtitle: Anna's notes"),
         QStringLiteral("academic"), QStringLiteral("Anna")},
        {"the default preset", QStringLiteral("default"), QStringLiteral("Mine"), QStringLiteral("header_style: academic\nsubtitle: Theirs"),
         QStringLiteral("academic"), QStringLiteral("Mine")},
        {"another preset stays", QStringLiteral("classic"), std::nullopt, QStringLiteral("header_style: academic"),
         QStringLiteral("classic"), std::nullopt},
        {"an unknown style", std::nullopt, std::nullopt, QStringLiteral("header_style: fancy"), QStringLiteral("defaultStyle"),
         std::nullopt},
        {"an empty subtitle line", std::nullopt, std::nullopt, QStringLiteral("subtitle:\nNext line"), std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto note = newNote(QStringLiteral("H"), {QStringLiteral("long enough body text")});
        note->meta().headerPresetId = c.preset;
        note->meta().subtitle = c.subtitle;
        EditorPaneState& pane = mountWithTags(note);
        insert(pane, QStringLiteral("---\n") + c.frontMatter + QStringLiteral("\n---\nBody\n"), {}, TemplateType::full);
        EXPECT_EQ(note->meta().headerPresetId, c.wantPreset);
        EXPECT_EQ(note->meta().subtitle, c.wantSubtitle);
        EXPECT_EQ(note->isDirty(), c.wantPreset != c.preset || c.wantSubtitle != c.subtitle);
    }
}

}  // namespace editor_pane_templates_test
