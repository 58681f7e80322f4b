// The settings center's frame and actions without a window: the section
// table, the sizes, the write-back and the panes' number fields.
#include "widgets/dialogs/settings_dialog/settings_dialog.h"

#include "support/coro.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

namespace settings_dialog_test {

QStringList sectionsOf(const QVariantList& items) {
    QStringList out;
    for (const QVariant& v : items) out << v.toMap().value(QStringLiteral("section")).toString();
    return out;
}

struct Recorder {
    QList<AppSettings> changes;
    int relocks = 0;
    int recoveryRuns = 0;
    bool recoveryAfter = false;
    bool recoveryConfirmedAfter = true;

    SettingsDialogInputs inputs(AppSettings start = {}) {
        SettingsDialogInputs in;
        in.settings = std::move(start);
        in.onChanged = [this](const AppSettings& s) { changes << s; };
        in.onLockAllNotes = [this] { ++relocks; };
        in.onSetupRecoveryKey = [this]() -> QCoro::Task<void> {
            ++recoveryRuns;
            co_return;
        };
        in.recoveryKeyPresent = [this] { return recoveryAfter; };
        in.recoveryKeyConfirmedNow = [this] { return recoveryConfirmedAfter; };
        return in;
    }
};

TEST(SettingsCenterTest, AnInitialSectionNameOpensThatSectionElseSecurity) {
    struct Case {
        std::optional<QString> name;
        const char* want;
    };
    const Case cases[] = {
        {std::nullopt, "security"},         {QStringLiteral("backup"), "backup"},
        {QStringLiteral("editor"), "editor"}, {QStringLiteral("appearance"), "appearance"},
        {QStringLiteral("Backup"), "security"}, {QStringLiteral(""), "security"},
        {QStringLiteral("nowhere"), "security"}, {QStringLiteral("sync"), "sync"},
        {QStringLiteral("aiSettings"), "aiSettings"}, {QStringLiteral("history"), "history"},
        {QStringLiteral("tagCenter"), "tagCenter"}, {QStringLiteral("notifications"), "notifications"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(settings_center::resolveInitialSection(c.name), QString::fromLatin1(c.want));
        Recorder r;
        SettingsDialogInputs in = r.inputs();
        in.initialSection = c.name;
        SettingsDialogState dialog(std::move(in));
        EXPECT_EQ(dialog.currentSection(), QString::fromLatin1(c.want));
    }
}

TEST(SettingsCenterTest, DeveloperModeAndTheNarrowHomePageDecideTheListedSections) {
    const QStringList always{"security", "notifications", "backup", "history", "sync", "editor", "appearance"};
    struct Case {
        bool dev;
        bool narrowHome;
        QStringList want;
    };
    const Case cases[] = {
        {false, false, always + QStringList{"aiSettings", "tagCenter"}},
        {true, false, always + QStringList{"noteKind", "extensions", "aiSettings", "tagCenter"}},
        {false, true, always + QStringList{"aiSettings", "tagCenter", "helpAndInfo"}},
        {true, true, always + QStringList{"noteKind", "extensions", "aiSettings", "tagCenter", "helpAndInfo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dev " << c.dev << " narrow " << c.narrowHome);
        EXPECT_EQ(sectionsOf(settings_center::navItems(c.dev, c.narrowHome)), c.want);
    }
    setInterfaceChinese(true);
    const QVariantList zh = settings_center::navItems(false, true);
    setInterfaceChinese(false);
    EXPECT_EQ(zh.first().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("安全"));
    EXPECT_EQ(zh.last().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("帮助 / Help"));
}

TEST(SettingsCenterTest, TheWideContentIs860By640OrTheWindowLess48UpTo1280Wide) {
    EXPECT_EQ(settings_center::contentMaxWidth(2000, false), 860);
    EXPECT_EQ(settings_center::contentMaxHeight(1000, false), 640);
    EXPECT_EQ(settings_center::contentMaxWidth(2000, true), 1280);
    EXPECT_EQ(settings_center::contentMaxHeight(1000, true), 952);
    EXPECT_EQ(settings_center::contentMaxWidth(1000, true), 952);

    Recorder r;
    SettingsDialogState dialog(r.inputs());
    dialog.setWindowWidth(599);
    EXPECT_TRUE(dialog.narrow());
    dialog.setWindowWidth(600);
    EXPECT_FALSE(dialog.narrow());
}

TEST(SettingsCenterTest, EveryChangeIsHandedOnAtOnceAndBecomesTheWorkingCopy) {
    Recorder r;
    SettingsDialogState dialog(r.inputs());
    dialog.set(QStringLiteral("openLastVaultOnLaunch"), false);
    dialog.choose(QStringLiteral("locale"), QStringLiteral("zh"));
    ASSERT_EQ(r.changes.size(), 2);
    EXPECT_FALSE(r.changes[0].openLastVaultOnLaunch);
    EXPECT_EQ(r.changes[1].locale, QStringLiteral("zh"));
    EXPECT_FALSE(r.changes[1].openLastVaultOnLaunch) << "the second change starts from the first";
    EXPECT_EQ(dialog.settingsMap().value(QStringLiteral("locale")).toString(), QStringLiteral("zh"));

    // A choice without a value, or of the stored value when asked so, stores nothing.
    dialog.choose(QStringLiteral("locale"), QVariant());
    dialog.choose(QStringLiteral("locale"), QStringLiteral("zh"), true);
    dialog.set(QStringLiteral("noSuchField"), true);
    EXPECT_EQ(r.changes.size(), 2);
}

TEST(SettingsCenterTest, ANumberFieldStoresEachValidTextAndIgnoresTheRest) {
    Recorder r;
    SettingsDialogState dialog(r.inputs());
    struct Case {
        const char* text;
        bool stored;
        qint64 want;
    };
    // As typed into the emptied field: "1", "15", then "-", "-3", "", "1x".
    const Case cases[] = {{"1", true, 1},   {"15", true, 15}, {"-", false, 15},
                          {"-3", false, 15}, {"", false, 15},  {"1x", false, 15}, {"0", true, 0}};
    int changes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dialog.setIntText(QStringLiteral("clearClipboardAfterSeconds"), QString::fromLatin1(c.text), 0),
                  c.stored);
        if (c.stored) ++changes;
        EXPECT_EQ(r.changes.size(), changes);
        EXPECT_EQ(dialog.settings().clearClipboardAfterSeconds, c.want);
    }
    // The retention days start at 1.
    EXPECT_FALSE(dialog.setIntText(QStringLiteral("backupKeepDays"), QStringLiteral("0"), 1));
    EXPECT_TRUE(dialog.setIntText(QStringLiteral("backupKeepDays"), QStringLiteral("7"), 1));
    EXPECT_EQ(dialog.settings().backupKeepDays, 7);
}

TEST(SettingsCenterTest, EndingDeveloperModeShowsSecurityAndDropsTheExtensionsEntry) {
    Recorder r;
    AppSettings start;
    start.devModeEnabled = true;
    SettingsDialogInputs in = r.inputs(start);
    in.initialSection = QStringLiteral("extensions");
    SettingsDialogState dialog(std::move(in));
    EXPECT_TRUE(sectionsOf(dialog.navItemsNow()).contains(QStringLiteral("extensions")));
    dialog.disableDeveloperMode();
    EXPECT_EQ(dialog.currentSection(), QStringLiteral("security"));
    EXPECT_FALSE(sectionsOf(dialog.navItemsNow()).contains(QStringLiteral("extensions")));
    EXPECT_FALSE(sectionsOf(dialog.navItemsNow()).contains(QStringLiteral("noteKind")));
    ASSERT_EQ(r.changes.size(), 1);
    EXPECT_FALSE(r.changes[0].devModeEnabled);
}

TEST(SettingsCenterTest, TheNarrowListOpensASectionAndBackReturnsToTheList) {
    Recorder r;
    SettingsDialogState dialog(r.inputs());
    dialog.setWindowWidth(500);
    EXPECT_FALSE(dialog.mobileSectionOpen());
    EXPECT_EQ(dialog.currentSectionLabel(), QStringLiteral("Security"));
    dialog.tapNav(QStringLiteral("backup"));
    EXPECT_TRUE(dialog.mobileSectionOpen());
    EXPECT_EQ(dialog.currentSectionLabel(), QStringLiteral("Backup & Restore"));
    dialog.back();
    EXPECT_FALSE(dialog.mobileSectionOpen());
    EXPECT_EQ(dialog.currentSection(), QStringLiteral("backup"));
    // A name that is no section changes nothing.
    dialog.tapNav(QStringLiteral("reminders"));
    EXPECT_EQ(dialog.currentSection(), QStringLiteral("backup"));
}

TEST(SettingsCenterTest, TheTagCenterEntryOpensTheCenterAndKeepsTheSection) {
    for (const int width : {500, 900}) {
        SCOPED_TRACE(width);
        Recorder r;
        int opened = 0;
        SettingsDialogInputs in = r.inputs();
        in.onOpenTagCenter = [&opened] { ++opened; };
        SettingsDialogState dialog(std::move(in));
        dialog.setWindowWidth(width);
        dialog.tapNav(QStringLiteral("sync"));
        const bool open = dialog.mobileSectionOpen();
        dialog.tapNav(QStringLiteral("tagCenter"));
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(dialog.currentSection(), QStringLiteral("sync"));
        EXPECT_EQ(dialog.mobileSectionOpen(), open);
    }
}

TEST(SettingsCenterTest, TheRecoveryRowFollowsTheVaultAfterTheFlowAndRelockCallsThePage) {
    Recorder r;
    SettingsDialogState dialog(r.inputs());
    EXPECT_FALSE(dialog.hasRecoveryKey());
    // A cancelled flow leaves the row as it was.
    dialog.setupRecoveryKey();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.recoveryRuns, 1);
    EXPECT_FALSE(dialog.hasRecoveryKey());
    EXPECT_EQ(dialog.recoveryKeyState(), QStringLiteral("none"));
    // A key made and put off ("Later") is never reported as set.
    r.recoveryAfter = true;
    r.recoveryConfirmedAfter = false;
    dialog.setupRecoveryKey();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.hasRecoveryKey());
    EXPECT_EQ(dialog.recoveryKeyState(), QStringLiteral("unconfirmed"));
    r.recoveryConfirmedAfter = true;
    dialog.setupRecoveryKey();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.recoveryKeyState(), QStringLiteral("set"));

    EXPECT_FALSE(dialog.canRelockNotes()) << "nothing cached";
    dialog.lockAllNotes();
    EXPECT_EQ(r.relocks, 1);
}

