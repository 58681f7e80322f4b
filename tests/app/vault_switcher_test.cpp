#include "app/home_page/vault_switcher.h"
#include "support/coro.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <gtest/gtest.h>

namespace {

VaultSwitcherInputs twoVaults(bool withCurrent) {
    VaultSwitcherInputs in;
    if (withCurrent) {
        in.currentPath = QStringLiteral("/home/me/TesVaults/MyNotes");
        in.currentLabel = QStringLiteral("My Notes");
    }
    in.rows = {{QStringLiteral("/home/me/TesVaults/Work"), QStringLiteral("Work"), false},
               {QStringLiteral("/media/usb/Travel journal"), QStringLiteral("Travel"), true}};
    return in;
}

QStringList values(const QVariantList& menu) {
    QStringList out;
    for (const QVariant& v : menu) out << v.toMap().value(QStringLiteral("value")).toString();
    return out;
}

TEST(VaultSwitcherDialog, MenusOfferOnlyWhatTheRowAllowsAndEachChoiceClosesTheDialog) {
    VaultSwitcherDialogState s(twoVaults(true));
    EXPECT_EQ(values(s.rowMenu(QStringLiteral("/home/me/TesVaults/Work"))), (QStringList{"rename", "open_dir", "remove"}));
    EXPECT_EQ(values(s.rowMenu(QStringLiteral("/media/usb/Travel journal"))),
              (QStringList{"fingerprint", "rename", "open_dir", "remove"}));
    EXPECT_EQ(values(s.currentMenu()), (QStringList{"rename", "open_dir"}));
    EXPECT_TRUE(s.rowMenu(QStringLiteral("/not/listed")).isEmpty());

    struct Case {
        QString path, value;
        VaultSwitchAction want;
        QString wantPath;
    };
    const Case cases[] = {
        {"", "rename", VaultSwitchAction::rename, "/home/me/TesVaults/MyNotes"},
        {"", "open_dir", VaultSwitchAction::openFolder, "/home/me/TesVaults/MyNotes"},
        {"/home/me/TesVaults/Work", "remove", VaultSwitchAction::remove, "/home/me/TesVaults/Work"},
        {"/media/usb/Travel journal", "fingerprint", VaultSwitchAction::fingerprint, "/media/usb/Travel journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.path + "|" + c.value).toStdString());
        VaultSwitcherDialogState d(twoVaults(true));
        d.menuChosen(c.path, c.value);
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(d.result().action, c.want);
        EXPECT_EQ(d.result().path, c.wantPath);
    }
    // Items a row does not offer change nothing.
    for (const auto& [path, value] : {std::pair{QString(), QStringLiteral("remove")},
                                      std::pair{QStringLiteral("/home/me/TesVaults/Work"), QStringLiteral("fingerprint")},
                                      std::pair{QStringLiteral("/not/listed"), QStringLiteral("rename")}}) {
        VaultSwitcherDialogState d(twoVaults(true));
        d.menuChosen(path, value);
        EXPECT_TRUE(d.isOpen()) << path.toStdString() << " " << value.toStdString();
    }
    VaultSwitcherDialogState none(twoVaults(false));
    none.menuChosen(QString(), QStringLiteral("rename"));
    EXPECT_TRUE(none.isOpen()) << "no open vault, no card to act on";
    none.outsideTapped();
    EXPECT_EQ(none.result().action, VaultSwitchAction::none);
}

TEST(RenameVaultDialog, TheNameIsCappedAtFiftyAndAnsweredTrimmed) {
    RenameVaultDialogState s(QStringLiteral("/v"), QStringLiteral("Old"));
    EXPECT_EQ(s.name(), QStringLiteral("Old"));
    s.setName(QString(120, QLatin1Char('x')));
    EXPECT_EQ(s.name().size(), 50);
    s.setName(QStringLiteral("  Work Journal  "));
    s.accept();
    EXPECT_EQ(s.result(), QStringLiteral("Work Journal"));
    RenameVaultDialogState cancelled(QStringLiteral("/v"), QStringLiteral("Old"));
    cancelled.escapePressed();
    EXPECT_EQ(cancelled.result(), std::nullopt);
}

TEST_F(DialogViewTest, VaultSwitcherWithAndWithoutAnOpenVault) {
    for (bool dark : {false, true}) {
        for (bool withCurrent : {true, false}) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + (withCurrent ? "open vault" : "no vault"));
            openWindow(900, 720, dark);
            auto task = showVaultSwitcherDialog(page(), twoVaults(withCurrent));
            shown();
            EXPECT_EQ(shownItem(find(QStringLiteral("currentVaultCard"))), withCurrent);
            EXPECT_TRUE(shownItem(find(QStringLiteral("switchToCaption"))));
            EXPECT_TRUE(shownItem(find(QStringLiteral("vaultRow1"))));
            EXPECT_LE(find(QStringLiteral("dialogPanel"))->width(), 480.5);
            keep(grab(), QStringLiteral("vault_switcher_%1_%2").arg(dark ? "dark" : "light").arg(withCurrent ? "open" : "none"));
            click(find(QStringLiteral("vaultRow1")));
            const VaultSwitchChoice choice = runSync(std::move(task));
            EXPECT_EQ(choice.action, VaultSwitchAction::open);
            EXPECT_EQ(choice.path, QStringLiteral("/media/usb/Travel journal"));
            ASSERT_TRUE(goneSoon(QStringLiteral("vaultSwitcherDialog")));
        }
    }
    // No other vault: no caption and no list, the three buttons remain.
    openWindow(900, 720);
    VaultSwitcherInputs alone = twoVaults(true);
    alone.rows.clear();
    auto task = showVaultSwitcherDialog(page(), alone);
    shown();
    EXPECT_FALSE(shownItem(find(QStringLiteral("switchToCaption"))));
    EXPECT_FALSE(shownItem(find(QStringLiteral("vaultRowsBox"))));
    for (const char* name : {"cancelButton", "openOtherButton", "newVaultButton"}) EXPECT_TRUE(shownItem(find(QString::fromLatin1(name)))) << name;
    click(find(QStringLiteral("newVaultButton")));
    EXPECT_EQ(runSync(std::move(task)).action, VaultSwitchAction::newVault);
}

}  // namespace
