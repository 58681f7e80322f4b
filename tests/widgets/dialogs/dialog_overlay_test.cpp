// A modal dialog keeps the pointer to itself: a click on it or on its barrier
// never reaches the page beneath, whose rows and buttons react to taps
// (pointer handlers and mouse areas alike), and the page takes clicks again
// once the dialog has gone.
#include "dialog_view_fixture.h"

#include "ui/backup/maintenance_center.h"
#include "widgets/dialogs/confirm_dialog.h"


namespace dialog_overlay_test {

class DialogOverlayTest : public DialogViewTest {
protected:
    // The page is one big row that counts its taps, as the library's rows
    // do, with a mouse-area button in its corner.
    void openPage() {
        DialogTheme::setAppThemeSource([] { return QVTheme::getLightTheme(); });
        load(QByteArrayLiteral(R"(
import QtQuick
import Tessik
Window {
    width: 900; height: 700
    color: "#F9FAF3"
    FrostBackdrop.source: page
    Rectangle {
        id: page
        objectName: "page"
        anchors.fill: parent
        color: "#F9FAF3"
        property int taps: 0
        property int clicks: 0
        ListView {
            anchors.fill: parent
            model: 20
            boundsBehavior: Flickable.StopAtBounds
            PointHandler { acceptedButtons: Qt.LeftButton }
            delegate: Item {
                width: ListView.view.width; height: 34
                HoverHandler {}
                TapHandler { onTapped: page.taps++ }
            }
        }
        MouseArea {
            objectName: "pageButton"
            width: 120; height: 40
            onClicked: page.clicks++
        }
    }
}
)"));
        window()->requestActivate();
        settle(80);
    }
    int taps() const { return page()->property("taps").toInt(); }
    int clicks() const { return page()->property("clicks").toInt(); }
    void clickAt(QPoint at) {
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        settle(30);
    }
};

TEST_F(DialogOverlayTest, ClicksOnTheDialogOrItsBarrierNeverReachThePageBeneath) {
    openPage();
    clickAt({450, 600});
    ASSERT_EQ(taps(), 1) << "the page takes a tap while no dialog is open";

    auto task = showConfirmDialog(page(), discardRotationQuestion());
    shown();
    QQuickItem* panel = find(QStringLiteral("dialogPanel"));
    ASSERT_TRUE(panel);
    // On the dialog's own title, away from its buttons.
    const QPointF inside = panel->mapToScene({panel->width() / 2, 24});
    clickAt(inside.toPoint());
    EXPECT_EQ(taps(), 1) << "a click on the dialog went through to the page";
    EXPECT_TRUE(find(QStringLiteral("confirmDialog"))) << "a click on its body leaves the dialog open";

    // A press and release held on the dialog, as a slow click.
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, inside.toPoint());
    settle(120);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, inside.toPoint());
    settle(30);
    EXPECT_EQ(taps(), 1) << "a held click on the dialog went through to the page";

    // A button of the dialog answers; the page under it takes nothing.
    click(find(QStringLiteral("choice_cancel")));
    EXPECT_EQ(runSync(std::move(task)), QStringLiteral("cancel"));
    EXPECT_EQ(taps(), 1) << "the click on the dialog's button went through to the page";
    ASSERT_TRUE(goneSoon(QStringLiteral("confirmDialog")));

    // The barrier beside the dialog: the tap closes it and stops there,
    // on a pointer handler of the page and on a mouse area alike.
    auto outside = showConfirmDialog(page(), discardRotationQuestion());
    shown();
    clickAt({60, 20});
    EXPECT_EQ(runSync(std::move(outside)), QStringLiteral("cancel"));
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(clicks(), 0);
    ASSERT_TRUE(goneSoon(QStringLiteral("confirmDialog")));

    // Gone, the page is live again.
    clickAt({450, 600});
    EXPECT_EQ(taps(), 2);
    clickAt({60, 20});
    EXPECT_EQ(clicks(), 1);
}

TEST_F(DialogOverlayTest, ADialogOverADialogKeepsTheLowerOneAndThePageStillUntilItCloses) {
    openPage();
    auto lower = showConfirmDialog(page(), discardRotationQuestion());
    shown();
    auto upper = showConfirmDialog(page(), discardRotationQuestion());
    shown();
    ASSERT_EQ(DialogController::openDialogs().size(), 2);
    // The upper one's barrier takes the tap and answers; the lower stays.
    clickAt({60, 20});
    EXPECT_EQ(runSync(std::move(upper)), QStringLiteral("cancel"));
    settle(250);
    EXPECT_EQ(DialogController::openDialogs().size(), 1);
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(clicks(), 0);
    // The lower one still holds the pointer over the page.
    clickAt({450, 600});
    EXPECT_EQ(taps(), 0) << "with one dialog still open the page took a tap";
    EXPECT_EQ(runSync(std::move(lower)), QStringLiteral("cancel"));
    ASSERT_TRUE(goneSoon(QStringLiteral("confirmDialog")));
    clickAt({450, 600});
    EXPECT_EQ(taps(), 1);
}

// A dialog opened from an item of a view that Qt is still making a little at
// a time between frames (a list's rows) shows and answers meanwhile: made in
// that item's context, its view waited for the rest of the list, and the
// dialog was refused as one that could not be shown.
TEST_F(DialogOverlayTest, ADialogOpenedFromAViewStillBeingMadeShowsAndAnswers) {
    DialogTheme::setAppThemeSource([] { return QVTheme::getLightTheme(); });
    QQmlIncubationController slices;
    QQuickItem* anchor = openAViewStillBeingMade(slices, 900, 700);
    ASSERT_TRUE(anchor);
    ASSERT_TRUE(stillBeingMade());

    auto task = showConfirmDialog(anchor, discardRotationQuestion());
    shown();
    nextFrame();
    ASSERT_TRUE(find(QStringLiteral("confirmDialog"))) << "the dialog was not shown";
    click(find(QStringLiteral("choice_cancel")));
    EXPECT_EQ(runSync(std::move(task)), QStringLiteral("cancel"));
    EXPECT_TRUE(stillBeingMade()) << "nothing here waited for the view";
    finishMaking(slices);
}

// The vault center's rail reacts to taps itself (pointer handlers); the row
// of the page under its entry must not react with it.
TEST_F(DialogOverlayTest, ATapOnADialogsOwnTapTargetStaysInTheDialog) {
    openPage();
    MaintenanceCenterValues values;
    values.vaultDir = QStringLiteral("/home/ann/Documents/TesVaults/Keep");
    values.vaultName = QStringLiteral("Keep");
    MaintenanceCenterCallbacks callbacks;
    callbacks.biometricSupported = [] { return false; };
    MaintenanceCenterState* center = showMaintenanceCenter(page(), std::nullopt, values, callbacks);
    ASSERT_TRUE(center);
    shown();
    for (const char* section : {"sync", "trash", "data"}) {
        SCOPED_TRACE(section);
        click(find(QStringLiteral("maintenanceNav_") + QLatin1String(section)));
        EXPECT_EQ(center->section(), QLatin1String(section));
        EXPECT_EQ(taps(), 0) << "the rail's tap reached the page beneath";
    }
    click(find(QStringLiteral("maintenanceClose")));
    ASSERT_TRUE(goneSoon(QStringLiteral("maintenancePanel")));
    EXPECT_EQ(taps(), 0);
}

}  // namespace dialog_overlay_test
