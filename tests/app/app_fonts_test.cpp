#include <gtest/gtest.h>

#include "app/app_fonts.h"

#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QRawFont>

#include <iterator>

// The packages scripts/install-deps.sh installs give every face the app
// loads at start; a missing one was only a line in the start-up log.
TEST(AppFonts, EveryWarmedFontIsInstalledWithItsGlyphs) {
    struct Probe {
        const char* family;
        char32_t sample;
    } probes[] = {{"Noto Sans", U'g'}, {"Noto Sans SC", U'字'}, {"Noto Emoji", U'\U0001F600'}};
    const QList<app_fonts::FontAsset>& fonts = app_fonts::warmedFonts();
    ASSERT_EQ(fonts.size(), int(std::size(probes)));
    const QStringList installed = QFontDatabase::families();
    for (int i = 0; i < fonts.size(); ++i) {
        const app_fonts::FontAsset& font = fonts[i];
        SCOPED_TRACE(font.family.toStdString());
        EXPECT_EQ(font.family, QString::fromLatin1(probes[i].family));
        EXPECT_TRUE(app_fonts::warmFont(font)) << "no package gives this face";
        QString usable;
        for (const QString& family : font.systemFamilies) {
            if (installed.contains(family)) {
                usable = family;
                break;
            }
        }
        ASSERT_FALSE(usable.isEmpty());
        EXPECT_TRUE(QRawFont::fromFont(QFont(usable)).supportsCharacter(probes[i].sample)) << usable.toStdString();
    }
}
