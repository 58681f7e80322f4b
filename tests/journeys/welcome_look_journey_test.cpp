// A new user's first screen in the theme and language saved before the
// start: the three pillars' titles read on their tiles, light and dark. The welcome once kept the light colours it was made with,
// so on the dark theme the titles were dark on a dark tile.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace journeys::welcome_look {

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QStringList titles;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_dark", "en", "dark", {"Simple", "Secure", "Smart"}},
        {"chinese_light", "zh", "light", {QStringLiteral("简单"), QStringLiteral("安心"), QStringLiteral("灵犀")}},
        {"chinese_dark", "zh", "dark", {QStringLiteral("简单"), QStringLiteral("安心"), QStringLiteral("灵犀")}},
    };
    return all;
}

void PrintTo(const Look& look, std::ostream* os) { *os << look.name; }

class WelcomeLookJourney : public testing::TestWithParam<Look> {};

TEST_P(WelcomeLookJourney, ThePillarTitlesReadOnTheirTilesInTheSavedTheme) {
    const Look& look = GetParam();
    Journey j;
    j.run([&] {
        writeAppSettings(j.folders(), Json{{"themeMode", look.theme}, {"locale", look.locale}});
        AppRun* app = &j.start();
        j.step("the welcome of a first start", [&] {
            for (int i = 0; i < 3; ++i) {
                const QString title = look.titles.at(i);
                app->waitFor(QStringLiteral("pillar%1Title").arg(i + 1),
                             [&](const Item& it) { return it.visible && it.text == title; });
            }
        });
        j.step("each pillar's title stands out from its tile", [&] {
            const ItemMap m = app->map();
            const std::optional<Item> first = m.shown(QStringLiteral("pillar1Title"));
            check(first.has_value(), QStringLiteral("the first pillar's title is not shown:\n") + m.summary());
            const QImage shown = j.desktop().grabWindow(first->window);
            check(!shown.isNull(), QStringLiteral("the window could not be grabbed"));
            for (int i = 1; i <= 3; ++i) {
                const std::optional<Item> title = m.shown(QStringLiteral("pillar%1Title").arg(i));
                check(title.has_value(), QStringLiteral("pillar %1's title is not shown").arg(i));
                EXPECT_GE(textContrast(shown, title->rect), 4.5) << "pillar " << i << " on the " << look.theme << " theme";
            }
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, WelcomeLookJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::welcome_look
