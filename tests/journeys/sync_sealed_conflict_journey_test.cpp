// Two devices append to the same line of a note that has a password of its
// own. The second device's round keeps its line as the conflict copy; with
// its note passwords re-locked, the comparison asks for the note's password.
// Cancelled, it shows a locked state and nothing of either version (no
// sealed text in its place); given, it shows the local line removed and the
// cloud one added, and "Keep Local Version" keeps it.
#include "journeys/two_homes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::sync_sealed_conflict {

using namespace two_homes;

const QString kNotePassword = QStringLiteral("tidal-copper-4");

// Whether any item on screen shows what only the note's key opens: a typed
// word of either side, or the sealed file's fields.
QString leaked(const ItemMap& m, const QStringList& words) {
    for (const Item& i : m.shownWithPrefix(QString())) {
        for (const QString& w : words + QStringList{QStringLiteral("\"nonce\""), QStringLiteral("\"ct\"")}) {
            if (i.text.contains(w)) return i.name + QStringLiteral(": ") + i.text;
        }
    }
    return {};
}

class SyncSealedConflictJourney : public ::testing::TestWithParam<Params> {};

TEST_P(SyncSealedConflictJourney, TheComparisonShowsTheWordsOnlyAfterTheNotesPassword) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    h.notePasswords << kNotePassword;
    // Its round runs when Sync Now asks, after its line is typed.
    h.environmentB.insert(QStringLiteral("TESSIK_SYNC_ROUNDS"), QStringLiteral("asked"));
    const QString name = QString::fromStdString(paramName(p));
    const QString lineA = QStringLiteral("Line one SEALED-A-orange");
    const QString lineB = QStringLiteral("Line one SEALED-B-grape");
    h.run([&] {
        h.writeNote(*h.appA, QStringLiteral("Sealed"), {QStringLiteral("Line one")});
        lockOpenNote(*h.appA, h.a.desktop(), kNotePassword);
    }, [&] {
        AppRun& a = *h.appA;
        AppRun& b = *h.appB;
        h.a.step("the first device appends to the line and syncs", [&] {
            h.openNote(a, QStringLiteral("Sealed"), kNotePassword);
            h.appendTo(a, QStringLiteral("Line one"), QStringLiteral(" SEALED-A-orange"));
            h.syncNow(a);
        });
        h.b.step("the second device appends to the same line and syncs into a conflict", [&] {
            h.openNote(b, QStringLiteral("Sealed"), kNotePassword);
            h.appendTo(b, QStringLiteral("Line one"), QStringLiteral(" SEALED-B-grape"));
            h.syncNow(b, QStringLiteral("conflict"));
        });
        h.b.step("it re-locks its notes", [&] {
            b.click(QStringLiteral("explorerSearchField"));
            b.key(QStringLiteral("ctrl+comma"));
            b.click(QStringLiteral("settingsNav_security"));
            b.click(b.waitFor(QStringLiteral("settingsRelockAll"), [](const Item& i) { return i.enabled; }));
            b.waitFor(QStringLiteral("settingsRelockAll"), [](const Item& i) { return !i.enabled; });
            b.click(QStringLiteral("settingsClose"));
            b.waitGone(QStringLiteral("settingsDialog"));
        });
        h.b.step("the comparison asks for the note's password; cancelled, it stays locked", [&] {
            const Item row = titleRow(b, QStringLiteral("Sealed"));
            std::optional<Item> mark;
            b.waitUntil([&](const ItemMap& m) { return (mark = conflictMarkOf(m, row)).has_value(); },
                        QStringLiteral("the conflict mark of Sealed"));
            b.click(*mark);
            b.waitFor(QStringLiteral("conflictCompareDialog"));
            b.waitFor(QStringLiteral("masterPasswordDialog"));
            keepShot(h.b, QStringLiteral("sealed_compare_asks_") + name);
            b.click(QStringLiteral("dismissButton"));
            b.waitGone(QStringLiteral("masterPasswordDialog"));
            const Item locked = b.waitFor(QStringLiteral("compareLockedText"));
            check(locked.text == h.lang.t("This note has its own password. Enter it to compare the two versions.",
                                          "此笔记设有独立密码，输入密码后才能比较两个版本。"),
                  QStringLiteral("the locked state reads \"%1\"").arg(locked.text));
            const ItemMap m = b.settledMap();
            check(m.shownWithPrefix(QStringLiteral("compareDiffLine_")).isEmpty(), QStringLiteral("diff lines shown while locked"));
            check(!m.shown(QStringLiteral("compareRawBanner")), QStringLiteral("the locked note shown as undecryptable"));
            const QString shown = leaked(m, {QStringLiteral("SEALED-A"), QStringLiteral("SEALED-B")});
            check(shown.isEmpty(), QStringLiteral("shown while locked: ") + shown);
            keepShot(h.b, QStringLiteral("sealed_compare_locked_") + name);
        });
        h.b.step("with the password it shows both lines; Keep Local Version keeps the second device's", [&] {
            b.click(QStringLiteral("compareUnlock"));
            b.waitFor(QStringLiteral("masterPasswordDialog"));
            typeInto(b, QStringLiteral("passwordFieldInput"), kNotePassword);
            b.key(QStringLiteral("Return"));
            b.waitGone(QStringLiteral("masterPasswordDialog"), 30000);
            b.waitUntil([&](const ItemMap& m) {
                bool removed = false, added = false;
                for (const Item& l : m.shownWithPrefix(QStringLiteral("compareDiffLine_"))) {
                    removed = removed || l.text == QStringLiteral("- ") + lineB;
                    added = added || l.text == QStringLiteral("+ ") + lineA;
                }
                return removed && added;
            }, QStringLiteral("the local line removed and the cloud line added"));
            check(!b.map().shown(QStringLiteral("compareLocked")), QStringLiteral("still locked with the words shown"));
            keepShot(h.b, QStringLiteral("sealed_compare_words_") + name);
            const qint64 mark = b.passingMark();
            b.click(QStringLiteral("compareKeepLocal"));
            b.waitGone(QStringLiteral("conflictCompareDialog"));
            waitForSnack(b, h.lang.t("Conflict resolved", "冲突已解决"), mark);
            h.openNote(b, QStringLiteral("Sealed"), kNotePassword);
            paragraph(b, lineB, 30000);
        });
        h.b.step("the second device syncs the kept line", [&] { h.syncNow(b); });
        h.a.step("and the first device takes it", [&] {
            h.syncNow(a);
            h.openNote(a, QStringLiteral("Sealed"), kNotePassword);
            paragraph(a, lineB, 30000);
        });
    });
}

INSTANTIATE_TEST_SUITE_P(TwoHomes, SyncSealedConflictJourney, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Params>& i) { return paramName(i.param); });

}  // namespace journeys::sync_sealed_conflict
