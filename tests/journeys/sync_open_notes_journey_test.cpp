// Two devices and notes left open in their tabs while the other device
// syncs. A note with its own password, open on both: each device adds a line
// and syncs, and the other's open tab shows it after its round, never writing
// its older text back over it. And an edit is pushed on its own, about 8 s
// after the last keystroke, with no Sync pressed; nothing more goes up while
// nothing changes.
#include "journeys/two_homes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

namespace journeys::sync_open_notes {

using namespace two_homes;

const QString kNotePassword = QStringLiteral("quiet-harbour-7");

// A new paragraph at the end of the open note's paragraph that starts so.
void addLineAfter(TwoHomes& h, AppRun& app, const QString& after, const QString& line) {
    h.appendTo(app, after, QString());
    app.key(QStringLiteral("End"));
    app.key(QStringLiteral("Return"));
    h.type(app, line);
    paragraph(app, line);
}

class SyncOpenNotesJourney : public ::testing::TestWithParam<Params> {};

TEST_P(SyncOpenNotesJourney, ANoteWithItsOwnPasswordOpenOnBothShowsEachDownload) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    h.notePasswords << kNotePassword;
    const QString fromA = QStringLiteral("A-line-7 from the first device");
    const QString fromB = QStringLiteral("B-line-8 from the second device");
    h.run([&] {
        h.writeNote(*h.appA, QStringLiteral("Secret"), {QStringLiteral("Hidden words")});
        lockOpenNote(*h.appA, h.a.desktop(), kNotePassword);
    }, [&] {
        AppRun& a = *h.appA;
        AppRun& b = *h.appB;
        h.b.step("the second device opens the note with its password and leaves it open", [&] {
            h.openNote(b, QStringLiteral("Secret"), kNotePassword);
            paragraph(b, QStringLiteral("Hidden words"));
        });
        h.a.step("the first device adds a line and syncs", [&] {
            h.openNote(a, QStringLiteral("Secret"), kNotePassword);
            addLineAfter(h, a, QStringLiteral("Hidden words"), fromA);
            h.syncNow(a);
        });
        h.b.step("the second device's round shows the line in its open tab", [&] {
            h.syncNow(b);
            paragraph(b, fromA, 30000);
            // A second round finds nothing of its own to send.
            h.syncNow(b);
            paragraph(b, fromA);
        });
        h.a.step("the first device's next round keeps its line", [&] {
            h.syncNow(a);
            paragraph(a, fromA);
        });
        h.b.step("the second device adds a line of its own and syncs", [&] {
            addLineAfter(h, b, fromA, fromB);
            h.syncNow(b);
        });
        h.a.step("the first device's open tab shows it, its own line kept", [&] {
            h.syncNow(a);
            paragraph(a, fromB, 30000);
            paragraph(a, fromA);
            h.syncNow(a);
        });
        h.b.step("the second device still shows both", [&] {
            h.syncNow(b);
            paragraph(b, fromA);
            paragraph(b, fromB);
        });
    });
}

// The remote's note files, by path.
QMap<QString, QByteArray> remoteNotes(const QString& folder) {
    QMap<QString, QByteArray> out;
    const QMap<QString, QByteArray> all = fileHashes(folder);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.key().contains(QLatin1String("/notes/")) || it.key().endsWith(QLatin1String("index.json"))) out.insert(it.key(), it.value());
    }
    return out;
}