TEST(SettingsCenterTest, TheBackupTimeAndFolderAreStoredAndShown) {
    Recorder r;
    SettingsDialogState dialog(r.inputs());
    dialog.setBackupTime(7, 5);
    EXPECT_EQ(dialog.backupTimeText(), QStringLiteral("07:05"));
    dialog.setBackupTime(24, 0);
    EXPECT_EQ(r.changes.size(), 1) << "an hour of 24 is not stored";
    EXPECT_TRUE(dialog.backupDirText().startsWith(QStringLiteral("(Default) ")));
    AppSettings s = dialog.settings();
    s.backupDir = QStringLiteral("/media/disk/backups");
    dialog.apply(s);
    EXPECT_EQ(dialog.backupDirText(), QStringLiteral("/media/disk/backups"));
    dialog.restoreDefaultBackupDir();
    EXPECT_FALSE(r.changes.last().backupDir.has_value());
    EXPECT_EQ(settings_center::shortPath(QString(60, QLatin1Char('a')), QString()),
              QStringLiteral("…") + QString(48, QLatin1Char('a')));
}

TEST(SettingsCenterTest, AKindsNamesAreStoredTrimmedAndItsEntryGoesWithTheLastName) {
    Recorder r;
    SettingsDialogState dialog(r.inputs());
    const QString task = QStringLiteral("task");
    struct Case {
        const char* name;
        const char* en;
        const char* zh;
        bool entry;
        const char* wantEn;
        const char* wantZh;
    };
    const Case cases[] = {
        {"English only, trimmed", "  To-do ", "", true, "To-do", ""},
        {"both", "To-do", "待办", true, "To-do", "待办"},
        {"Chinese spaces only", "To-do", "   ", true, "To-do", ""},
        {"the last name cleared", "", "", false, "", ""},
        {"spaces in both", "  ", " ", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.updateKindCustomization(task, QString::fromUtf8(c.en), QString::fromUtf8(c.zh));
        EXPECT_EQ(r.changes.last().kindCustomizations.contains(task), c.entry);
        EXPECT_EQ(dialog.storedKindName(task, QStringLiteral("en")), QString::fromUtf8(c.wantEn));
        EXPECT_EQ(dialog.storedKindName(task, QStringLiteral("zh")), QString::fromUtf8(c.wantZh));
        if (c.entry) {
            const KindCustomization k = r.changes.last().kindCustomizations.value(task);
            EXPECT_EQ(k.displayNameZh.has_value(), *c.wantZh != 0) << "an empty name is left out";
        }
    }
    // In an English interface the Chinese field's hint is the English name.
    const QVariantList items = dialog.kindItems();
    ASSERT_EQ(items.size(), 6);
    const QVariantMap note = items.first().toMap();
    EXPECT_EQ(note.value(QStringLiteral("kind")).toString(), QStringLiteral("note"));
    EXPECT_EQ(note.value(QStringLiteral("hintZh")).toString(), QStringLiteral("Note"));
    setInterfaceChinese(true);
    EXPECT_EQ(dialog.kindItems().first().toMap().value(QStringLiteral("hintZh")).toString(), QStringLiteral("笔记"));
    setInterfaceChinese(false);
}

}  // namespace settings_dialog_test
