#include "markdown_fixtures.h"

#include "core/doc_codec/markdown_writer.h"

#include <QtCore/QDateTime>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>
#include <gtest/gtest.h>

namespace markdown_writer_test {

using namespace markdown_fixtures;

QVariant meta(const QString& id) { return attrVar(id); }

NodePtr codeBlock(const QString& id, const QString& text, const QString& language = {}) {
    Metadata m{{QStringLiteral("blockType"), meta(QStringLiteral("code_block"))},
               {QStringLiteral("qvBlockType"), QStringLiteral("code_block")}};
    if (!language.isEmpty()) m.insert(QStringLiteral("language"), language);
    return para(id, doc_codec::buildCodeBlockText(text), m);
}

TEST(MarkdownWriter, EveryFormAsWritten) {
    blocks::qvClearAllTaskReminders();
    const qint64 due = QDateTime(QDate(2024, 5, 1), QTime(9, 30)).toMSecsSinceEpoch();
    blocks::qvSetTaskReminder(QStringLiteral("t2"), blocks::TaskReminderData{due, 15});
    blocks::qvSetTaskReminder(QStringLiteral("t3"), blocks::TaskReminderData{due, std::nullopt});
    const QString zw = QStringLiteral("\u200B");
    struct Case {
        const char* name;
        QList<NodePtr> nodes;
        QString expected;
    };
    const QList<Case> cases = {
        {"an empty paragraph", {para(QStringLiteral("p"), QString())}, zw + u'\n'},
        {"header and footer write empty lines",
         {std::make_shared<blocks::NoteHeaderNode>(), para(QStringLiteral("p"), QString()), std::make_shared<blocks::NoteFooterNode>()},
         u'\n' + zw + QStringLiteral("\n\n")},
        {"ordered items are all 1.",
         {std::make_shared<ListItemNode>(QStringLiteral("a"), ListItemType::Ordered, AttributedText(QStringLiteral("a"))),
          std::make_shared<ListItemNode>(QStringLiteral("b"), ListItemType::Ordered, AttributedText(QStringLiteral("b")), 1),
          std::make_shared<ListItemNode>(QStringLiteral("c"), ListItemType::Unordered, AttributedText(QStringLiteral("c")))},
         QStringLiteral("1. a\n  1. b\n- c\n")},
        {"a one-row table, bars escaped once",
         {std::make_shared<table::QVTableNode>(
             QList<table::CellRow>{{AttributedText(QStringLiteral("b|c")), AttributedText(QStringLiteral("x\\|y"))}},
             QStringLiteral("t"))},
         QStringLiteral("| b\\|c | x\\|y |\n| --- | --- |\n\n")},
        {"a code block of one zero-width space", {codeBlock(QStringLiteral("c"), zw)}, zw + u'\n'},
        {"a math block of one zero-width space",
         {para(QStringLiteral("m"), zw, {{QStringLiteral("qvBlockType"), QStringLiteral("math_block")}})},
         QStringLiteral("\n$$\n\n$$\n\n")},
        {"a diagram defaults to mermaid",
         {para(QStringLiteral("d"), QStringLiteral("graph TD"), {{QStringLiteral("qvBlockType"), QStringLiteral("diagram")}})},
         QStringLiteral("\n```mermaid\ngraph TD\n```\n\n")},
        {"a heading from its level", {para(QStringLiteral("h"), QStringLiteral("Title"), {{QStringLiteral("qvHeadingLevel"), 2.7}})},
         QStringLiteral("## Title\n")},
        {"tasks with due dates",
         {std::make_shared<TaskNode>(QStringLiteral("t2"), AttributedText(QStringLiteral("t"))),
          std::make_shared<TaskNode>(QStringLiteral("t3"), AttributedText(QStringLiteral("u")), true, 1)},
         QStringLiteral("- [ ] t <!-- due:2024-05-01T09:30:00.000 remind:15 -->\n  - [x] u <!-- due:2024-05-01T09:30:00.000 -->\n")},
        {"a stored image with width and alignment",
         {std::make_shared<ImageNode>(QStringLiteral("i"), QStringLiteral("att://p%20q.png"), QString(),
                                      Metadata{{QStringLiteral("width"), 319.6}, {QStringLiteral("align"), QStringLiteral("center")}})},
         QStringLiteral("![;320;align=center](qv://asset/p%20q.png)\n")},
        {"a fence longer than the backticks inside", {codeBlock(QStringLiteral("c"), QStringLiteral("a\n```\nb"), QStringLiteral("md"))},
         QStringLiteral("````md\na\n```\nb\n````\n\n")},
        {"a quote of two lines, a caption with a star",
         {para(QStringLiteral("q"), QStringLiteral("a\nb"), {{QStringLiteral("blockType"), meta(QStringLiteral("blockquote"))}}),
          para(QStringLiteral("k"), QStringLiteral(" 2*3 "), {{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")}})},
         QStringLiteral("> a\n> b\n*2\\*3*\n")},
        {"collapsible, embed, asset, reference and rule",
         {std::make_shared<blocks::QVCollapsibleBlockNode>(AttributedText(QStringLiteral("body")), QStringLiteral("c"), true,
                                                           AttributedText(QStringLiteral("T"))),
          para(QStringLiteral("e"), QStringLiteral("![[N]]"), {{QStringLiteral("embedTarget"), QStringLiteral("N")}}),
          para(QStringLiteral("a"), QStringLiteral("f.pdf"),
               {{QStringLiteral("qvBlockType"), QStringLiteral("asset")}, {QStringLiteral("resource_id"), QStringLiteral("r1")}}),
          para(QStringLiteral("r"), QStringLiteral("N"),
               {{QStringLiteral("qvBlockType"), QStringLiteral("ref_block")},
                {QStringLiteral("target_title"), QStringLiteral("N")},
                {QStringLiteral("target_block_id"), QStringLiteral("b1")},
                {QStringLiteral("ref_preview"), QStringLiteral("full")}}),
          para(QStringLiteral("hr"), QStringLiteral("x"), {{QStringLiteral("qvBlockType"), QStringLiteral("hr")}})},
         QStringLiteral("<details open>\n<summary>T</summary>\n\nbody\n\n</details>\n![[N]]\n\n[f.pdf](qv://asset/r1)\n\n"
                        "[[N#^b1?preview=full]]\n\n***\n\n")},
        {"a whiteboard with its counts",
         {para(QStringLiteral("w"), zw,
               {{QStringLiteral("qvBlockType"), QStringLiteral("canvas")},
                {QStringLiteral("canvasData"), doc_codec::jsonVariant(parseJson(R"({"nodes":[{"id":"a"}],"edges":[]})"))}})},
         QStringLiteral("\n<!-- Canvas: 1 nodes, 0 edges -->\n```canvas\n{\"nodes\":[{\"id\":\"a\"}],\"edges\":[]}\n```\n\n")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc_codec::exportMarkdown(c.nodes).toStdString(), c.expected.toStdString()) << c.name;
    }
}

TEST(MarkdownWriter, InlineStylesAndListMarks) {
    AttributedText t(QStringLiteral("bold and [[Plan|the plan]]"));
    t.addAttribution(named(attr::kBold), 0, 3);
    links::applyWikiLinkSyntax(t);
    EXPECT_EQ(doc_codec::exportMarkdown({para(QStringLiteral("p"), t)}), QStringLiteral("**bold** and [[Plan|the plan]]\n"));
    const QList<NodePtr> legacy = {para(QStringLiteral("a"), at(QStringLiteral("x"), {{nm(QStringLiteral("list_ul")), 0, 0}})),
                                   para(QStringLiteral("b"), at(QStringLiteral("y"), {{nm(QStringLiteral("todo_checked")), 0, 0}}))};
    EXPECT_EQ(doc_codec::exportMarkdown(legacy), QStringLiteral("\u2022 x\n\u2611 y\n"));
}

// ---- Debian's cmark-gfm reads what we write --------------------------------

// The document tree of cmark-gfm's XML output on one line per block.
QStringList cmarkOutline(const QString& markdown) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("cmark-gfm"));
    if (exe.isEmpty()) {
        ADD_FAILURE() << "cmark-gfm is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    QProcess p;
    p.start(exe, {QStringLiteral("-e"), QStringLiteral("table"), QStringLiteral("-e"), QStringLiteral("tasklist"),
                  QStringLiteral("-t"), QStringLiteral("xml")});
    p.write(markdown.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    QXmlStreamReader xml(p.readAllStandardOutput());
    QStringList out;
    QString line;
    int depth = 0;
    auto flush = [&] {
        if (!line.isEmpty()) out << line;
        line.clear();
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            const auto attrs = xml.attributes();
            if (name == u"heading") {
                flush();
                line = QStringLiteral("heading%1:").arg(attrs.value(QStringLiteral("level")));
            } else if (name == u"list") {
                flush();
                out << QStringLiteral("list(%1)").arg(attrs.value(QStringLiteral("type")));
            } else if (name == u"tasklist") {
                flush();
                line = QStringLiteral("task(%1):").arg(attrs.value(QStringLiteral("completed")));
            } else if (name == u"item") {
                flush();
                line = QStringLiteral("item:");
            } else if (name == u"table") {
                flush();
                out << QStringLiteral("table");
            } else if (name == u"table_header" || name == u"table_row") {
                flush();
                line = QStringLiteral("row:");
                depth = 0;
            } else if (name == u"table_cell") {
                if (depth++ > 0) line += u'|';
            } else if (name == u"code_block") {
                flush();
                out << QStringLiteral("code(%1):").arg(attrs.value(QStringLiteral("info"))) + xml.readElementText().replace(u'\n', QStringLiteral("\\n"));
            } else if (name == u"paragraph" && line.isEmpty()) {
                line = QStringLiteral("para:");
            } else if (name == u"block_quote" || name == u"thematic_break") {
                flush();
                out << name;
            } else if (name == u"strong") {
                line += QStringLiteral("<b>");
            } else if (name == u"emph") {
                line += QStringLiteral("<i>");
            } else if (name == u"code") {
                line += u'`' + xml.readElementText() + u'`';
            } else if (name == u"link") {
                line += u'[' + attrs.value(QStringLiteral("destination")).toString() + u']';
            }
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            line += xml.text().toString();
        } else if (xml.isEndElement() && (xml.name() == u"paragraph" || xml.name() == u"heading" ||
                                          xml.name() == u"table_header" || xml.name() == u"table_row")) {
            flush();
        }
    }
    flush();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

TEST(MarkdownWriter, CmarkGfmReadsTheExport) {
    blocks::qvClearAllTaskReminders();
    AttributedText bold(QStringLiteral("Intro with bold and code"));
    bold.addAttribution(named(attr::kBold), 11, 14);
    bold.addAttribution(named(attr::kCode), 20, 23);
    // In the order a note would have them; each block starts where
    // CommonMark lets it interrupt the one before.
    const QList<NodePtr> nodes = {
        para(QStringLiteral("h"), at(QStringLiteral("Plan"), {{nm(QStringLiteral("h1_body")), 0, 3}}), {{QStringLiteral("qvHeadingLevel"), 1}}),
        para(QStringLiteral("p"), bold),
        std::make_shared<ListItemNode>(QStringLiteral("l1"), ListItemType::Unordered, AttributedText(QStringLiteral("one"))),
        std::make_shared<ListItemNode>(QStringLiteral("l2"), ListItemType::Ordered, AttributedText(QStringLiteral("two")), 1),
        para(QStringLiteral("h2"), QStringLiteral("Tasks"), {{QStringLiteral("qvHeadingLevel"), 2}}),
        std::make_shared<TaskNode>(QStringLiteral("t1"), AttributedText(QStringLiteral("done")), true),
        std::make_shared<TaskNode>(QStringLiteral("t2"), AttributedText(QStringLiteral("open"))),
        codeBlock(QStringLiteral("c"), QStringLiteral("let fence = `\n```\ninside\n```"), QStringLiteral("js")),
        std::make_shared<table::QVTableNode>(
            QList<table::CellRow>{{AttributedText(QStringLiteral("a")), AttributedText(QStringLiteral("b|c"))},
                                  {AttributedText(QStringLiteral("1")), at(QStringLiteral("x"), {{nm(attr::kItalics), 0, 0}})}},
            QStringLiteral("tb")),
        para(QStringLiteral("q"), QStringLiteral("quoted"), {{QStringLiteral("blockType"), meta(QStringLiteral("blockquote"))}}),
        para(QStringLiteral("hr"), QStringLiteral("x"), {{QStringLiteral("qvBlockType"), QStringLiteral("hr")}}),
        para(QStringLiteral("end"), QStringLiteral("The end")),
    };
    const QString md = doc_codec::exportMarkdown(nodes);
    const QStringList expected = {
        QStringLiteral("heading1:Plan"),
        QStringLiteral("para:Intro with <b>bold and `code`"),
        QStringLiteral("list(bullet)"),
        QStringLiteral("item:one"),
        QStringLiteral("list(ordered)"),
        QStringLiteral("item:two"),
        QStringLiteral("heading2:Tasks"),
        QStringLiteral("list(bullet)"),
        QStringLiteral("task(true):done"),
        QStringLiteral("task(false):open"),
        QStringLiteral("code(js):let fence = `\\n```\\ninside\\n```\\n"),
        QStringLiteral("table"),
        QStringLiteral("row:a|b|c"),
        QStringLiteral("row:1|<i>x"),
        QStringLiteral("block_quote"),
        QStringLiteral("para:quoted"),
        QStringLiteral("thematic_break"),
        QStringLiteral("para:The end"),
    };
    EXPECT_EQ(cmarkOutline(md), expected) << md.toStdString();
}

// ---- Markdown → nodes → Markdown → nodes ------------------------------------

struct RoundTrip {
    const char* name;
    const char* markdown;
    // The export when it differs from the input, by a difference the format
    // allows (named in `name`); null when equal.
    const char* exported;
    // The nodes read back when they differ from the first read; null when equal.
    const char* reread = nullptr;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTrips, KeepTheNodesAndTheText) {
    const RoundTrip& c = GetParam();
    blocks::qvClearAllTaskReminders();
    Reader first;
    const QList<NodePtr> nodes = first.read(QString::fromUtf8(c.markdown));
    for (auto it = first.reminders.cbegin(); it != first.reminders.cend(); ++it) blocks::qvSetTaskReminder(it.key(), *it);
    const QString md = doc_codec::exportMarkdown(nodes);
    EXPECT_EQ(md.toStdString(), std::string(c.exported ? c.exported : c.markdown));
    Reader second;
    const QList<NodePtr> again = second.read(md);
    EXPECT_EQ(describeAll(again).toStdString(), c.reread ? std::string(c.reread) : describeAll(nodes).toStdString())
        << md.toStdString();
    EXPECT_EQ(second.reminders.values(), first.reminders.values());
    blocks::qvClearAllTaskReminders();
}

const RoundTrip kRoundTrips[] = {
    {"paragraphs and empty lines", "a\n\u200B\nb\n", nullptr},
    {"headings and inline styles", "# Title\n## **Bold** and *it* and `code` and ~~s~~\ntext with [[Plan|the plan]]\n", nullptr},
    {"lists and tasks", "- a\n  - b\n1. c\n- [x] d\n  - [ ] e\n", nullptr},
    {"tasks keep their due dates", "- [ ] pay <!-- due:2024-05-01T09:00:00.000 remind:30 -->\n", nullptr},
    {"blank separators are dropped", "a\n\nb\n", "a\nb\n"},
    {"ordered items are numbered 1.", "3. c\n4. d\n", "1. c\n1. d\n"},
    {"tables take the export's spacing and plain separators", "|a|b|\n|:---|---:|\n|1|x \\| y|\ntail\n",
     "| a | b |\n| --- | --- |\n| 1 | x \\| y |\n\ntail\n"},
    {"code holding a fence", "````js\n```\nx\n```\n````\ntail\n", "````js\n```\nx\n```\n````\n\ntail\n"},
    {"a math block after code gains an empty line", "```py\nprint(1)\n```\n\n$$\nx^2\n$$\n\ntail\n",
     "```py\nprint(1)\n```\n\n\n$$\nx^2\n$$\n\ntail\n", "code(py):print(1) | p:<zwsp> | math:x^2 | p:tail"},
    {"a diagram", "```mermaid\ngraph TD\n```\ntail\n", "\n```mermaid\ngraph TD\n```\n\ntail\n"},
    {"a block at the very end gains a trailing empty line", "```\nx\n```\n", "```\nx\n```\n\n", "code():x | p:<zwsp>"},
    {"stored images with their caption", "![;320;align=right](qv://asset/a.png)\n*A cat*\n", nullptr},
    {"attachments", "[report.pdf](att://r/report.pdf)\ntail\n", "[report.pdf](att://r/report.pdf)\n\ntail\n"},
    {"references and embeds", "![[Note#^b1]]\n[[Note#^b1?preview=full]]\n![[Other]]\ntail\n",
     "![[Note#^b1]]\n\n[[Note#^b1?preview=full]]\n\n![[Other]]\n\ntail\n"},
    {"rules are written as stars", "---\ntail\n", "***\n\ntail\n"},
    {"quotes", "> one\n> two\n", nullptr},
    {"collapsible blocks", "<details open>\n<summary>More</summary>\n\nbody\n\n</details>\n", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, RoundTrips, ::testing::ValuesIn(kRoundTrips));

}  // namespace markdown_writer_test
