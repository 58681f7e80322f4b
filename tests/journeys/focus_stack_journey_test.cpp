// The focus stack over the library list as a user meets it: two days after
// writing three notes (one pinned) and once the day's welcome is folded, the
// collapsed bar counts the week's and the pinned notes; unfolded, a pill
// narrows the list and a second tap lifts it, the Pinned chip and pill act
// together, a note written today counts under Today only, This Month opens
// the filters and the filter bar clears them, and the fold is kept over a
// restart. Once in English on the light theme, once in Chinese on the dark.
#include "journeys/journey.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace journeys::focus_stack {

const QString kPassword = QStringLiteral("pebbles-under-ice-58");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString pin, filtering;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", "Pin", "Filtering · 1"},
        {"chinese_dark", "zh", "dark", QStringLiteral("置顶"), QStringLiteral("筛选中 · 1")},
    };
    return all;
}

void writeSettings(const UserFolders& folders, const Look& look) {
    writeAppSettings(folders, Json{{"themeMode", look.theme}, {"locale", look.locale}});
}

bool textIs(const ItemMap& m, const QString& name, const QString& text) {
    const std::optional<Item> i = m.shown(name);
    return i && i->text == text;
}

// The titles of the listed rows, top to bottom.
QStringList listedTitles(const ItemMap& m) {
    QList<Item> rows = m.shownWithPrefix(QStringLiteral("tileTitle"));
    std::sort(rows.begin(), rows.end(), [](const Item& a, const Item& b) { return a.rect.y() < b.rect.y(); });
    QStringList out;
    for (const Item& r : rows) out << r.text;
    return out;
}

void waitForList(AppRun& app, QStringList titles, const QString& what) {
    titles.sort();
    app.waitUntil([&](const ItemMap& m) {
        QStringList shown = listedTitles(m);
        shown.sort();
        return shown == titles;
    }, what);
}

class FocusStackJourney : public ::testing::TestWithParam<Look> {};

