// Two devices append to the same line of three notes, the first syncing
// first: the second device's round keeps its own line as the conflict copy,
// shows the first device's in the note and marks the notes there (never on
// the first device, whose line stays). Each note is then settled another way:
// "Keep Local Version" in the conflict manager, "Use Cloud Version" and
// "Apply Recommendation" in the comparison, which shows the local line as
// removed and the cloud one as added. Both devices end with the chosen
// versions; nothing typed is lost.
#include "journeys/two_homes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::sync_same_line {

using namespace two_homes;

class SyncSameLineJourney : public ::testing::TestWithParam<Params> {};

// The note shows the line, once its pane has taken what the round wrote.
void showsLine(AppRun& app, TwoHomes& h, const QString& title, const QString& line) {
    h.openNote(app, title);
    app.waitUntil([&](const ItemMap& m) { return showsParagraph(m, line); },
                  QStringLiteral("%1 showing \"%2\"").arg(title, line), 30000);
}

void expectMarks(AppRun& app, const QStringList& titles, bool marked) {
    for (const QString& title : titles) {
        const Item row = titleRow(app, title);
        app.waitUntil([&](const ItemMap& m) { return conflictMarkOf(m, row).has_value() == marked; },
                      QStringLiteral("the conflict mark of %1 %2").arg(title, marked ? "shown" : "absent"));
    }
}

// The comparison opened from the note's mark, its local line removed and its cloud line added.
void openComparison(AppRun& app, const QString& title, const QString& localLine, const QString& cloudLine) {
    const Item row = titleRow(app, title);
    std::optional<Item> mark;
    app.waitUntil([&](const ItemMap& m) { return (mark = conflictMarkOf(m, row)).has_value(); },
                  QStringLiteral("the conflict mark of ") + title);
    app.click(*mark);
    app.waitFor(QStringLiteral("conflictCompareDialog"));
    app.waitUntil([&](const ItemMap& m) {
        bool removed = false, added = false;
        for (const Item& l : m.shownWithPrefix(QStringLiteral("compareDiffLine_"))) {
            removed = removed || l.text == QStringLiteral("- ") + localLine;
            added = added || l.text == QStringLiteral("+ ") + cloudLine;
        }
        return removed && added;
    }, QStringLiteral("the local line removed and the cloud line added"));
}

