#include <gtest/gtest.h>

#include "app/app_fonts.h"

#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QRawFont>

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <thread>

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

// The icon font comes as TrueType and as WOFF/WOFF2 copies of the same
// glyphs. The setup leaves out the compressed copies, so the window's first
// icons do not wait for a Brotli decode of the WOFF2 file.
TEST(AppFonts, FontconfigIsSetUpWithTheIconFontsUncompressedFileOnly) {
    // The system's own setup first: an earlier test may have left the app's.
    FcConfig* system = FcInitLoadConfigAndFonts();
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(FcConfigSetCurrent(system));
#if FC_VERSION >= 21391
    FcConfigDestroy(system);
#endif
    const QStringList before = app_fonts::iconFontFiles();
    ASSERT_FALSE(before.isEmpty()) << "the icon font package is missing";
    ASSERT_TRUE(app_fonts::setUpFontconfig());
    const QStringList after = app_fonts::iconFontFiles();
    ASSERT_FALSE(after.isEmpty());
    for (const QString& file : after) {
        EXPECT_FALSE(file.endsWith(QLatin1String(".woff")) || file.endsWith(QLatin1String(".woff2")))
            << file.toStdString();
        EXPECT_TRUE(before.contains(file)) << file.toStdString();
    }
    // The package installs the compressed copies beside the TrueType file.
    EXPECT_LT(after.size(), before.size());
    // A second setup (a sub-window process sets up the same way) changes nothing.
    ASSERT_TRUE(app_fonts::setUpFontconfig());
    EXPECT_EQ(app_fonts::iconFontFiles(), after);
    // Qt still draws the icons through the new setup.
    EXPECT_TRUE(QRawFont::fromFont(QFont(QStringLiteral("Material Icons"))).supportsCharacter(char32_t(0xE5CD)));
}

namespace {

QStringList stringsOf(FcStrList* list) {
    QStringList strings;
    while (const FcChar8* s = list ? FcStrListNext(list) : nullptr) strings << QString::fromUtf8(reinterpret_cast<const char*>(s));
    if (list) FcStrListDone(list);
    return strings;
}

// A pattern after the configuration's substitutions, and the face it matches.
std::pair<std::string, std::string> substitutedAndMatched(FcConfig* config, const char* family, double pixelSize, bool bold) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    if (bold) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcChar8* text = FcNameUnparse(pattern);
    std::pair<std::string, std::string> result{reinterpret_cast<const char*>(text), ""};
    std::free(text);
    FcResult matched = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &matched)) {
        FcChar8* file = nullptr;
        int index = -1;
        FcPatternGetString(match, FC_FILE, 0, &file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        result.second = std::string(file ? reinterpret_cast<const char*>(file) : "") + ":" + std::to_string(index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

}  // namespace

// The setup reads the system's configuration files itself: the same files,
// folders and rules as fontconfig's own loading, so every pattern is
// substituted and matched as before.
TEST(AppFonts, TheSetUpHoldsTheSystemsConfiguration) {
    // On a thread of its own: two configurations' megabytes, freed, left the
    // main thread's heap in pieces, which the start heap's test reads.
    std::thread([] {
        FcConfig* system = FcInitLoadConfigAndFonts();
        ASSERT_NE(system, nullptr);
        ASSERT_TRUE(app_fonts::setUpFontconfig());
#if FC_VERSION >= 21391
        FcConfig* ours = FcConfigReference(nullptr);
#else
        FcConfig* ours = FcConfigGetCurrent();
#endif
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(ours, system);
        EXPECT_EQ(stringsOf(FcConfigGetConfigFiles(ours)), stringsOf(FcConfigGetConfigFiles(system)));
        EXPECT_EQ(stringsOf(FcConfigGetConfigDirs(ours)), stringsOf(FcConfigGetConfigDirs(system)));
        EXPECT_EQ(stringsOf(FcConfigGetFontDirs(ours)), stringsOf(FcConfigGetFontDirs(system)));
        EXPECT_EQ(stringsOf(FcConfigGetCacheDirs(ours)), stringsOf(FcConfigGetCacheDirs(system)));
        EXPECT_FALSE(stringsOf(FcConfigGetConfigFiles(ours)).isEmpty());
        // The app's families (one not installed here), the generic ones the
        // rules alias, and installed ones, Latin and CJK.
        for (const char* family : {"Microsoft YaHei UI", "Sans Serif", "sans-serif", "serif", "monospace", "emoji",
                                    "Noto Sans", "Noto Sans CJK SC", "DejaVu Sans", "Arial", "Helvetica"}) {
            for (const double pixelSize : {6.0, 12.0, 24.0}) {
                for (const bool bold : {false, true}) {
                    SCOPED_TRACE(std::string(family) + " " + std::to_string(pixelSize) + (bold ? " bold" : ""));
                    EXPECT_EQ(substitutedAndMatched(ours, family, pixelSize, bold),
                              substitutedAndMatched(system, family, pixelSize, bold));
                }
            }
        }
#if FC_VERSION >= 21391
        FcConfigDestroy(ours);
#endif
        FcConfigDestroy(system);
    }).join();
}

// The start sets fontconfig up on a thread of its own: once finished, the
// setup is the one above, whether the thread goes on to read Qt's font list
// or ends without; finishing or ending again, or with nothing started,
// changes nothing.
TEST(AppFonts, FontconfigSetUpBesideTheStartIsInPlaceOnceFinished) {
    app_fonts::finishFontconfigSetUp();
    app_fonts::endFontconfigSetUp();
    for (const bool readList : {true, false}) {
        SCOPED_TRACE(readList ? "with the font list" : "without the font list");
        app_fonts::startFontconfigSetUp();
        // The interface family is not installed here: texts in it fall back.
        // What comes after the list runs on the set-up's thread.
        std::optional<std::thread::id> afterRanOn;
        if (readList) {
            app_fonts::readFontListBeside({QStringLiteral("Microsoft YaHei UI")},
                                          [&afterRanOn] { afterRanOn = std::this_thread::get_id(); });
        }
        app_fonts::finishFontconfigSetUp();
        const QStringList files = app_fonts::iconFontFiles();
        ASSERT_FALSE(files.isEmpty()) << "the icon font package is missing";
        for (const QString& file : files) {
            EXPECT_FALSE(file.endsWith(QLatin1String(".woff")) || file.endsWith(QLatin1String(".woff2")))
                << file.toStdString();
        }
        app_fonts::endFontconfigSetUp();
        EXPECT_EQ(afterRanOn.has_value(), readList);
        if (afterRanOn) {
            EXPECT_NE(*afterRanOn, std::this_thread::get_id());
        }
        app_fonts::finishFontconfigSetUp();
        app_fonts::endFontconfigSetUp();
        EXPECT_EQ(app_fonts::iconFontFiles(), files);
        EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
        EXPECT_TRUE(QFontDatabase::families().contains(QFontInfo(QFont(QStringLiteral("Microsoft YaHei UI"))).family()));
        EXPECT_TRUE(QRawFont::fromFont(QFont(QStringLiteral("Material Icons"))).supportsCharacter(char32_t(0xE5CD)));
    }
}