TEST_P(SyncOpenNotesJourney, AnEditIsPushedAboutEightSecondsAfterTheLastKeystroke) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    const QString typed = QStringLiteral(" PUSH-9-apple");
    h.run([&] { h.writeNote(*h.appA, QStringLiteral("Pushed"), {QStringLiteral("Start line")}); }, [&] {
        AppRun& a = *h.appA;
        AppRun& b = *h.appB;
        h.a.step("the first device types and presses nothing", [&] {
            h.openNote(a, QStringLiteral("Pushed"));
            // The second device's first round may still be writing.
            QMap<QString, QByteArray> before = remoteNotes(h.remoteFolder());
            QElapsedTimer still, waited;
            still.start();
            waited.start();
            while (still.elapsed() < 3000 && waited.elapsed() < 60000) {
                QThread::msleep(200);
                const QMap<QString, QByteArray> now = remoteNotes(h.remoteFolder());
                if (now != before) {
                    before = now;
                    still.restart();
                }
            }
            h.appendTo(a, QStringLiteral("Start line"), typed);
            QElapsedTimer since;
            since.start();
            while (remoteNotes(h.remoteFolder()) == before && since.elapsed() < 40000) QThread::msleep(100);
            const qint64 took = since.elapsed();
            check(took < 40000, QStringLiteral("the edit never went up on its own"));
            // 8 s after the last change, which the note store saves within a second or two of the keystroke.
            check(took >= 7000, QStringLiteral("the edit went up after %1 ms, before its 8 s").arg(took));
            check(took <= 25000, QStringLiteral("the edit went up only after %1 ms").arg(took));
            std::fprintf(stderr, "pushed %lld ms after the last keystroke\n", static_cast<long long>(took));
        });
        h.a.step("nothing more goes up while nothing changes", [&] {
            QThread::msleep(3000);  // the push's round ends
            const QMap<QString, QByteArray> after = remoteNotes(h.remoteFolder());
            QThread::msleep(12000);
            check(remoteNotes(h.remoteFolder()) == after, QStringLiteral("a round ran again with nothing changed"));
        });
        h.b.step("the second device's round brings it", [&] {
            h.syncNow(b);
            h.openNote(b, QStringLiteral("Pushed"));
            paragraph(b, QStringLiteral("Start line") + typed, 30000);
        });
    });
}

// The text of the editor block, shown or in a tab not shown, that starts so.
std::optional<QString> blockStarting(const ItemMap& m, const QString& start) {
    for (int i = 0; i < 8; ++i) {
        for (const Item& b : m.all(QStringLiteral("editorBlock%1").arg(i))) {
            if (b.text.startsWith(start)) return b.text;
        }
    }
    return std::nullopt;
}

// A click on the note's row: its paragraph shows.
void openShowing(TwoHomes& h, AppRun& app, const QString& title, const QString& line) {
    h.openNote(app, title);
    paragraph(app, line);
}

// The second device types in one tab while its own round, started by that
// typing, brings the other device's change of a note open in a tab behind
// it: that tab's editor is built again, and the keys typed after it stay in
// the tab shown (they went into the hidden note's start).
TEST_P(SyncOpenNotesJourney, TypingGoesOnInTheShownTabWhileTheRoundReplacesAHiddenOne) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    const QString fromA = QStringLiteral(" FROM-A-4");
    h.run([&] {
        h.writeNote(*h.appA, QStringLiteral("Behind"), {QStringLiteral("Behind line")});
        h.writeNote(*h.appA, QStringLiteral("Front"), {QStringLiteral("Front line")});
    }, [&] {
        AppRun& a = *h.appA;
        AppRun& b = *h.appB;
        h.b.step("the second device opens both notes, the second in front", [&] {
            openShowing(h, b, QStringLiteral("Behind"), QStringLiteral("Behind line"));
            openShowing(h, b, QStringLiteral("Front"), QStringLiteral("Front line"));
        });
        h.a.step("the first device changes the note behind and syncs", [&] {
            h.openNote(a, QStringLiteral("Behind"));
            h.appendTo(a, QStringLiteral("Behind line"), fromA);
            h.syncNow(a);
        });
        h.b.step("the second device types in front; its own round brings the change behind", [&] {
            h.appendTo(b, QStringLiteral("Front line"), QStringLiteral(" B-one-5"));
            b.waitUntil([&](const ItemMap& m) { return blockStarting(m, QStringLiteral("Behind line") + fromA).has_value(); },
                        QStringLiteral("the tab behind showing the first device's change"), 90000);
        });
        h.b.step("typing goes on in the note in front", [&] {
            h.type(b, QStringLiteral(" B-two-6"));
            paragraph(b, QStringLiteral("Front line B-one-5 B-two-6"));
            const ItemMap m = b.settledMap();
            const std::optional<QString> behind = blockStarting(m, QStringLiteral("Behind line"));
            check(behind && *behind == QStringLiteral("Behind line") + fromA,
                  QStringLiteral("the note behind reads \"%1\"").arg(behind.value_or(QStringLiteral("nothing"))));
            check(!blockStarting(m, QStringLiteral(" B-two")).has_value() && !blockStarting(m, QStringLiteral("B-two")).has_value(),
                  QStringLiteral("the typing went into another block"));
        });
    });
}

INSTANTIATE_TEST_SUITE_P(TwoHomes, SyncOpenNotesJourney, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Params>& i) { return paramName(i.param); });

}  // namespace journeys::sync_open_notes
