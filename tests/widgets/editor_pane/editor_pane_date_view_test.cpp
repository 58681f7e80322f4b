// The creation date of the pane's note picked on the app's calendar, over
// the pane in a window: the day clicked is kept with the old hour and minute.
#include "editor_pane_window_fixture.h"
#include "widgets/editor_pane/editor_pane_properties.h"

#include "widgets/dialogs/creation_date_dialog.h"

namespace editor_pane_date_view_test {

using namespace editor_pane_test;

class EditorPaneDateViewTest : public EditorPaneWindowTest {};

TEST_F(EditorPaneDateViewTest, TheCalendarOverThePaneSetsTheCreationDay) {
    auto note = newNote(QStringLiteral("Dated"), {QStringLiteral("x")});
    const QDateTime created(QDate(2023, 4, 11), QTime(9, 41, 30));
    note->meta().createdMs = created.toMSecsSinceEpoch();
    EditorPaneState& pane = mount(note);
    show(pane);

    struct Case {
        const char* what;
        std::function<void()> act;
        QDateTime expected;
        int changes;
    };
    const QList<Case> cases = {
        {"the 20th, OK",
         [this] {
             click(findItem(window.contentItem(), QStringLiteral("day_20")));
             click(findItem(window.contentItem(), QStringLiteral("okButton")));
         },
         QDateTime(QDate(2023, 4, 20), QTime(9, 41)), 1},
        {"next month's 2nd, Cancel",
         [this] {
             click(findItem(window.contentItem(), QStringLiteral("nextMonthButton")));
             click(findItem(window.contentItem(), QStringLiteral("day_2")));
             click(findItem(window.contentItem(), QStringLiteral("cancelButton")));
         },
         QDateTime(QDate(2023, 4, 20), QTime(9, 41)), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto picking = pane.part<EditorPaneProperties>()->handlePickDate();
        ASSERT_TRUE(pumpUntil([] { return qobject_cast<CreationDateDialogState*>(DialogController::topDialog()); }));
        settle();
        c.act();
        runSync(std::move(picking));
        EXPECT_EQ(note->meta().createdMs, c.expected.toMSecsSinceEpoch());
        EXPECT_EQ(contentChanges, c.changes);
        // The closed dialog leaves before the next one opens.
        ASSERT_TRUE(pumpUntil([this] { return !findItem(window.contentItem(), QStringLiteral("creationDateDialog")); }));
    }
}

}  // namespace editor_pane_date_view_test
