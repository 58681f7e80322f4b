// A new user edits the tags of several notes at once from the library: three
// notes taken with Ctrl, their menu's "Manage Tags", a tag typed in and
// Apply; the flat list's rows then show it. A second time one tag is added
// and the first ticked for removal; the rows change, and the snack's Undo
// brings them back as they were, as the vault read with jq shows. In
// English on the light theme and in Chinese on the dark one, with screens.
#include "journeys/journey.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace journeys::batch_tags {

const QString kPassword = QStringLiteral("fern-ladder-41");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString manage, first, second, undoAction, reverted, firstApplied, secondApplied;
    QStringList titles;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Manage Tags"), QStringLiteral("garden"), QStringLiteral("summer"),
         QStringLiteral("Undo"), QStringLiteral("Changes reverted"), QStringLiteral("3 changes applied"),
         QStringLiteral("6 changes applied"), {QStringLiteral("Harvest Plan"), QStringLiteral("Seed List"), QStringLiteral("Tools")}},
        {"chinese_dark", "zh", "dark", QStringLiteral("管理标签"), QStringLiteral("花园"), QStringLiteral("夏季"), QStringLiteral("撤销"),
         QStringLiteral("已撤销本次整理"), QStringLiteral("已应用 3 项变更"), QStringLiteral("已应用 6 项变更"),
         {QStringLiteral("收获计划"), QStringLiteral("种子清单"), QStringLiteral("工具")}},
    };
    return all;
}

QString bodyOf(int i) { return QStringLiteral("Rows of beans number %1").arg(i + 7); }

void shot(Journey& j, const Look& look, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + u'-' + name + QStringLiteral(".png")));
}

// The labels of the chips each row shows, by title.
QStringList chipsOf(const ItemMap& m, const QString& title) {
    QStringList out;
    const QString prefix = QStringLiteral("tileTagChip_") + title + u'_';
    for (const Item& i : m.shownWithPrefix(prefix)) out << i.name.mid(prefix.size());
    out.sort();
    return out;
}

bool everyRowShows(const ItemMap& m, const Look& look, const QStringList& chips) {
    for (const QString& t : look.titles) {
        if (chipsOf(m, t) != chips) return false;
    }
    return true;
}

// The row of the flat list, at rest (rows slide while the list settles).
Item waitForTile(AppRun& app, const QString& title) {
    std::optional<Item> hit, before;
    app.waitUntil(
        [&](const ItemMap& m) {
            before = std::exchange(hit, m.shown(QStringLiteral("noteTile_") + title));
            return hit && before && hit->rect == before->rect;
        },
        QStringLiteral("the row of ") + title + QStringLiteral(" at rest"));
    return *hit;
}

// A click on the day's folded header: its first row shows.
void openDay(AppRun& app, const QString& header, const QString& firstTitle) {
    const QString tile = QStringLiteral("noteTile_") + firstTitle;
    if (app.map().shown(tile)) return;
    app.click(app.waitFor(header));
    app.waitFor(tile);
}

// Ctrl and a click on each row, then the menu of the last one.
void manageTagsOfAll(Journey& j, AppRun& app, const Look& look) {
    j.desktop().xdo({QStringLiteral("keydown"), QStringLiteral("ctrl")});
    for (int i = 0; i < look.titles.size(); ++i) {
        app.click(waitForTile(app, look.titles[i]));
        if (i == 0) app.waitFor(QStringLiteral("multiSelectToolbar"));
    }
    j.desktop().xdo({QStringLiteral("keyup"), QStringLiteral("ctrl")});
    app.waitFor(QStringLiteral("selectedCount"), [](const Item& i) { return i.text.contains(u'3'); });
    const Item row = waitForTile(app, look.titles.last());
    app.rightClickAt(row, row.centre() - row.rect.topLeft());
    chooseMenuRow(app, look.manage);
    app.waitFor(QStringLiteral("batchTagDialog"));
}

// A name typed into the dialog's field and Return: its chip shows.
void addTag(AppRun& app, const QString& name) {
    app.click(QStringLiteral("batchTagFieldInput"));
    app.waitFor(QStringLiteral("batchTagFieldInput"), [](const Item& i) { return i.focus; });
    app.type(name);
    app.key(QStringLiteral("Return"));
    app.waitFor(QStringLiteral("batchTagChip_") + name);
}

