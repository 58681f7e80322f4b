// The text work of applying a template: the front matter a note never gets,
// the header keys, the tag merge, and the filters and previews of the lists.
#include "core/templates/template_text.h"

#include <gtest/gtest.h>

namespace template_text_test {

TemplateItem item(const QString& name, QStringList tags = {}, QStringList keywords = {},
                  std::optional<QString> subtitle = std::nullopt, std::optional<QString> category = std::nullopt) {
    TemplateItem t;
    t.name = name;
    t.tags = std::move(tags);
    t.keywords = std::move(keywords);
    t.subtitle = std::move(subtitle);
    t.category = std::move(category);
    return t;
}

QStringList names(const QList<TemplateItem>& items) {
    QStringList out;
    for (const TemplateItem& t : items) out << t.name;
    return out;
}

TEST(TemplateText, TheFrontMatterGoesOnlyWhenBothFencesStandAlone) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("---\ntitle: A\n---\n# Body\n"), QStringLiteral("# Body\n")},
        {QStringLiteral("---\r\ntitle: A\r\n---\r\nBody"), QStringLiteral("Body")},
        {QStringLiteral("---\na\n---\nx\n---\ny"), QStringLiteral("x\n---\ny")},
        // A byte order mark, a space after the dashes, or a fence line with
        // more on it keep the block in the text.
        {QStringLiteral("\uFEFF---\ntitle: A\n---\nBody"), QStringLiteral("\uFEFF---\ntitle: A\n---\nBody")},
        {QStringLiteral("--- \ntitle: A\n---\nBody"), QStringLiteral("--- \ntitle: A\n---\nBody")},
        {QStringLiteral("---\ntitle: A\n--- x\nBody"), QStringLiteral("---\ntitle: A\n--- x\nBody")},
        {QStringLiteral("No front matter"), QStringLiteral("No front matter")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(template_text::stripFrontMatter(c.in), c.out);
    }
    EXPECT_EQ(template_text::stripFrontMatterForPreview(QStringLiteral("---\r\na: b\r\n---\r\n\r\n# T\r\n")), QStringLiteral("# T"));
    EXPECT_EQ(template_text::previewContent(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n")), QStringLiteral("1\n2\n3\n4\n5\n6"));
}

TEST(TemplateText, HeaderKeysRunToTheirFirstQuoteOnTheirOwnLine) {
    const auto fields = [](const QString& block) { return template_text::extractHeaderStyle(block); };
    const QHash<QString, QString> academic =
        fields(QStringLiteral("---\nheader_style: academic\nsubtitle: Anna's notes\nauthor_line: \"Ann Lee\"\n---\nbody"));
    EXPECT_EQ(academic.value(QStringLiteral("header_style")), QStringLiteral("academic"));
    EXPECT_EQ(academic.value(QStringLiteral("subtitle")), QStringLiteral("Anna"));
    EXPECT_EQ(academic.value(QStringLiteral("author_line")), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(academic.contains(QStringLiteral("abstract_text")));
    // A key with nothing after its colon has no value, whatever the next line holds.
    EXPECT_FALSE(fields(QStringLiteral("---\nsubtitle:\nNext line\n---\n")).contains(QStringLiteral("subtitle")));
    EXPECT_FALSE(fields(QStringLiteral("---\n  subtitle: indented\n---\n")).contains(QStringLiteral("subtitle")));
    EXPECT_EQ(fields(QStringLiteral("---\nsubtitle:\nsubtitle: second\n---\n")).value(QStringLiteral("subtitle")), QStringLiteral("second"));
    EXPECT_TRUE(fields(QStringLiteral("title: no block\nsubtitle: x")).isEmpty());
    EXPECT_TRUE(fields(QStringLiteral("---\nsubtitle: never closed\n")).isEmpty());
}

TEST(TemplateText, MergedTagsKeepTheNotesFirstAndEachNameOnce) {
    EXPECT_EQ(template_text::mergeTags({QStringLiteral("Work"), QStringLiteral("ideas")},
                                       {QStringLiteral("work"), QStringLiteral(" Plans "), QString()}),
              (QStringList{"Work", "ideas", "Plans"}));
    EXPECT_EQ(template_text::mergeTags({QStringLiteral("Work")}, {QStringLiteral("work"), QStringLiteral("Ideas")}),
              (QStringList{"Work", "Ideas"}));
}

TEST(TemplateText, TheSearchLooksAtNamesTagsKeywordsAndSubtitlesOnly) {
    TemplateItem bySummary = item(QStringLiteral("Plain"));
    bySummary.summary = QStringLiteral("for a meeting");
    const QList<TemplateItem> all{item(QStringLiteral("Weekly meeting")), item(QStringLiteral("Tagged"), {QStringLiteral("Meetings")}),
                                  item(QStringLiteral("Keyed"), {}, {QStringLiteral("meetup")}),
                                  item(QStringLiteral("Subtitled"), {}, {}, QStringLiteral("Team MEETING")), bySummary};
    EXPECT_EQ(names(template_text::applyFilter(all, QStringLiteral("  Meet "))),
              (QStringList{"Weekly meeting", "Tagged", "Keyed", "Subtitled"}));
    EXPECT_EQ(template_text::applyFilter(all, QStringLiteral("   ")).size(), all.size());
    EXPECT_TRUE(template_text::applyFilter(all, QStringLiteral("nothing like it")).isEmpty());

    const QList<TemplateItem> categorised{item(QStringLiteral("w"), {}, {}, std::nullopt, QStringLiteral("work")),
                                          item(QStringLiteral("W"), {}, {}, std::nullopt, QStringLiteral("Work")),
                                          item(QStringLiteral("none"))};
    EXPECT_EQ(names(template_text::applyCategory(categorised, QStringLiteral("work"))), QStringList{"w"}) << "case matters";
    EXPECT_EQ(template_text::applyCategory(categorised, QStringLiteral("all")).size(), 3);
    EXPECT_EQ(template_text::applyCategory(categorised, QString()).size(), 3);
}

TEST(TemplateText, TheFirstParagraphLosesItsHeadingMarks) {
    EXPECT_EQ(template_text::firstParagraph(QStringLiteral("## Goals\r\n\r\nMore text")), QStringLiteral("Goals"));
    EXPECT_EQ(template_text::firstParagraph(QStringLiteral("---\ntitle: T\n---\n\n# Heading\nline two\n\nrest")),
              QStringLiteral("Heading\nline two"));
    EXPECT_EQ(template_text::firstParagraph(QString()), QString());
}

}  // namespace template_text_test
