// Two devices share a vault; the first device's copy of one note is damaged
// on its disk. Its integrity check finds the note and quarantines it: the note
// stays listed, and opening it shows where its files went instead of an empty
// editor, writing nothing under its id. Its next round takes the quarantine
// for no deletion: the second device keeps the note with its text.
#include "journeys/two_homes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace journeys::sync_quarantine {

using namespace two_homes;

class SyncQuarantineJourney : public ::testing::TestWithParam<Params> {};

TEST_P(SyncQuarantineJourney, AQuarantinedNoteIsNotOpenedWrittenOrSpread) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    const QString name = QString::fromStdString(paramName(p));
    QString fragile;  // the damaged note's file on the first device
    h.run([&] { h.writeNote(*h.appA, QStringLiteral("Sturdy"), {QStringLiteral("STURDY-2 words")}); }, [&] {
        AppRun& a = *h.appA;
        AppRun& b = *h.appB;
        h.b.step("the second device writes a note and syncs", [&] {
            h.writeNote(b, QStringLiteral("Fragile"), {QStringLiteral("FRAGILE-1 words")});
            h.syncNow(b);
        });
        h.a.step("the first device takes it", [&] {
            h.syncNow(a);
            titleRow(a, QStringLiteral("Fragile"), 30000);
        });
        h.a.step("the first device's copy of Fragile is damaged on its disk", [&] {
            const VaultDump dump = readVault(h.vaultA(), h.password);
            for (const Json& n : dump.notes()) {
                if (n.value("title", std::string()) == "Fragile") {
                    fragile = QDir(h.vaultA()).filePath(QStringLiteral("notes/%1.json.enc").arg(json::str(n, "id")));
                }
            }
            QFile f(fragile);
            check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), QStringLiteral("the note's file"));
            f.write("{\"nonce\":\"broken\"");
        });
        h.a.step("Check Note Integrity finds it; Quarantine", [&] {
            h.openSyncSection(a);
            a.click(QStringLiteral("maintenanceNav_repair"));
            a.click(a.waitFor(QStringLiteral("maintenanceScanNotes")));
            a.click(a.waitFor(QStringLiteral("maintenanceReportQuarantine"), {}, 60000));
            a.waitFor(QStringLiteral("maintenanceConfirm"));
            const qint64 mark = a.passingMark();
            a.click(QStringLiteral("maintenanceConfirmYes"));
            waitForSnack(a, h.lang.t("1 file(s) quarantined", "已隔离 1 个文件"), mark);
            check(!QFileInfo::exists(fragile), QStringLiteral("the damaged file was moved"));
            h.closeVaultCenter(a);
        });
        h.a.step("the note stays listed; opened, it says where it went and nothing is written", [&] {
            h.openNote(a, QStringLiteral("Fragile"));
            a.waitFor(QStringLiteral("paneQuarantine"), [](const Item& i) { return i.text.contains(QLatin1String(".quarantine/")); });
            keepShot(h.a, QStringLiteral("quarantined_note_") + name);
            h.openNote(a, QStringLiteral("Sturdy"));
            paragraph(a, QStringLiteral("STURDY-2 words"));
            check(!QFileInfo::exists(fragile), QStringLiteral("a note was written under the quarantined note's id"));
        });
        h.a.step("its round leaves the note alone elsewhere", [&] {
            h.syncNow(a);
            check(!QFileInfo::exists(fragile), QStringLiteral("a note was written under the quarantined note's id"));
        });
        h.b.step("the second device keeps the note with its text", [&] {
            h.syncNow(b);
            h.openNote(b, QStringLiteral("Fragile"));
            paragraph(b, QStringLiteral("FRAGILE-1 words"), 30000);
        });
    });
}

INSTANTIATE_TEST_SUITE_P(TwoHomes, SyncQuarantineJourney, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Params>& i) { return paramName(i.param); });

}  // namespace journeys::sync_quarantine
