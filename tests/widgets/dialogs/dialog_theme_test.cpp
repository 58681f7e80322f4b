// A dialog made in the application's theme takes a theme switch made while it
// is open (the settings center is where the switch is made); one dressed in a
// note's paper and ink keeps its colours.
#include "widgets/dialogs/dialog_theme.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace dialog_theme_test {

TEST(DialogThemeFollowing, AppThemedDialogsTakeASwitchAndPaperOnesKeepTheirColours) {
    bool dark = false;
    DialogTheme::setAppThemeSource([&dark] { return dark ? QVTheme::getDarkTheme() : QVTheme::getLightTheme(); });
    const DialogColors light = DialogTheme::current();

    auto app = std::make_unique<DialogTheme>(DialogTheme::current());
    DialogTheme paper(DialogTheme::forPaper(QColor(0xFA, 0xF3, 0xE0), QColor(0x3E, 0x2F, 0x1C)));
    const DialogColors paperBefore = paper.colors();
    QSignalSpy appChanged(app.get(), &DialogTheme::changed);
    QSignalSpy paperChanged(&paper, &DialogTheme::changed);

    dark = true;
    DialogTheme::appThemeChanged();
    EXPECT_EQ(appChanged.count(), 1);
    EXPECT_TRUE(app->dark());
    EXPECT_EQ(app->colors(), DialogTheme::current());
    EXPECT_NE(app->surface(), light.surface);
    EXPECT_EQ(paperChanged.count(), 0);
    EXPECT_EQ(paper.colors(), paperBefore);

    // Told again with nothing changed: no signal; a closed dialog is skipped.
    DialogTheme::appThemeChanged();
    EXPECT_EQ(appChanged.count(), 1);
    app.reset();
    dark = false;
    DialogTheme::appThemeChanged();

    // One opened in the dark theme follows back to the light one.
    dark = true;
    DialogTheme later(DialogTheme::current());
    dark = false;
    DialogTheme::appThemeChanged();
    EXPECT_FALSE(later.dark());
    EXPECT_EQ(later.colors(), light);
    DialogTheme::setAppThemeSource({});
}

}  // namespace dialog_theme_test