TEST_P(SyncSameLineJourney, BothLinesAreKeptAndEachChoiceKeepsWhatItNames) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    // The second device's appends must all be made before its first round:
    // a push 8 s after an edit, or the heartbeat, coming between two of them
    // on a slow machine brought the first device's line into a note before
    // it was typed there, and that note never met the conflict. Its rounds
    // run when Sync Now asks.
    h.environmentB.insert(QStringLiteral("TESSIK_SYNC_ROUNDS"), QStringLiteral("asked"));
    const QString name = QString::fromStdString(paramName(p));
    const QStringList titles{QStringLiteral("Keep"), QStringLiteral("Cloud"), QStringLiteral("Advice")};
    auto lineOf = [](const QString& title, const char* side) {
        return QStringLiteral("Line one %1-%2").arg(title.toUpper(), QLatin1String(side));
    };
    h.run([&] {
        for (const QString& t : titles) h.writeNote(*h.appA, t, {QStringLiteral("Line one")});
    }, [&] {
        AppRun& a = *h.appA;
        AppRun& b = *h.appB;
        h.a.step("the first device appends to the line of each note and syncs", [&] {
            for (const QString& t : titles) {
                h.openNote(a, t);
                h.appendTo(a, QStringLiteral("Line one"), QStringLiteral(" %1-A-orange").arg(t.toUpper()));
            }
            h.syncNow(a);
        });
        h.b.step("the second device appends to the same lines and syncs", [&] {
            for (const QString& t : titles) {
                h.openNote(b, t);
                h.appendTo(b, QStringLiteral("Line one"), QStringLiteral(" %1-B-grape").arg(t.toUpper()));
            }
            h.syncNow(b, QStringLiteral("conflict"));
        });
        h.b.step("its notes show the first device's lines and carry the mark", [&] {
            expectMarks(b, titles, true);
            for (const QString& t : titles) showsLine(b, h, t, lineOf(t, "A-orange"));
            keepShot(h.b, QStringLiteral("same_line_marked_") + name);
        });
        h.a.step("the first device syncs: its lines stay and nothing is marked", [&] {
            h.syncNow(a);
            expectMarks(a, titles, false);
            for (const QString& t : titles) showsLine(a, h, t, lineOf(t, "A-orange"));
        });
        h.b.step("Keep Local Version in the conflict manager", [&] {
            h.openSyncSection(b);
            b.click(b.waitFor(QStringLiteral("maintenanceViewConflicts")));
            b.waitFor(QStringLiteral("conflictManagerDialog"));
            // The list shows a conflict or two at a time: the wheel brings Keep's up.
            int index = -1;
            for (int turn = 0; index < 0; ++turn) {
                const ItemMap m = b.settledMap();
                for (int i = 0; i < 3 && index < 0; ++i) {
                    for (const Item& t : m.all(QStringLiteral("managerTitle_%1").arg(i))) {
                        if (t.text == QLatin1String("Keep")) index = i;
                    }
                }
                if (index >= 0) break;
                check(turn < 10, QStringLiteral("the conflict of Keep is not listed"));
                const Item list = b.waitFor(QStringLiteral("managerList"));
                pointerTo(h.b, list, list.rect.center());
                h.b.desktop().xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("5")});
            }
            const Item keep = scrollWithin(b, h.b.desktop(), QStringLiteral("managerList"),
                                           QStringLiteral("managerKeepLocal_%1").arg(index));
            keepShot(h.b, QStringLiteral("same_line_manager_") + name);
            const qint64 mark = b.passingMark();
            b.click(keep);
            waitForSnack(b, h.lang.t("Original file kept", "已保留原文件"), mark);
            b.click(QStringLiteral("managerClose"));
            b.waitGone(QStringLiteral("conflictManagerDialog"));
            showsLine(b, h, QStringLiteral("Keep"), lineOf(QStringLiteral("Keep"), "B-grape"));
        });
        h.b.step("Use Cloud Version in the comparison", [&] {
            openComparison(b, QStringLiteral("Cloud"), lineOf(QStringLiteral("Cloud"), "B-grape"),
                           lineOf(QStringLiteral("Cloud"), "A-orange"));
            keepShot(h.b, QStringLiteral("same_line_compare_") + name);
            b.click(QStringLiteral("compareUseCloud"));
            // The confirmation names what it replaces.
            b.waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.all(QStringLiteral("confirmText"))) {
                    if (i.visible && i.text.contains(h.lang.t("replace your local version", "替换本地版本"))) return true;
                }
                return false;
            }, QStringLiteral("the confirmation naming the local version"));
            const qint64 mark = b.passingMark();
            b.click(b.waitFor(QStringLiteral("choice_confirm")));
            b.waitGone(QStringLiteral("conflictCompareDialog"));
            waitForSnack(b, h.lang.t("Conflict resolved", "冲突已解决"), mark);
            showsLine(b, h, QStringLiteral("Cloud"), lineOf(QStringLiteral("Cloud"), "A-orange"));
        });
        h.b.step("Apply Recommendation keeps the newer local line", [&] {
            openComparison(b, QStringLiteral("Advice"), lineOf(QStringLiteral("Advice"), "B-grape"),
                           lineOf(QStringLiteral("Advice"), "A-orange"));
            b.waitFor(QStringLiteral("compareRecommendedBadge"));
            const qint64 mark = b.passingMark();
            b.click(b.waitFor(QStringLiteral("compareApply")));
            b.waitGone(QStringLiteral("conflictCompareDialog"));
            waitForSnack(b, h.lang.t("Conflict resolved", "冲突已解决"), mark);
            showsLine(b, h, QStringLiteral("Advice"), lineOf(QStringLiteral("Advice"), "B-grape"));
            expectMarks(b, titles, false);
        });
        h.b.step("the second device syncs the chosen versions", [&] { h.syncNow(b); });
        h.a.step("and the first device takes them", [&] {
            h.syncNow(a);
            showsLine(a, h, QStringLiteral("Keep"), lineOf(QStringLiteral("Keep"), "B-grape"));
            showsLine(a, h, QStringLiteral("Cloud"), lineOf(QStringLiteral("Cloud"), "A-orange"));
            showsLine(a, h, QStringLiteral("Advice"), lineOf(QStringLiteral("Advice"), "B-grape"));
            expectMarks(a, titles, false);
        });
    });
}

INSTANTIATE_TEST_SUITE_P(TwoHomes, SyncSameLineJourney, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Params>& i) { return paramName(i.param); });

}  // namespace journeys::sync_same_line
