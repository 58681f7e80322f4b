// The note picker: the typed text narrows the titles at once, an empty list
// says "…", and only a chosen row answers.
#include "widgets/dialogs/dialog_view_fixture.h"

#include "app/home_page/library/note_picker_dialog.h"
#include "models/note_model.h"

#include <QtCore/QDir>

namespace note_picker_dialog_test {

QList<std::shared_ptr<NoteEntry>> notesTitled(const QStringList& titles) {
    QList<std::shared_ptr<NoteEntry>> out;
    for (int i = 0; i < titles.size(); ++i) {
        out << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), NoteMeta(titles[i]), QString());
    }
    return out;
}

QStringList titlesOf(const QList<std::shared_ptr<NoteEntry>>& notes) {
    QStringList out;
    for (const auto& n : notes) out << n->title();
    return out;
}

TEST(NotePickerDialogState, TitlesHoldTheQueryLetterCaseAsideInTheGivenOrder) {
    const auto notes = notesTitled({"Airplane notes", "P lan", "Plan", "Groceries", "my plan"});
    struct Case {
        const char* query;
        QStringList shown;
    };
    for (const Case& c : std::vector<Case>{{"", {"Airplane notes", "P lan", "Plan", "Groceries", "my plan"}},
                                           {"PLAN", {"Airplane notes", "Plan", "my plan"}},
                                           {"plan ", {}},
                                           {"gro", {"Groceries"}},
                                           {"zzz", {}}}) {
        EXPECT_EQ(titlesOf(NotePickerDialogState::filtered(notes, QString::fromUtf8(c.query))), c.shown) << c.query;
    }
    for (const auto& [window, list] : std::vector<std::pair<double, double>>{{300, 200}, {600, 300}, {1000, 400}}) {
        EXPECT_DOUBLE_EQ(NotePickerDialogState::listHeightFor(window), list) << window;
    }
}

TEST_F(DialogViewTest, TheNotePickerNarrowsAsTheUserTypesAndAnswersTheRowTapped) {
    const QByteArray grabs = qgetenv("TESSIK_SAVE_GRABS");
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "Chinese" : "English");
        setInterfaceChinese(zh);
        openWindow(900, 1000, zh);
        const auto notes = notesTitled({"Airplane notes", "Plan", "Groceries", zh ? "我的计划" : "my plan"});
        auto task = showNotePickerDialog(page(), notes);
        shown();
        ASSERT_TRUE(top<NotePickerDialogState>());
        EXPECT_EQ(find("notePickerTitle")->property("text").toString(), zh ? QStringLiteral("选择笔记") : QStringLiteral("Select Note"));
        EXPECT_TRUE(find("notePickerSearch")->hasActiveFocus()) << "the search field takes the keys";
        EXPECT_DOUBLE_EQ(find("notePickerListArea")->height(), 400);
        EXPECT_EQ(find("notePickerList")->property("count").toInt(), 4);

        type("PLAN");
        EXPECT_EQ(find("notePickerList")->property("count").toInt(), zh ? 2 : 3);
        if (!grabs.isEmpty()) window()->grabWindow().save(QDir(QString::fromLocal8Bit(grabs)).filePath(zh ? "note-picker-zh.png" : "note-picker-en.png"));
        type("X");
        EXPECT_EQ(find("notePickerList")->property("count").toInt(), 0);
        EXPECT_TRUE(shownItem(find("notePickerEmpty")));
        EXPECT_EQ(find("notePickerEmpty")->property("text").toString(), QStringLiteral("…"));
        if (!grabs.isEmpty()) window()->grabWindow().save(QDir(QString::fromLocal8Bit(grabs)).filePath(zh ? "note-picker-empty-zh.png" : "note-picker-empty-en.png"));
        key(Qt::Key_Backspace);
        EXPECT_EQ(find("notePickerList")->property("count").toInt(), zh ? 2 : 3) << "the rows come back at once";

        click(find("notePickerRow1"));
        const std::shared_ptr<NoteEntry> chosen = runSync(std::move(task));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->title(), "Plan");
    }
}

TEST_F(DialogViewTest, TheNotePickerAnswersNothingOnCancelOrABarrierTap) {
    openWindow(700, 300);
    const auto notes = notesTitled({"One", "Two"});
    auto cancelled = showNotePickerDialog(page(), notes);
    shown();
    EXPECT_DOUBLE_EQ(find("notePickerListArea")->height(), 200);
    click(find("cancelButton"));
    EXPECT_EQ(runSync(std::move(cancelled)), nullptr);

    auto dismissed = showNotePickerDialog(page(), notes);
    shown();
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(runSync(std::move(dismissed)), nullptr);
}

}  // namespace note_picker_dialog_test
