// A new user's trash through the vault center: a note moved to the trash
// from its row's menu is listed there with its title and "Today · No tags",
// previewed, restored and opened again with its text; two more are deleted
// for ever and with "Empty Trash", and are still gone after a restart. A
// vault's only note restored opens under the center and leaves it the keyboard.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::vault_center {

const QString kPassword = QStringLiteral("quiet-harbour-58");

void chooseFromMenu(AppRun& app, const QString& label) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("rowLabel"), label)).has_value(); },
                  QStringLiteral("the menu row ") + label);
    app.click(*hit);
}

void moveToTrash(AppRun& app, const QString& title) {
    const Item row = waitForTitleRow(app, title);
    app.rightClickAt(row, row.centre() - row.rect.topLeft());
    chooseFromMenu(app, QStringLiteral("Move to Trash"));
    app.click(QStringLiteral("tabDialog_ok"));
    app.waitUntil([&](const ItemMap& m) { return !shownWithText(m, QStringLiteral("tileTitle"), title); },
                  title + QStringLiteral(" left the library"));
}

void openTrash(AppRun& app) {
    app.click(QStringLiteral("activityVaultCenter"));
    app.waitFor(QStringLiteral("maintenancePanel"));
    app.click(QStringLiteral("maintenanceNav_trash"));
    app.waitFor(QStringLiteral("maintenanceTrash"));
}

// The message, shown since `mark`: read from the application's record of
// passing texts, as a stalled application may have let it go by the next map.
void snackSays(AppRun& app, const QString& text, qint64 mark) {
    app.waitForPassing(QStringLiteral("snackBar"), text, mark);
}

