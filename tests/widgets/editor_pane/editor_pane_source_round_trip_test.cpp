// The Markdown source comes back as it was written: a text typed in source
// mode is the text the field shows when the note opens again, and a note
// opened, or switched between the two modes, without an edit keeps its
// stored bytes.
#include "editor_pane_fixture.h"

#include <gtest/gtest.h>

namespace editor_pane_source_round_trip_test {

using namespace editor_pane_test;

struct Awkward {
    const char* name;
    QString text;
};

const QList<Awkward>& awkwardTexts() {
    static const QList<Awkward> all{
        {"crlf", QStringLiteral("# Plan\r\n\r\nfirst line\r\nsecond line\r\n")},
        {"trailing spaces", QStringLiteral("# Plan\n\nhard break  \nnext   \n\n")},
        {"tabs", QStringLiteral("# Plan\n\n\tindented\n-\ta\n\t- b\n")},
        {"no final newline", QStringLiteral("# Plan\n\nlast words")},
        {"cjk", QStringLiteral("# 计划\n\n中文一行，全角　空格。\n\n**粗体**和`代码`\n")},
        {"nested lists", QStringLiteral("# Plan\n\n* one\n    * two\n        1) three\n+ four\n\n3. x\n3. y\n")},
        {"fences", QStringLiteral("# Plan\n\n~~~python\ndef f():\n\n\n    return 1  \n~~~\n\n````\n```\n````\n")},
        {"tables", QStringLiteral("# Plan\n\n|a|b|\n|:-|--:|\n| 1 |2|\n|x||\n")},
        {"html", QStringLiteral("# Plan\n\n<div align=\"center\">\n  <b>hi</b>\n</div>\n\n<br/>text &amp; more\n")},
        {"blank runs", QStringLiteral("# Plan\n\n\n\npara\n\n\n***\n___\n")},
    };
    return all;
}

class SourceModeTest : public EditorPaneTest {
protected:
    EditorPaneState& mountSource(std::shared_ptr<NoteEntry> note) {
        EditorPaneArgs a = argsFor(std::move(note));
        a.settings.previewMode = QStringLiteral("markdown");
        panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
        EditorPaneState& pane = *panes.back();
        runSync(pane.load());
        frame(pane);
        pumpUntil([&] { return pane.isLoaded(); });
        return pane;
    }
    // As typing does: the field takes the text, the change handler runs.
    void typeAll(EditorPaneState& pane, const QString& text) {
        pane.source()->setValue({text, int(text.size()), int(text.size())});
        advance(700ms);
        runSync(store->flushPrimaryJson(pane.noteId()));
    }
    void closeAll() {
        panes.clear();
        settle();
        runSync(store->flushAllPrimaryJson());
        store->clearAllPrimaryJsonCache();
    }
    QByteArray storedBytes(const QString& id) {
        QFile f(path(QStringLiteral("notes/") + id + QStringLiteral(".json.enc")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

class SourceRoundTripTest : public SourceModeTest, public ::testing::WithParamInterface<Awkward> {};

TEST_P(SourceRoundTripTest, TheTypedSourceComesBackAndAnUneditedOpenWritesNothing) {
    const QString typed = GetParam().text;
    const auto note = newNote(QStringLiteral("Plan"));
    typeAll(mountSource(note), typed);
    closeAll();
    const QByteArray written = storedBytes(note->id());
    ASSERT_FALSE(written.isEmpty());

    // Opened again: the same text, and left alone, the same bytes.
    {
        EditorPaneState& again = mountSource(note);
        EXPECT_EQ(again.source()->storedText().toStdString(), typed.toStdString());
        EXPECT_EQ(note->text().toStdString(), typed.toStdString());
        EXPECT_FALSE(again.source()->text().contains(u'\r')) << "the field holds no carriage return";
        closeAll();
    }
    EXPECT_EQ(storedBytes(note->id()), written);

    // An edit changes only what was edited: the rest keeps its bytes and line ends.
    EditorPaneState& edited = mountSource(note);
    typeAll(edited, edited.source()->text() + QStringLiteral("\nmore"));
    closeAll();
    const QString lineEnd = typed.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    EditorPaneState& last = mountSource(note);
    EXPECT_EQ(last.source()->storedText().toStdString(), (typed + lineEnd + QStringLiteral("more")).toStdString());
}

TEST_P(SourceRoundTripTest, SwitchingModesWithoutAnEditKeepsTheBytesAndTheText) {
    const QString typed = GetParam().text;
    const auto note = newNote(QStringLiteral("Plan"));
    typeAll(mountSource(note), typed);
    closeAll();
    const QByteArray written = storedBytes(note->id());

    EditorPaneState& pane = mountSource(note);
    const auto switchTo = [&](const char* mode) {
        EditorPaneArgs a = pane.args();
        a.settings.previewMode = QString::fromLatin1(mode);
        pane.updateArgs(a);
        frame(pane);
        pumpUntil([&] { return pane.isLoaded(); });
        frame(pane);
        advance(1000ms);
    };
    switchTo("wysiwyg");
    ASSERT_TRUE(pane.isWysiwyg());
    switchTo("markdown");
    EXPECT_EQ(pane.source()->storedText().toStdString(), typed.toStdString());
    switchTo("wysiwyg");
    closeAll();
    EXPECT_EQ(storedBytes(note->id()), written);
}

INSTANTIATE_TEST_SUITE_P(Texts, SourceRoundTripTest, ::testing::ValuesIn(awkwardTexts()),
                         [](const ::testing::TestParamInfo<Awkward>& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST_F(SourceModeTest, BlocksChangedByAnotherWriterAreShownAsTheyNowAre) {
    const auto note = newNote(QStringLiteral("Plan"));
    typeAll(mountSource(note), QStringLiteral("# Plan\n\n* one  \n* two\n"));
    closeAll();
    // A writer that keeps the document's other members but changes a block.
    std::optional<Json> doc = runSync(repo->readPrimaryJson(note->id()));
    ASSERT_TRUE(doc && (*doc)["doc"].contains("markdown_source"));
    Json inner = (*doc)["doc"];
    for (auto& [id, block] : inner["blocks"].items()) {
        if (block.value("type", std::string()) == "list_item" && block["content"].value("text", std::string()) == "two")
            block["content"]["text"] = "three";
    }
    store->savePrimaryJsonDebounced(inner, note, note->id());
    runSync(store->flushPrimaryJson(note->id()));
    store->clearAllPrimaryJsonCache();

    EditorPaneState& pane = mountSource(note);
    EXPECT_TRUE(pane.source()->text().contains(QStringLiteral("three")));
    EXPECT_FALSE(pane.source()->text().contains(QStringLiteral("two")));
}

// A note whose leading heading is not its title: read (the caret placed,
// text selected), it keeps its title, its change time and its bytes; an
// edit names it after the heading.
TEST_F(SourceModeTest, ANoteOnlyReadAsSourceIsNotRenamedByItsHeading) {
    const auto note = newNote(QStringLiteral("Plan"));
    const QString text = QStringLiteral("# Harvest\n\nwords of the note\n");
    typeAll(mountSource(note), text);
    closeAll();
    ASSERT_EQ(note->title(), QStringLiteral("Plan"));
    ASSERT_TRUE(renames.isEmpty());
    const std::optional<qint64> stamped = note->meta().updatedMs;
    const QByteArray written = storedBytes(note->id());

    EditorPaneState& pane = mountSource(note);
    const int changes = contentChanges;
    for (const auto& [base, extent] : {std::pair{3, 3}, std::pair{2, 9}, std::pair{0, 0}}) {
        pane.source()->setValue({pane.source()->text(), base, extent});
    }
    advance(3000ms);
    EXPECT_TRUE(renames.isEmpty()) << renames.join(u',').toStdString();
    EXPECT_EQ(contentChanges, changes) << "the host is told of no change, so saves nothing";
    EXPECT_EQ(note->title(), QStringLiteral("Plan"));
    EXPECT_EQ(note->meta().updatedMs, stamped);
    closeAll();
    EXPECT_EQ(storedBytes(note->id()), written);

    EditorPaneState& edited = mountSource(note);
    typeAll(edited, edited.source()->text() + QStringLiteral("more"));
    advance(2000ms);
    EXPECT_EQ(renames, QStringList({QStringLiteral("Plan -> Harvest")}));
}

TEST_F(SourceModeTest, ANoteOfTheRichEditorOpenedAsSourceAndSwitchedBackKeepsItsBytes) {
    const auto note = newNote(QStringLiteral("Plan"), {QStringLiteral("first  "), QStringLiteral("第二段")});
    const QByteArray written = storedBytes(note->id());
    EditorPaneState& pane = mountSource(note);
    EXPECT_TRUE(pane.source()->text().contains(QStringLiteral("第二段")));
    EditorPaneArgs a = pane.args();
    a.settings.previewMode = QStringLiteral("wysiwyg");
    pane.updateArgs(a);
    frame(pane);
    pumpUntil([&] { return pane.isLoaded(); });
    frame(pane);
    advance(1000ms);
    closeAll();
    EXPECT_EQ(storedBytes(note->id()), written);
}

}  // namespace editor_pane_source_round_trip_test
