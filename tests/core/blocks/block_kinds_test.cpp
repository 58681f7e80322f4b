// How paragraphs are recognised as the app's block kinds, and the small texts
// their frames show: rule lines, colour names, sizes, file icons, formulas.
#include "core/blocks/block_kinds.h"
#include "support/missing_package.h"
#include "core/blocks/text_style_palettes.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <gtest/gtest.h>

namespace block_kinds_test {

using namespace blocks;

namespace {

std::shared_ptr<docedit::ParagraphNode> para(const QString& text, docedit::Metadata meta = {}) {
    return std::make_shared<docedit::ParagraphNode>(QStringLiteral("p"), docedit::AttributedText(text), meta);
}

// Lines whose blanks differ between regular-expression dialects.
const QStringList& ruleCases() {
    static const QStringList cases{
        QStringLiteral("---"),          QStringLiteral("  ***  "),       QStringLiteral("_____"),
        QStringLiteral("--"),           QStringLiteral("-*-"),           QStringLiteral("- - -"),
        QStringLiteral("\u3000---\u3000"), QStringLiteral("\u00A0***"),    QStringLiteral("\uFEFF___\uFEFF"),
        QStringLiteral("---x"),         QStringLiteral("\t---\n"),       QStringLiteral("\u2003---"),
        QStringLiteral(""),             QStringLiteral("\u200B"),        QStringLiteral("----------"),
    };
    return cases;
}

}  // namespace

TEST(BlockKinds, RuleLines) {
    const std::pair<const char*, bool> cases[] = {
        {"---", true},  {"  ***  ", true}, {"_____", true}, {"--", false}, {"-*-", false},
        {"- - -", false}, {"---x", false}, {"", false},     {"\u200B", false},
    };
    for (const auto& [text, rule] : cases) EXPECT_EQ(isRuleLine(QString::fromUtf8(text)), rule) << text;
    EXPECT_TRUE(isRuleLine(QStringLiteral("\u3000---\u3000")));
    EXPECT_TRUE(isRuleLine(QStringLiteral("\u00A0***")));
    EXPECT_TRUE(isRuleLine(QStringLiteral("\uFEFF___\uFEFF")));
}

// The pattern is the web platform's; node answers for it on the same lines.
TEST(BlockKinds, RuleLinesMatchTheWebPlatformsPattern) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) GTEST_SKIP() << missingPackage("nodejs", QStringLiteral("node is not installed"));
    QString script = QStringLiteral(
        "const lines = JSON.parse(require('fs').readFileSync(0, 'utf8'));"
        "const re = /^\\s*(?:-{3,}|\\*{3,}|_{3,})\\s*$/;"
        "process.stdout.write(lines.map(s => re.test((s === '\\u200B' ? '' : s).trim()) ? '1' : '0').join(''));");
    QProcess p;
    p.start(node, {QStringLiteral("-e"), script});
    QString input = QStringLiteral("[");
    for (int i = 0; i < ruleCases().size(); ++i) {
        if (i) input += u',';
        input += u'"';
        for (const QChar c : ruleCases()[i]) input += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        input += u'"';
    }
    input += u']';
    p.write(input.toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString answers = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_EQ(answers.size(), ruleCases().size()) << p.readAllStandardError().toStdString();
    for (int i = 0; i < ruleCases().size(); ++i) {
        EXPECT_EQ(isRuleLine(ruleCases()[i]), answers.at(i) == u'1') << "case " << i;
    }
}

TEST(BlockKinds, RuleParagraphsByMetadataAttributionOrText) {
    EXPECT_TRUE(isRuleParagraph(*para(QStringLiteral("\u200B"), {{QStringLiteral("qvBlockType"), QStringLiteral("hr")}})));
    EXPECT_FALSE(isRuleParagraph(*para(QStringLiteral("\u200B")))) << "a lone zero-width space is a rule only by metadata";
    docedit::AttributedText marked(QStringLiteral("x"));
    marked.addAttribution(docedit::named(QStringLiteral("hr_line")), 0, 0);
    EXPECT_TRUE(isRuleParagraph(docedit::ParagraphNode(QStringLiteral("p"), marked)));
    EXPECT_TRUE(isRuleParagraph(*para(QStringLiteral("***"))));
    EXPECT_FALSE(isRuleParagraph(docedit::ListItemNode(QStringLiteral("l"), docedit::ListItemType::Unordered,
                                                       docedit::AttributedText(QStringLiteral("---")))));
}