TEST(VaultCenterJourney, TrashListsPreviewsRestoresAndDeletesForGood) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Keep"), kPassword); });
        j.step("three notes", [&] {
            newNoteWithBodyAndTitle(*app, QStringLiteral("Shopping"), QStringLiteral("Remember the oat milk"));
            newNoteWithBodyAndTitle(*app, QStringLiteral("Draft"), QStringLiteral("A draft to drop"));
            newNoteWithBodyAndTitle(*app, QStringLiteral("Scratch"), QStringLiteral("Scratch work"));
        });
        j.step("move Shopping to the trash from its menu", [&] { moveToTrash(*app, QStringLiteral("Shopping")); });
        j.step("the vault center's trash lists it", [&] {
            openTrash(*app);
            app->waitFor(QStringLiteral("maintenanceTrashTitle_0"), [](const Item& i) { return i.text == QLatin1String("Shopping"); });
            app->waitFor(QStringLiteral("maintenanceTrashSubtitle_0"),
                         [](const Item& i) { return i.text == QStringLiteral("Today · No tags"); });
        });
        j.step("preview shows its text", [&] {
            app->click(QStringLiteral("maintenanceTrashPreview_0"));
            app->waitFor(QStringLiteral("maintenancePreviewText"),
                         [](const Item& i) { return i.text.contains(QLatin1String("Remember the oat milk")); });
            app->waitFor(QStringLiteral("maintenancePreviewTitle"), [](const Item& i) { return i.text == QLatin1String("Shopping"); });
            app->click(QStringLiteral("maintenancePreviewClose"));
            app->waitGone(QStringLiteral("maintenancePreviewText"));
        });
        j.step("restore it", [&] {
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("maintenanceTrashRestore_0"));
            snackSays(*app, QStringLiteral("Restored"), mark);
            app->waitFor(QStringLiteral("maintenanceTrashEmptyText"), [](const Item& i) { return i.text == QLatin1String("Trash is empty"); });
            app->click(QStringLiteral("maintenanceClose"));
            app->waitGone(QStringLiteral("maintenancePanel"));
        });
        j.step("it is back in the library and opens with its text", [&] {
            app->click(waitForTitleRow(*app, QStringLiteral("Shopping")));
            app->waitUntil([](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text.contains(QLatin1String("Remember the oat milk"))) return true;
                }
                return false;
            }, QStringLiteral("the restored note's text in the editor"));
        });
        j.step("Draft deleted for ever, confirmed", [&] {
            moveToTrash(*app, QStringLiteral("Draft"));
            openTrash(*app);
            app->waitFor(QStringLiteral("maintenanceTrashTitle_0"), [](const Item& i) { return i.text == QLatin1String("Draft"); });
            app->click(QStringLiteral("maintenanceTrashDelete_0"));
            app->waitFor(QStringLiteral("maintenanceConfirmTitle"), [](const Item& i) { return i.text == QLatin1String("Permanent Delete"); });
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("maintenanceConfirmYes"));
            snackSays(*app, QStringLiteral("Deleted permanently"), mark);
            app->waitFor(QStringLiteral("maintenanceTrashEmptyText"));
            app->click(QStringLiteral("maintenanceClose"));
            app->waitGone(QStringLiteral("maintenancePanel"));
        });
        j.step("Scratch gone with Empty Trash, confirmed", [&] {
            moveToTrash(*app, QStringLiteral("Scratch"));
            openTrash(*app);
            app->waitFor(QStringLiteral("maintenanceTrashTitle_0"), [](const Item& i) { return i.text == QLatin1String("Scratch"); });
            app->click(QStringLiteral("maintenanceEmptyTrash"));
            app->waitFor(QStringLiteral("maintenanceConfirmTitle"), [](const Item& i) { return i.text == QLatin1String("Empty Trash"); });
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("maintenanceConfirmYes"));
            snackSays(*app, QStringLiteral("Trash emptied"), mark);
            app->waitFor(QStringLiteral("maintenanceTrashEmptyText"), [](const Item& i) { return i.text == QLatin1String("Trash is empty"); });
            app->click(QStringLiteral("maintenanceClose"));
            app->waitGone(QStringLiteral("maintenancePanel"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        j.step("after a restart the trash is still empty", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            waitForTitleRow(*app, QStringLiteral("Shopping"));
            openTrash(*app);
            app->waitFor(QStringLiteral("maintenanceTrashEmptyText"), [](const Item& i) { return i.text == QLatin1String("Trash is empty"); });
            app->click(QStringLiteral("maintenanceClose"));
            app->waitGone(QStringLiteral("maintenancePanel"));
            EXPECT_EQ(quit(*app), 0);
            EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        });
        j.step("the vault holds Shopping and nothing else", [&] {
            const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Keep")), kPassword);
            QStringList titles;
            for (const Json& n : vault.notes()) titles << json::toQ(n["title"].get<std::string>());
            EXPECT_EQ(titles, QStringList{QStringLiteral("Shopping")});
            EXPECT_TRUE(vault.trashed().isEmpty());
        });
    });
}

// The vault's only note restored: the library opens it under the center,
// which keeps the keyboard, so Escape still closes the center.
TEST(VaultCenterJourney, TheOnlyNoteRestoredLeavesEscapeToTheCenter) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault whose only note is in the trash", [&] {
            createVault(*app, QStringLiteral("Lone"), kPassword);
            newNoteWithBodyAndTitle(*app, QStringLiteral("Solo"), QStringLiteral("The only one"));
            moveToTrash(*app, QStringLiteral("Solo"));
        });
        j.step("restored from the center's trash, it opens in the editor", [&] {
            openTrash(*app);
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("maintenanceTrashRestore_0"));
            snackSays(*app, QStringLiteral("Restored"), mark);
            app->waitFor(QStringLiteral("maintenanceTrashEmptyText"));
            app->waitUntil([](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text.contains(QLatin1String("The only one"))) return true;
                }
                return false;
            }, QStringLiteral("the restored note in the editor"));
        });
        j.step("Escape closes the center", [&] {
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("maintenancePanel"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

}  // namespace journeys::vault_center
