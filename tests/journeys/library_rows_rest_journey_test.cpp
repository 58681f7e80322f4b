// The library's rows stay where they first show after an unlock: the search
// bar and the day's welcome or the focus bar over the list are at their
// height by then, so a row aimed at as soon as it shows is the row clicked.
// Once with the day's welcome over the list (the next day's start), once with
// the focus bar (a start later that day).
#include "journeys/journey.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>

namespace journeys::library_rows_rest {

const QString kPassword = QStringLiteral("moss-on-the-gate-17");
const QStringList kTitles{QStringLiteral("Harbour"), QStringLiteral("Lantern"), QStringLiteral("Orchard")};

QMap<QString, QRect> rowsOf(const ItemMap& m) {
    QMap<QString, QRect> rows;
    for (const QString& t : kTitles) {
        if (const std::optional<Item> row = shownWithText(m, QStringLiteral("tileTitle"), t)) rows.insert(t, row->rect);
    }
    return rows;
}

// The password and Return, then every map from the first that shows all
// the rows until a second and a half later, and at least three of them however
// slowly a loaded machine answers: each row where it first showed.
void unlockAndWatchTheRows(AppRun& app) {
    app.waitFor(QStringLiteral("passwordField"), [](const Item& i) { return i.focus; });
    app.type(kPassword);
    app.key(QStringLiteral("Return"));
    QMap<QString, QRect> first;
    app.waitUntil([&](const ItemMap& m) { return (first = rowsOf(m)).size() == kTitles.size(); },
                  QStringLiteral("the list's rows"), 30000);
    QElapsedTimer watched;
    watched.start();
    int maps = 0;
    while (watched.elapsed() < 1500 || maps < 3) {
        const ItemMap m = app.map();
        ++maps;
        const QMap<QString, QRect> now = rowsOf(m);
        for (const QString& t : kTitles) {
            check(now.value(t) == first.value(t),
                  QStringLiteral("the row of %1 moved %2 ms after it showed (map %3): from y %4 to %5 (%6)\n")
                          .arg(t)
                          .arg(watched.elapsed())
                          .arg(maps)
                          .arg(first.value(t).y())
                          .arg(now.contains(t) ? QString::number(now.value(t).y()) : QStringLiteral("not shown"))
                          .arg(now.value(t).height()) +
                      m.summary());
        }
    }
}

// The rows as they stood, before the quit that ends the step's own picture.
void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

TEST(LibraryRowsRestJourney, TheRowsStayWhereTheyFirstShowAfterAnUnlock) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", "en"}});
    const QDate today = QDate::currentDate();
    j.run([&] {
        AppRun* app = &j.start(clockAtNoonOf(today));
        j.step("a vault with three notes", [&] {
            createVault(*app, QStringLiteral("Rows"), kPassword);
            for (const QString& t : kTitles) newNoteWithBodyAndTitle(*app, t, t + QStringLiteral(" notes"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the next day's start: the day's welcome over the list, the rows at rest from the first map", [&] {
            app = &j.start(clockAtNoonOf(today.addDays(1)));
            unlockAndWatchTheRows(*app);
            check(app->map().shown(QStringLiteral("welcomePanel")).has_value(), QStringLiteral("the day's welcome"));
            shot(j, QStringLiteral("rows-under-the-welcome"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("later that day: the focus bar over the list, the rows at rest from the first map", [&] {
            app = &j.start(clockAtNoonOf(today.addDays(1)));
            unlockAndWatchTheRows(*app);
            check(!app->map().shown(QStringLiteral("welcomePanel")).has_value(), QStringLiteral("no day's welcome"));
            shot(j, QStringLiteral("rows-under-the-focus-bar"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

}  // namespace journeys::library_rows_rest