TEST_P(FocusStackJourney, CountsFocusPillsQuickChipsFilterBarAndTheFold) {
    const Look& look = GetParam();
    Journey j;
    writeSettings(j.folders(), look);
    const auto shoot = [&j, &look](const QString& name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QLatin1Char('-') + name +
                                                              QStringLiteral(".png")));
    };
    // Each start runs at noon of its day, so that a run across a midnight
    // still counts the same days.
    const QDate today = QDate::currentDate();
    j.run([&] {
        AppRun* app = &j.start(clockAtNoonOf(today));
        j.step("create the vault, three notes, pin Alpha", [&] {
            createVault(*app, QStringLiteral("Focus"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            for (const QString& title : {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}) {
                newNoteWithBodyAndTitle(*app, title, QStringLiteral("Words of ") + title.toLower());
            }
            const std::optional<Item> row = shownWithText(app->map(), QStringLiteral("tileTitle"), QStringLiteral("Alpha"));
            check(row.has_value(), QStringLiteral("Alpha's row"));
            app->rightClickAt(*row, row->centre() - row->rect.topLeft());
            std::optional<Item> pin;
            app->waitUntil([&](const ItemMap& m) { return (pin = shownWithText(m, QStringLiteral("rowLabel"), look.pin)).has_value(); },
                           QStringLiteral("the Pin entry"));
            app->click(*pin);
            app->waitFor(QStringLiteral("focusStackBar"));
            app->waitUntil([](const ItemMap& m) {
                return textIs(m, QStringLiteral("focusStatCount_today"), QStringLiteral("3")) &&
                       textIs(m, QStringLiteral("focusStatCount_pinned"), QStringLiteral("1")) &&
                       !m.shown(QStringLiteral("focusStatCount_recent7"));
            }, QStringLiteral("the bar counts three of today and one pinned"));
            EXPECT_EQ(quit(*app), 0);
        });
        const QMap<QString, QString> later = clockAtNoonOf(today.addDays(2));
        app = &j.start(later);
        j.step("two days later: the bar counts the week's and the pinned notes", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            app->waitUntil([](const ItemMap& m) {
                return m.shown(QStringLiteral("focusStackBar")) && !m.shown(QStringLiteral("focusStatCount_today")) &&
                       textIs(m, QStringLiteral("focusStatCount_recent7"), QStringLiteral("3")) &&
                       textIs(m, QStringLiteral("focusStatCount_pinned"), QStringLiteral("1"));
            }, QStringLiteral("three of the week, one pinned, none of today"));
            shoot(QStringLiteral("collapsed"));
        });
        j.step("unfolded, the week's pill narrows the list and a second tap lifts it", [&] {
            app->click(QStringLiteral("focusStackBar"));
            app->waitFor(QStringLiteral("focusPill_recent7"));
            app->waitFor(QStringLiteral("quickChip_month"));
            check(!app->map().shown(QStringLiteral("focusPill_today")), QStringLiteral("a pill of no notes shows"));
            newNoteWithBodyAndTitle(*app, QStringLiteral("Delta"), QStringLiteral("Words of delta"));
            app->waitUntil([](const ItemMap& m) {
                return textIs(m, QStringLiteral("focusPillCount_today"), QStringLiteral("1")) &&
                       textIs(m, QStringLiteral("focusPillCount_recent7"), QStringLiteral("3"));
            }, QStringLiteral("Delta counts under Today only"));
            shoot(QStringLiteral("expanded"));
            app->click(QStringLiteral("focusPill_today"));
            waitForList(*app, {QStringLiteral("Delta")}, QStringLiteral("only today's note listed"));
            app->click(QStringLiteral("focusPill_recent7"));
            waitForList(*app, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
                        QStringLiteral("straight to the week's notes"));
            app->click(QStringLiteral("focusPill_recent7"));
            waitForList(*app, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Delta")},
                        QStringLiteral("every note again"));
        });
        j.step("the Pinned chip and the Pinned pill are one filter", [&] {
            app->click(QStringLiteral("quickChip_pinned"));
            waitForList(*app, {QStringLiteral("Alpha")}, QStringLiteral("only the pinned note"));
            shoot(QStringLiteral("pinned"));
            app->click(QStringLiteral("focusPill_pinned"));
            waitForList(*app, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Delta")},
                        QStringLiteral("the pill lifted the chip's filter"));
        });
        j.step("This Month opens the filters; the filter bar clears them", [&] {
            app->click(QStringLiteral("quickChip_month"));
            app->waitFor(QStringLiteral("filterPanel"));
            app->click(QStringLiteral("filterClose"));
            app->waitFor(QStringLiteral("focusFilterText"), [&](const Item& i) { return i.text == look.filtering; });
            shoot(QStringLiteral("filtering"));
            app->click(QStringLiteral("focusClearFilters"));
            app->waitGone(QStringLiteral("focusFilterBar"));
        });
        j.step("folded, and still folded after a restart", [&] {
            app->click(QStringLiteral("focusFold"));
            app->waitFor(QStringLiteral("focusStackBar"));
            EXPECT_EQ(quit(*app), 0);
            QFile f(j.folders().support + QStringLiteral("/app_settings.json"));
            check(f.open(QIODevice::ReadOnly), QStringLiteral("the settings file"));
            const std::optional<Json> settings = json::parse(f.readAll());
            check(settings.has_value(), QStringLiteral("the settings file is not JSON"));
            const Json nav = (*settings)["ui_editor"]["navPrefs"];
            check(nav.value("focusStackCollapsed", false) == true, QStringLiteral("the fold was not stored"));
        });
        app = &j.start(later);
        j.step("the same day again: the folded bar, no welcome", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("focusStackBar"));
            check(!app->map().shown(QStringLiteral("welcomePanel")), QStringLiteral("the welcome shows twice in a day"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, FocusStackJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::focus_stack
