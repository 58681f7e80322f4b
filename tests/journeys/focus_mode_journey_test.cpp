// A user writing a note turns focus mode on: the sidebar folds and the note's
// title floats over the editor; a tap on it ends focus mode and the sidebar
// comes back. In a window at its narrowest a note opened from the list folds
// the sidebar, and Ctrl+Shift+B brings it back. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "journeys/languages.h"

#include <gtest/gtest.h>

namespace journeys::focus_mode {

const QString kPassword = QStringLiteral("window-box-77");

class FocusModeJourney : public ::testing::TestWithParam<Language> {};

TEST_P(FocusModeJourney, TheSidebarFoldsForFocusModeAndForANoteOpenedInANarrowWindow) {
    const Language& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"enableMultiTab", false}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/focus_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    const auto sidebarOpen = [](const Item& i) { return i.rect.width() > 200; };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault with a note being written", [&] {
            createVault(*app, QStringLiteral("Balcony"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Tomatoes by the railing"));
            app->waitFor(QStringLiteral("tileTitle"));
            app->waitFor(QStringLiteral("sidebar"), sidebarOpen);
        });
        j.step("focus mode folds the sidebar and floats the note's title", [&] {
            app->key(QStringLiteral("F11"));
            app->waitGone(QStringLiteral("sidebar"));
            app->waitFor(QStringLiteral("floatingTitle"));
            shot("on");
        });
        j.step("a tap on the title ends focus mode and the sidebar comes back", [&] {
            app->click(QStringLiteral("floatingTitle"));
            app->waitGone(QStringLiteral("floatingTitle"));
            app->waitFor(QStringLiteral("sidebar"), sidebarOpen);
        });
        j.step("at its narrowest the window folds the sidebar for a note opened from the list", [&] {
            const Item row = app->waitFor(QStringLiteral("tileTitle"));
            const ToolResult r = j.desktop().xdo({QStringLiteral("windowsize"), QString::number(row.window),
                                                  QStringLiteral("680"), QStringLiteral("820")});
            check(r.code == 0, QStringLiteral("xdotool could not resize the window: ") + QString::fromUtf8(r.err));
            app->waitFor(QStringLiteral("mainFrame"), [](const Item& i) { return i.rect.width() == 680; });
            // Still wide enough for the sidebar: only the note's opening folds it.
            app->waitFor(QStringLiteral("sidebar"), sidebarOpen);
            app->click(QStringLiteral("tileTitle"));
            app->waitGone(QStringLiteral("sidebar"));
            shot("narrow_opened");
        });
        j.step("Ctrl+Shift+B brings the sidebar back", [&] {
            app->key(QStringLiteral("ctrl+shift+b"));
            app->waitFor(QStringLiteral("sidebar"), sidebarOpen);
            shot("narrow_sidebar");
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, FocusModeJourney, ::testing::ValuesIn(englishAndChinese()), languageName);

}  // namespace journeys::focus_mode
