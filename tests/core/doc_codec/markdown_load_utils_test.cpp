#include "codec_fixtures.h"

#include "core/doc_codec/markdown_load_utils.h"

#include <gtest/gtest.h>

namespace markdown_load_utils_test {

using namespace codec_fixtures;

TEST(MarkdownLoadUtils, LoopGuardNormalisation) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("a\r\nb\r\n\r\n"), QStringLiteral("a\nb\n")},
        {QStringLiteral("a\nb"), QStringLiteral("a\nb\n")},
        {QString(), QStringLiteral("\n")},
        {QStringLiteral("| a |  \t\n  | b | \nc  "), QStringLiteral("| a |\n  | b |\nc  \n")},
        {QStringLiteral("\u200B\n<ZWSP>\n```\n\u200B\n<ZWSP>\n| x |  \n```"),
         QStringLiteral("\n\n```\n\u200B\n<ZWSP>\n| x |  \n```\n")},
        {QStringLiteral("a\rb"), QStringLiteral("a\nb\n")},
    };
    for (const Case& c : cases) EXPECT_EQ(doc_codec::normalizeMarkdownForLoopGuard(c.in), c.out) << c.in.toStdString();
}

TEST(MarkdownLoadUtils, RulesAndCollapsiblesAfterTheFrontMatter) {
    struct Case {
        const char* markdown;
        bool rule;
        bool collapsible;
    };
    const Case cases[] = {
        {"", false, false},
        {"text\n***\n", true, false},
        {"---\ntitle: x\n---\nbody", false, false},
        {"\n\n---\ntitle: x\n---\n\u200B___\u200B", true, false},
        {"---\nnever closed\nbody", true, false},
        {"---\na: 1\n---\n   <details open>\nx\n</details>", false, true},
        {"<details>", false, true},
        {"- - -\n* * *", false, false},
    };
    for (const Case& c : cases) {
        const QString md = QString::fromUtf8(c.markdown);
        EXPECT_EQ(doc_codec::mdHasHrOutsideFrontYaml(md), c.rule) << c.markdown;
        EXPECT_EQ(doc_codec::mdHasCollapsibleOutsideFrontYaml(md), c.collapsible) << c.markdown;
    }
}

TEST(MarkdownLoadUtils, WhatADraftCarries) {
    const QString structured = QStringLiteral(
        R"({"payload_kind":"blocks_v1_sub","doc":{"root":["a","_raw_md"],"blocks":{"a":{"type":"paragraph","content":{"text":"x"}},"_raw_md":{"type":"raw","content":{"raw_kind":"markdown","raw":"# md"}}}}})");
    const QString rawOnly =
        QStringLiteral(R"({"payload_kind":"blocks_v1_sub","doc":{"root":["b0"],"blocks":{"b0":{"type":"raw","content":{"raw_kind":"markdown","raw":"m"}}}}})");
    EXPECT_TRUE(doc_codec::isBlocksV1SubDraft(structured));
    EXPECT_TRUE(doc_codec::hasStructuredBlocksInDraft(structured));
    EXPECT_TRUE(doc_codec::isBlocksV1SubDraft(rawOnly));
    EXPECT_FALSE(doc_codec::hasStructuredBlocksInDraft(rawOnly));
    for (const std::optional<QString>& bad : {std::optional<QString>(), std::optional<QString>(QString()),
                                              std::optional<QString>(QStringLiteral("{")),
                                              std::optional<QString>(QStringLiteral(R"({"payload_kind":"markdown_cache"})"))}) {
        EXPECT_FALSE(doc_codec::isBlocksV1SubDraft(bad));
        EXPECT_FALSE(doc_codec::hasStructuredBlocksInDraft(bad));
    }
    EXPECT_EQ(doc_codec::extractMarkdownFromDraftJson(structured), QStringLiteral("# md"));
    EXPECT_EQ(doc_codec::extractMarkdownFromDraftMap(parseJson(R"({"payload_kind":"markdown_cache","markdown":"cached"})")),
              QStringLiteral("cached"));
    EXPECT_FALSE(doc_codec::extractMarkdownFromDraftMap(parseJson(R"({"payload_kind":"markdown_cache","markdown":3})")));
    EXPECT_FALSE(doc_codec::extractMarkdownFromDraftJson(QStringLiteral("not json")));
    EXPECT_FALSE(doc_codec::extractMarkdownFromDraftMap(
        parseJson(R"({"payload_kind":"blocks_v1_sub","doc":{"blocks":{"r":{"type":"raw","content":{"raw_kind":"html","raw":"x"}}}}})")));
}

}  // namespace markdown_load_utils_test
