#include "export/models/export_document.h"

#include "support/json_text.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace export_document_test {

ExportBlock blockWith(std::string_view attrs) {
    ExportBlock b;
    b.attrs = parseJson(attrs);
    return b;
}

TEST(ExportBlock, TypedGettersReadAttributesWithTheirDefaults) {
    EXPECT_EQ(blockWith("{}").headingLevel(), 1);
    EXPECT_EQ(blockWith("{}").tableColCount(), 0);
    EXPECT_EQ(blockWith(R"({"width": 300.9})").imageWidth(), 300);
    EXPECT_EQ(blockWith(R"({"width": -2.7})").imageWidth(), -2);
    EXPECT_EQ(blockWith(R"({"width": "250"})").imageWidth(), 250);
    EXPECT_EQ(blockWith(R"({"width": "wide"})").imageWidth(), std::nullopt);
    EXPECT_EQ(blockWith(R"({"width": true})").imageWidth(), std::nullopt);
    EXPECT_TRUE(blockWith(R"({"listType": "ordered"})").isOrderedList());
    EXPECT_FALSE(blockWith(R"({"checked": "true"})").isChecked());
    EXPECT_TRUE(blockWith(R"({"expanded": true})").isExpanded());
    EXPECT_EQ(blockWith(R"({"columnWidths": [1, 2.5]})").columnWidths(), (QList<double>{1, 2.5}));
    EXPECT_EQ(blockWith(R"({"columnWidths": "1"})").columnWidths(), std::nullopt);
    // Values of the wrong kind fail the note, never read as something else.
    EXPECT_THROW(blockWith(R"({"level": "2"})").headingLevel(), TypeError);
    EXPECT_THROW(blockWith(R"({"language": 5})").codeLanguage(), TypeError);
    EXPECT_THROW(blockWith(R"({"columnWidths": [1, "2"]})").columnWidths(), TypeError);
}

TEST(ExportBlock, ReadsTableCellsAndTitlesAsStored) {
    const auto rows = blockWith(R"({"cells": [
        [{"text": "a", "spans": [{"type": "italic", "start": 0, "end": 0}, {"type": "glow"}], "align": "right", "resource_id": "r"}, 5],
        "row as text",
        []
    ]})").tableCells();
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 3);
    ASSERT_EQ(rows->at(0).size(), 2);
    const ExportTableCell& a = rows->at(0).at(0);
    EXPECT_EQ(a.run.text, QStringLiteral("a"));
    ASSERT_EQ(a.run.spans.size(), 2);
    EXPECT_EQ(a.run.spans[0].type, ExportSpanType::italic);
    EXPECT_EQ(a.run.spans[1].type, ExportSpanType::bold);  // an unknown name reads as bold
    EXPECT_EQ(a.align, QStringLiteral("right"));
    EXPECT_EQ(a.resourceId, QStringLiteral("r"));
    EXPECT_EQ(rows->at(0).at(1), ExportTableCell());
    EXPECT_TRUE(rows->at(1).isEmpty());
    EXPECT_FALSE(blockWith(R"({"cells": {}})").tableCells().has_value());

    const auto title = blockWith(R"({"title": {"spans": [{"type": "code", "start": 0, "end": 0}]}})").collapsibleTitle();
    ASSERT_TRUE(title.has_value());
    EXPECT_TRUE(title->isEmpty());
    EXPECT_EQ(title->spans.size(), 1);
    EXPECT_FALSE(blockWith(R"({"title": "x"})").collapsibleTitle().has_value());
}