// What the dialog shows after Apply, for a failure: its ring, its error.
QString dialogState(const ItemMap& m) {
    const std::optional<Item> apply = m.shown(QStringLiteral("batchTagApply"));
    const std::optional<Item> error = m.shown(QStringLiteral("batchTagError"));
    if (error && !error->text.isEmpty()) return QStringLiteral("the dialog shows the error \"%1\"").arg(error->text);
    if (!apply) return QStringLiteral("the dialog shows no Apply");
    if (!apply->enabled) return QStringLiteral("Apply is busy (the batch is being written)");
    return QStringLiteral("Apply is enabled and idle: the click was not taken");
}

// Apply until the dialog takes the click. Taken, it either closes, turns
// Apply into its ring or shows an error; a click it never saw leaves Apply as
// it was, and a user clicks again. A write under way or an error is waited
// for or told, never clicked over.
void applyAndWait(AppRun& app, const QString& applied) {
    const QString dialog = QStringLiteral("batchTagDialog");
    qint64 mark = -1;
    for (int attempt = 0;; ++attempt) {
        const Item apply = app.waitFor(QStringLiteral("batchTagApply"), [](const Item& i) { return i.enabled; });
        if (mark < 0) mark = app.passingMark();
        app.click(apply);
        ItemMap after;
        try {
            after = app.waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> now = m.shown(QStringLiteral("batchTagApply"));
                    return !m.shown(dialog) || !now || !now->enabled || m.shown(QStringLiteral("batchTagError"));
                },
                QStringLiteral("the dialog to take Apply"), 5000);
        } catch (const JourneyFailure& f) {
            const ItemMap now = app.map();
            const std::optional<Item> still = now.shown(QStringLiteral("batchTagApply"));
            if (now.shown(QStringLiteral("batchTagError"))) {
                throw JourneyFailure(QStringLiteral("Apply failed: ") + dialogState(now));
            }
            // Taken late after all: the waits below see it through.
            if (!now.shown(dialog) || !still || !still->enabled) break;
            if (attempt == 2) throw JourneyFailure(QStringLiteral("Apply clicked three times, never taken: ") + f.what());
            std::fprintf(stderr, "[BatchTagsJourney] Apply was not taken (%s); clicked again\n", qPrintable(dialogState(now)));
            continue;
        }
        if (const std::optional<Item> error = after.shown(QStringLiteral("batchTagError")); error && after.shown(dialog)) {
            throw JourneyFailure(QStringLiteral("Apply failed: ") + dialogState(after));
        }
        break;
    }
    try {
        app.waitGone(dialog);
    } catch (const JourneyFailure& f) {
        throw JourneyFailure(dialogState(app.map()) + QStringLiteral("; ") + f.what());
    }
    waitForSnackSince(app, applied, mark);
    app.waitGone(QStringLiteral("multiSelectToolbar"));
}

class BatchTagsJourney : public ::testing::TestWithParam<Look> {};