TEST(BlockKinds, CodeLanguage) {
    const std::pair<QVariant, std::optional<QString>> cases[] = {
        {QVariant(), std::nullopt},
        {QVariant(42), std::nullopt},
        {QVariant(QString()), std::nullopt},
        {QVariant(QStringLiteral("   ")), std::nullopt},
        {QVariant(QStringLiteral(" python ")), QStringLiteral("python")},
    };
    for (const auto& [value, language] : cases) {
        docedit::Metadata meta;
        if (value.isValid()) meta.insert(QStringLiteral("language"), value);
        EXPECT_EQ(codeBlockLanguageOf(*para(QStringLiteral("x"), meta)), language) << value.toString().toStdString();
    }
}

TEST(BlockKinds, ColourNamesAndParsing) {
    EXPECT_EQ(getTextColorName(QStringLiteral("#f44336")), QStringLiteral("red"));
    EXPECT_EQ(getHighlightColorName(QStringLiteral("#F44336")), std::nullopt);
    EXPECT_EQ(getTextColorName(QStringLiteral("F44336")), std::nullopt);
    EXPECT_EQ(getHighlightColorName(QStringLiteral("#ffeb3b")), QStringLiteral("yellow"));
    EXPECT_EQ(textColorPalette().size(), 16);
    EXPECT_EQ(highlightColorPalette().size(), 16);
    EXPECT_EQ(parseColorHex(QStringLiteral("#F44336")), QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(parseColorHex(QStringLiteral("F44336")), QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(parseColorHex(QStringLiteral("80F44336"))->alpha(), 0x80);
    for (const char* bad : {"", "#12345", "GGGGGG", "##F44336", "F443361"}) {
        EXPECT_EQ(parseColorHex(QString::fromLatin1(bad)), std::nullopt) << bad;
    }
}

TEST(BlockKinds, SizesAndSizeMetadata) {
    const std::pair<std::optional<qint64>, std::optional<QString>> sizes[] = {
        {512, QStringLiteral("512 B")},          {1536, QStringLiteral("1.5 KB")},
        {1 << 20, QStringLiteral("1.00 MB")},    {qint64(5) << 30, QStringLiteral("5.00 GB")},
        {1023, QStringLiteral("1023 B")},        {-1, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatBytes(bytes), text);
    EXPECT_EQ(assetSizeOf({{QStringLiteral("size_bytes"), 12.7}}), 12);
    EXPECT_EQ(assetSizeOf({{QStringLiteral("size"), 2048}}), 2048);
    EXPECT_EQ(assetSizeOf({{QStringLiteral("size_bytes"), 10}, {QStringLiteral("size"), 2048}}), 10);
    EXPECT_EQ(assetSizeOf({{QStringLiteral("size_bytes"), -5}}), std::nullopt);
    EXPECT_EQ(assetSizeOf({{QStringLiteral("size_bytes"), QStringLiteral("12")}}), std::nullopt);
}

TEST(BlockKinds, FileIconsByEnding) {
    const std::pair<const char*, AssetIcon> cases[] = {
        {"Report.PDF", AssetIcon::pdf},  {"a.zip", AssetIcon::archive}, {"b.7z", AssetIcon::archive},
        {"c.rar", AssetIcon::archive},   {"d.mp3", AssetIcon::audio},   {"e.M4A", AssetIcon::audio},
        {"f.mov", AssetIcon::movie},     {"g.mkv", AssetIcon::movie},   {"h.tar.gz", AssetIcon::attachment},
        {"pdf", AssetIcon::attachment},
    };
    for (const auto& [name, icon] : cases) EXPECT_EQ(assetIconFor(QString::fromLatin1(name)), icon) << name;
}

TEST(BlockKinds, InlineFormulaDelimiters) {
    const std::pair<const char*, const char*> cases[] = {
        {"$$x^2$$", "x^2"}, {"$x^2$", "x^2"}, {"$$", ""}, {" ", ""}, {"$$$", "$"}, {"$", "$"}, {"  x  ", "x"},
    };
    for (const auto& [latex, shown] : cases) EXPECT_EQ(inlineMathSource(QString::fromLatin1(latex)), QString::fromLatin1(shown)) << latex;
}

}  // namespace block_kinds_test