TEST(ExportSpan, NormalisesColoursAndPrintsForLogs) {
    EXPECT_EQ(ExportSpan::normalizeHex(QStringLiteral("#abc")), QStringLiteral("#abc"));
    EXPECT_EQ(ExportSpan::normalizeHex(QStringLiteral("FFEB3B")), QStringLiteral("#FFEB3B"));
    EXPECT_EQ(ExportSpan::normalizeHex(QStringLiteral("red")), QStringLiteral("#red"));
    EXPECT_EQ(ExportSpan::normalizeHex(QString()), std::nullopt);
    ExportSpan s;
    s.type = ExportSpanType::highlight;
    s.start = 2;
    s.end = 4;
    s.data = parseJson(R"({"color": "00FF00"})");
    EXPECT_EQ(s.highlightColor(), QStringLiteral("#00FF00"));
    EXPECT_EQ(s.url(), std::nullopt);
    EXPECT_EQ(s.toString(), QStringLiteral("ExportSpan(ExportSpanType.highlight, 2-4)"));
    ExportBlock b;
    b.id = QStringLiteral("b1");
    b.type = ExportBlockType::heading;
    b.level = 2;
    EXPECT_EQ(b.toString(), QStringLiteral("ExportBlock(ExportBlockType.heading, id=b1, level=2)"));
    ExportTextRun run{QStringLiteral("hi"), {s}};
    EXPECT_EQ(run.toString(), QStringLiteral("ExportTextRun(\"hi\", 1 spans)"));
    ExportTextRun onlySpans{QString(), {s}};
    EXPECT_TRUE(onlySpans.isEmpty());
}

ExportMetadata hostileMetadata() {
    ExportMetadata m;
    m.title = QStringLiteral("[Draft] plan: \"Q3\" # 1");
    m.tags = {QStringLiteral("#work"), QStringLiteral("yes"), QStringLiteral("@home"), QStringLiteral("line\nbreak"),
              QStringLiteral("中文 标签"), QStringLiteral("123"), QStringLiteral("back\\slash"), QStringLiteral(" padded "),
              QStringLiteral("- dash"), QStringLiteral("~"), QStringLiteral("plain tag"), QStringLiteral("😀"),
              QStringLiteral("2024-01-01"), QStringLiteral("a: b"), QStringLiteral("Null"), QStringLiteral("tab\there")};
    m.aliases = {QStringLiteral("*star"), QStringLiteral("{flow}"), QString()};
    m.created = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
    m.updated = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999));
    m.pinned = true;
    m.kind = QStringLiteral("journal");
    m.headerPresetId = QStringLiteral("magazine");
    m.coverImageId = QStringLiteral("cover.png");
    m.subtitle = QStringLiteral("'single' quotes");
    m.authorLine = QStringLiteral("Ann % Bo");
    m.abstractText = QStringLiteral("First line\r\nsecond line\u2028third");
    m.dropCap = true;
    return m;
}

TEST(ExportMetadata, WritesFrontMatterInItsOrder) {
    ExportMetadata m;
    m.title = QStringLiteral("Plan: Q3");
    m.tags = {QStringLiteral("#work"), QStringLiteral("home")};
    m.created = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
    m.updated = QDateTime(QDate(2024, 3, 6), QTime(8, 0, 0, 0));
    m.headerPresetId = QStringLiteral("defaultStyle");
    m.coverImageId = QString();
    m.kind = QString();
    EXPECT_EQ(m.toFrontmatter(), QStringLiteral("---\n"
                                                "title: \"Plan: Q3\"\n"
                                                "tags:\n"
                                                "  - \"#work\"\n"
                                                "  - home\n"
                                                "created: 2024-03-05T14:07:09.042\n"
                                                "updated: 2024-03-06T08:00:00.000\n"
                                                "kind: \n"
                                                "---\n"));
}