TEST_P(BatchTagsJourney, ThreeNotesGetATagThenSwapItAndTheUndoBringsItBack) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme}, {"locale", look.locale}});
    // Every start runs at noon of this day, so that the rows stay under today's header.
    const QMap<QString, QString> onToday = clockAtNoonOf(QDate::currentDate());
    j.run([&] {
        AppRun* app = &j.start(onToday);
        const QString folder = j.folders().vault(QStringLiteral("Garden"));
        j.step("a vault with three notes, the library on its flat list", [&] {
            createVault(*app, QStringLiteral("Garden"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            for (int i = 0; i < 3; ++i) newNoteWithBodyAndTitle(*app, look.titles[i], bodyOf(i));
            EXPECT_EQ(quit(*app), 0);
            // The flat list draws each row's tags; no tab offers it, the saved view is restored.
            const QString settings = j.folders().support + QStringLiteral("/app_settings.json");
            QFile file(settings);
            check(file.open(QIODevice::ReadOnly), QStringLiteral("the settings file"));
            Json stored = json::parseObject(file.readAll()).value_or(Json::object());
            file.close();
            stored["ui_editor"]["navPrefs"]["viewPrefs"]["all"] = "flat";
            check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(json::dump(stored)) > 0,
                  QStringLiteral("the settings file written"));
            file.close();
            app = &j.start(onToday);
            unlockAtLaunch(*app, kPassword);
            // The flat list opens with its days folded.
            openDay(*app, QStringLiteral("dayHeader_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), look.titles[0]);
            for (const QString& t : look.titles) waitForTile(*app, t);
        });
        j.step("Ctrl on three rows, Manage Tags: the dialog over the three, nothing to remove yet", [&] {
            manageTagsOfAll(j, *app, look);
            app->waitFor(QStringLiteral("batchTagNoTagged"));
            check(!app->map().shown(QStringLiteral("batchTagApply"))->enabled, QStringLiteral("Apply with nothing chosen"));
            addTag(*app, look.first);
            shot(j, look, QStringLiteral("01-add"));
            applyAndWait(*app, look.firstApplied);
            app->waitUntil([&](const ItemMap& m) { return everyRowShows(m, look, {look.first}); },
                           QStringLiteral("every row with the new tag"));
            shot(j, look, QStringLiteral("02-tagged"));
        });
        j.step("again: one tag added, the first ticked for removal, Apply: the rows change", [&] {
            manageTagsOfAll(j, *app, look);
            app->waitFor(QStringLiteral("batchTagRemoveCount_") + look.first,
                         [](const Item& i) { return i.text.contains(QLatin1String("3/3")); });
            addTag(*app, look.second);
            // The new chip moved the list down: the row is taken where it is now.
            std::optional<Item> row, before;
            app->waitUntil(
                [&](const ItemMap& m) {
                    before = std::exchange(row, m.shown(QStringLiteral("batchTagRemove_") + look.first));
                    return row && before && row->rect == before->rect;
                },
                QStringLiteral("the row to remove at rest"));
            app->click(*row);
            app->waitFor(QStringLiteral("batchTagApply"), [](const Item& i) { return i.enabled; });
            shot(j, look, QStringLiteral("03-swap"));
            applyAndWait(*app, look.secondApplied);
            app->waitUntil([&](const ItemMap& m) { return everyRowShows(m, look, {look.second}); },
                           QStringLiteral("every row with only the second tag"));
            shot(j, look, QStringLiteral("04-swapped"));
        });
        j.step("the snack's Undo: every row shows the first tag again", [&] {
            // The page's snack stays a few seconds; its action is taken while it shows.
            const Item undo = app->waitFor(QStringLiteral("snackAction"), [&](const Item& i) { return i.text == look.undoAction; });
            const qint64 mark = app->passingMark();
            app->click(undo);
            waitForSnackSince(*app, look.reverted, mark);
            app->waitUntil([&](const ItemMap& m) { return everyRowShows(m, look, {look.first}); },
                           QStringLiteral("every row with the first tag again"));
            shot(j, look, QStringLiteral("05-undone"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the vault read with jq: each note holds the first tag in its index and its document", [&] {
            QTemporaryDir scratch;
            const QString file = QDir(scratch.path()).filePath(QStringLiteral("vault.json"));
            QFile out(file);
            check(out.open(QIODevice::WriteOnly) && out.write(json::dump(readVault(folder, kPassword).json)) > 0,
                  QStringLiteral("the vault dump written"));
            out.close();
            const QString tagged = jqCompact(
                file, QStringLiteral("[.notes[] | select(.trashed | not) | select(.tags | length > 0) | "
                                     "{tags, doc: [.documentTags.assignments[]?.tag_id], ids: .documentTags.tag_ids}] | unique"));
            const QString one = QStringLiteral("\"") + look.first + QStringLiteral("\"");
            EXPECT_EQ(tagged, QStringLiteral("[{\"tags\":[%1],\"doc\":[%1],\"ids\":[%1]}]").arg(one));
            EXPECT_EQ(jqCompact(file, QStringLiteral("[.notes[] | select(.tags | index(\"%1\"))] | length").arg(look.first)),
                      QStringLiteral("3"));
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, BatchTagsJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::batch_tags
