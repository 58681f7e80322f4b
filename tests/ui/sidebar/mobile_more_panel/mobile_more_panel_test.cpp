#include "ui/sidebar/mobile_more_panel/mobile_more_panel.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace mp = mobile_more_panel;

namespace tessik::detail_mobile_more_panel_test {

TEST(MobileMorePanel, AnOtherVaultThatOnlyLooksDifferentIsTheOpenOne) {
    EXPECT_EQ(mp::normalizeVaultPath(QStringLiteral("  C:\\Notes\\Work\\// ")), "c:/notes/work");
    const QStringList others{"/home/Ana/Notes/", "\\home\\ana\\notes", "/HOME/ana/notes//", "/home/ana/Work", "/home/ana/Old"};
    EXPECT_EQ(mp::otherVaults(QStringLiteral("/home/ana/notes"), others), (QStringList{"/home/ana/Work", "/home/ana/Old"}));
    EXPECT_EQ(mp::otherVaults(std::nullopt, others), others) << "no open vault: every one";
}

TEST(MobileMorePanel, LabelsFromTheLabelFileElseTheFolderAndOneOtherVault) {
    QTemporaryDir root;
    const QString open = root.filePath(QStringLiteral("notes"));
    const QString labelled = root.filePath(QStringLiteral("work"));
    const QString blank = root.filePath(QStringLiteral("old"));
    for (const QString& f : {open, labelled, blank}) QDir().mkpath(f + QStringLiteral("/.sync"));
    const auto write = [](const QString& folder, const QByteArray& text) {
        QFile f(folder + QStringLiteral("/.sync/vault.label"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(labelled, "  Work Vault \n");
    write(blank, "   ");
    MobileMorePanelModel m;
    m.setCurrentVaultPath(open);
    m.setOtherVaultPaths({open + QStringLiteral("/"), blank, labelled});
    EXPECT_EQ(m.currentLabel(), "notes") << "no label file: the folder's name";
    EXPECT_EQ(m.otherPath(), blank) << "only the first remaining other vault";
    EXPECT_EQ(m.otherLabel(), "old") << "a blank label: the folder's name";
    m.setOtherVaultPaths({labelled});
    EXPECT_EQ(m.otherLabel(), "Work Vault");
    m.setCurrentVaultPath(QString());
    EXPECT_TRUE(m.currentLabel().isEmpty());
    m.setOtherVaultPaths({});
    EXPECT_TRUE(m.otherPath().isEmpty());
}

}  // namespace tessik::detail_mobile_more_panel_test