// The front matter read back by a YAML reader (python3-yaml): every value
// comes back as the text it was, with "[Draft]", "@", "yes", line breaks
// and the rest quoted where a plain value would read as something else.
TEST(ExportMetadata, FrontMatterReadsBackUnchangedInAYamlReader) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    const ExportMetadata m = hostileMetadata();
    QProcess p;
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, json, yaml\n"
                                    "text = sys.stdin.buffer.read().decode('utf-8')\n"
                                    "body = text.split('---\\n')[1]\n"
                                    "print(json.dumps(yaml.load(body, Loader=yaml.BaseLoader)))\n")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(m.toFrontmatter().toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20'000));
    const QByteArray err = p.readAllStandardError();
    if (err.contains("No module named 'yaml'")) GTEST_SKIP() << "python3-yaml is not installed";
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    const QByteArray out = p.readAllStandardOutput();
    const Json read = parseJson(std::string_view(out.constData(), size_t(out.size())));

    EXPECT_EQ(json::toQ(read["title"].get<std::string>()), m.title);
    ASSERT_EQ(read["tags"].size(), size_t(m.tags.size()));
    for (qsizetype i = 0; i < m.tags.size(); ++i) EXPECT_EQ(json::toQ(read["tags"][size_t(i)].get<std::string>()), m.tags[i]) << i;
    ASSERT_EQ(read["aliases"].size(), size_t(m.aliases.size()));
    for (qsizetype i = 0; i < m.aliases.size(); ++i) EXPECT_EQ(json::toQ(read["aliases"][size_t(i)].get<std::string>()), m.aliases[i]);
    EXPECT_EQ(read["created"], "2024-03-05T14:07:09.042");
    EXPECT_EQ(read["updated"], "2024-12-31T23:59:59.999");
    EXPECT_EQ(read["pinned"], "true");
    EXPECT_EQ(read["kind"], "journal");
    EXPECT_EQ(read["header_preset"], "magazine");
    EXPECT_EQ(read["cover_image"], "cover.png");
    EXPECT_EQ(json::toQ(read["subtitle"].get<std::string>()), *m.subtitle);
    EXPECT_EQ(json::toQ(read["author"].get<std::string>()), *m.authorLine);
    EXPECT_EQ(json::toQ(read["abstract"].get<std::string>()), *m.abstractText);
    EXPECT_EQ(read["drop_cap"], "true");

    // And read with the reader's usual types, the values stay texts.
    QProcess typed;
    typed.start(python, {QStringLiteral("-c"),
                         QStringLiteral("import sys, yaml\n"
                                        "d = yaml.safe_load(sys.stdin.buffer.read().decode('utf-8').split('---\\n')[1])\n"
                                        "bad = [t for t in d['tags'] + d['aliases'] + [d['title']] if not isinstance(t, str)]\n"
                                        "print(repr(bad))\n")});
    ASSERT_TRUE(typed.waitForStarted());
    typed.write(m.toFrontmatter().toUtf8());
    typed.closeWriteChannel();
    ASSERT_TRUE(typed.waitForFinished(20'000));
    EXPECT_EQ(typed.readAllStandardOutput().trimmed(), QByteArray("[]")) << typed.readAllStandardError().toStdString();
}

TEST(ExportMetadata, QuotesOnlyWhatAPlainValueWouldNotCarry) {
    struct Case {
        QString in;
        QString out;
    };
    const QList<Case> cases = {
        {QStringLiteral("plain words"), QStringLiteral("plain words")},
        {QStringLiteral("中文 😀"), QStringLiteral("中文 😀")},
        {QStringLiteral("say \"hi\": now"), QStringLiteral("\"say \\\"hi\\\": now\"")},
        {QStringLiteral("[Draft] plan"), QStringLiteral("\"[Draft] plan\"")},
        {QStringLiteral("@home"), QStringLiteral("\"@home\"")},
        {QStringLiteral("yes"), QStringLiteral("\"yes\"")},
        {QStringLiteral("a\nb"), QStringLiteral("\"a\\nb\"")},
        {QStringLiteral("a\\b"), QStringLiteral("\"a\\\\b\"")},
        {QStringLiteral("3.14"), QStringLiteral("\"3.14\"")},
        {QString(), QStringLiteral("\"\"")},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportMetadata::escapeFrontmatter(c.in), c.out) << c.in.toStdString();
}

}  // namespace export_document_test
