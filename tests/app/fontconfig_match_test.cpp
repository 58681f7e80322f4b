#include <gtest/gtest.h>

#include "app/fontconfig_match.h"
#include "support/missing_package.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

std::string fileOf(FcPattern* face) {
    FcChar8* file = nullptr;
    return FcPatternGetString(face, FC_FILE, 0, &file) == FcResultMatch ? reinterpret_cast<const char*>(file) : "";
}

// The pattern Qt's font engine asks with: the face's family, file and index,
// a size, then the configuration's substitutions.
Pattern enginePattern(FcConfig* config, FcPattern* face, double pixelSize) {
    Pattern p(FcPatternCreate());
    FcChar8* family = nullptr;
    if (FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch) FcPatternAddString(p.get(), FC_FAMILY, family);
    FcPatternAddString(p.get(), FC_FILE, reinterpret_cast<const FcChar8*>(fileOf(face).c_str()));
    int index = 0;
    FcPatternGetInteger(face, FC_INDEX, 0, &index);
    FcPatternAddInteger(p.get(), FC_INDEX, index);
    int weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(face, FC_WEIGHT, 0, &weight) == FcResultMatch) FcPatternAddInteger(p.get(), FC_WEIGHT, weight);
    FcPatternAddDouble(p.get(), FC_PIXEL_SIZE, pixelSize);
    FcConfigSubstitute(config, p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    return p;
}

// Both matches of `pattern` give the same face with the same settings.
void expectSameMatch(FcConfig* config, FcPattern* pattern) {
    FcResult ownResult = FcResultNoMatch;
    FcResult wholeResult = FcResultNoMatch;
    Pattern own(fontconfig_match::matchWithinFile(config, pattern, &ownResult));
    Pattern whole(FcFontMatch(config, pattern, &wholeResult));
    ASSERT_TRUE(own) << fileOf(pattern);
    ASSERT_TRUE(whole);
    EXPECT_EQ(ownResult, wholeResult);
    EXPECT_TRUE(FcPatternEqual(own.get(), whole.get())) << fileOf(pattern);
}

}  // namespace

// Every installed face, the collections' faces after the first among them
// (each CJK file holds several), at a few sizes.
TEST(FontconfigMatch, GivesTheWholeMatchForEveryInstalledFace) {
    Config config(FcInitLoadConfigAndFonts());
    ASSERT_TRUE(config);
    FcFontSet* faces = FcConfigGetFonts(config.get(), FcSetSystem);
    if (!faces || faces->nfont == 0) GTEST_SKIP() << missingPackage("fonts-dejavu-core", QStringLiteral("no fonts installed"));
    const double sizes[] = {9, 14, 24, 48};
    for (int i = 0; i < faces->nfont; ++i) {
        const Pattern pattern = enginePattern(config.get(), faces->fonts[i], sizes[i % 4]);
        expectSameMatch(config.get(), pattern.get());
    }
}

// A face the application added from a file of its own lies in the other set.
TEST(FontconfigMatch, GivesTheWholeMatchForAnApplicationFace) {
    Config config(FcInitLoadConfigAndFonts());
    FcFontSet* faces = FcConfigGetFonts(config.get(), FcSetSystem);
    if (!faces || faces->nfont == 0) GTEST_SKIP() << missingPackage("fonts-dejavu-core", QStringLiteral("no fonts installed"));
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.ttf"));
    // Copied: a file the system set holds as well would be found there first.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fileOf(faces->fonts[0])), copy));
    ASSERT_TRUE(FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(QFile::encodeName(copy).constData())));
    FcFontSet* added = FcConfigGetFonts(config.get(), FcSetApplication);
    ASSERT_TRUE(added && added->nfont > 0);
    const Pattern pattern = enginePattern(config.get(), added->fonts[0], 14);
    expectSameMatch(config.get(), pattern.get());
}

// What the file alone cannot answer is left to the whole match.
TEST(FontconfigMatch, AnswersNothingWithoutOneInstalledFile) {
    Config config(FcInitLoadConfigAndFonts());
    FcFontSet* faces = FcConfigGetFonts(config.get(), FcSetSystem);
    if (!faces || faces->nfont < 2) GTEST_SKIP() << missingPackage("fonts-dejavu-core", QStringLiteral("too few fonts installed"));
    const std::string first = fileOf(faces->fonts[0]);
    std::string other;
    for (int i = 1; i < faces->nfont && other.empty(); ++i) {
        if (fileOf(faces->fonts[i]) != first) other = fileOf(faces->fonts[i]);
    }
    ASSERT_FALSE(other.empty());
    struct Case {
        const char* what;
        std::vector<std::string> files;
    } cases[] = {
        {"no file", {}},
        {"a file no face comes from", {"/nonexistent/face.ttf"}},
        {"two files", {first, other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pattern p(FcPatternCreate());
        FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("Sans"));
        for (const std::string& f : c.files) FcPatternAddString(p.get(), FC_FILE, reinterpret_cast<const FcChar8*>(f.c_str()));
        FcConfigSubstitute(config.get(), p.get(), FcMatchPattern);
        FcDefaultSubstitute(p.get());
        FcResult result = FcResultNoMatch;
        EXPECT_EQ(fontconfig_match::matchWithinFile(config.get(), p.get(), &result), nullptr);
    }
}
