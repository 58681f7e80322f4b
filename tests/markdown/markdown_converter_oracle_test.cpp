// The converter against outside readers: cmark-gfm's own XML of the same
// plain GFM, and the editor's block reader and writer.
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/node_serializer.h"
#include "markdown/markdown_converter.h"

#include "support/helpers.h"
#include "support/json_text.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QXmlStreamReader>
#include <gtest/gtest.h>

namespace markdown_converter_oracle_test {

QString fixture(const char* name) {
    QFile f(testSourcePath(QStringLiteral("markdown/fixtures/") + QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// The facts both sides can state: block kind, heading level, list depth and
// task state, code language and text, table size.
using Facts = std::vector<std::string>;

Facts ourFacts(const MarkdownBlocksResult& r) {
    Facts out;
    for (const Json& id : r.root) {
        const Json& b = r.blocks.at(id.get<std::string>());
        const std::string type = b["type"].get<std::string>();
        const Json& a = b["attrs"];
        if (type == "heading") {
            out.push_back("heading " + std::to_string(a["level"].get<int>()));
        } else if (type == "list_item") {
            out.push_back("item " + a["list_type"].get<std::string>() + ' ' + std::to_string(a["indent"].get<int>()));
        } else if (type == "todo_item") {
            out.push_back(std::string("task ") + (a["checked"].get<bool>() ? "x " : "_ ") +
                          std::to_string(a["indent"].get<int>()));
        } else if (type == "code_block") {
            out.push_back("code " + a["language"].get<std::string>() + ' ' + jsonText(b["content"]["text"]));
        } else if (type == "table") {
            out.push_back("table " + std::to_string(b["content"]["rows"].get<int>()) + 'x' +
                          std::to_string(b["content"]["cols"].get<int>()));
        } else {
            out.push_back(type);
        }
    }
    return out;
}

// cmark-gfm's XML, read into the same facts.
class OracleReader {
public:
    explicit OracleReader(const QByteArray& xml) : xml_(xml) {}

    Facts read() {
        while (!xml_.atEnd())
            if (xml_.readNext() == QXmlStreamReader::StartElement && xml_.name() == QLatin1String("document")) {
                blocks(0);
                break;
            }
        return out_;
    }

private:
    void blocks(int depth) {
        while (xml_.readNextStartElement()) block(depth);
    }

    void block(int depth) {
        const QString name = xml_.name().toString();
        if (name == QLatin1String("heading")) {
            out_.push_back("heading " + xml_.attributes().value(QLatin1String("level")).toString().toStdString());
        } else if (name == QLatin1String("list")) {
            const std::string kind = xml_.attributes().value(QLatin1String("type")) == QLatin1String("ordered") ? "ordered"
                                                                                                                  : "unordered";
            while (xml_.readNextStartElement()) item(kind, depth);
            return;
        } else if (name == QLatin1String("code_block")) {
            const std::string info = xml_.attributes().value(QLatin1String("info")).toString().section(u' ', 0, 0).toStdString();
            QString text = xml_.readElementText();
            if (text.endsWith(u'\n')) text.chop(1);
            out_.push_back("code " + info + ' ' + jsonText(Json(text.toStdString())));
            return;
        } else if (name == QLatin1String("table")) {
            int rows = 0;
            int cols = 0;
            while (xml_.readNextStartElement()) {
                ++rows;
                int cells = 0;
                while (xml_.readNextStartElement()) {
                    ++cells;
                    xml_.skipCurrentElement();
                }
                cols = std::max(cols, cells);
            }
            out_.push_back("table " + std::to_string(rows) + 'x' + std::to_string(cols));
            return;
        } else if (name == QLatin1String("block_quote")) {
            out_.push_back("blockquote");
        } else if (name == QLatin1String("thematic_break")) {
            out_.push_back("hr");
        } else {
            out_.push_back("paragraph");  // paragraphs and HTML blocks
        }
        xml_.skipCurrentElement();
    }

    void item(const std::string& kind, int depth) {
        if (xml_.name() == QLatin1String("tasklist"))
            out_.push_back(std::string("task ") +
                           (xml_.attributes().value(QLatin1String("completed")) == QLatin1String("true") ? "x " : "_ ") +
                           std::to_string(depth));
        else
            out_.push_back("item " + kind + ' ' + std::to_string(depth));
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("list")) {
                block(depth + 1);
                continue;
            }
            xml_.skipCurrentElement();
        }
    }

    QXmlStreamReader xml_;
    Facts out_;
};

TEST(MarkdownConverterOracle, AgreesWithCmarkGfmOnPlainGfm) {
    const QString markdown = fixture("plain_gfm.md");
    ASSERT_FALSE(markdown.isEmpty());
    QProcess cmark;
    cmark.start(QStringLiteral("cmark-gfm"), {QStringLiteral("-t"), QStringLiteral("xml"), QStringLiteral("-e"),
                                              QStringLiteral("table"), QStringLiteral("-e"), QStringLiteral("tasklist"),
                                              QStringLiteral("-e"), QStringLiteral("strikethrough"), QStringLiteral("-e"),
                                              QStringLiteral("autolink")});
    ASSERT_TRUE(cmark.waitForStarted()) << "cmark-gfm is installed by scripts/install-deps.sh";
    cmark.write(markdown.toUtf8());
    cmark.closeWriteChannel();
    ASSERT_TRUE(cmark.waitForFinished());
    const Facts theirs = OracleReader(cmark.readAllStandardOutput()).read();
    const Facts ours = ourFacts(MarkdownConverter::convert(markdown));
    ASSERT_GT(theirs.size(), 30u);
    EXPECT_EQ(ours, theirs);
}

// Spans as a set, members in one order: the editor writes them sorted and
// with "data" where it likes.
std::set<std::string> spanSet(const Json& spans) {
    std::set<std::string> out;
    for (const Json& s : spans) {
        std::string line = s["kind"].get<std::string>() + ' ' + std::to_string(s["start"].get<int>()) + ' ' +
                           std::to_string(s["end"].get<int>());
        if (s.contains("data")) {
            std::map<std::string, std::string> data;
            for (const auto& item : s["data"].items()) data[item.key()] = jsonText(item.value());
            for (const auto& entry : data) line += ' ' + entry.first + '=' + entry.second;
        }
        out.insert(line);
    }
    return out;
}

TEST(MarkdownConverterOracle, EveryKindLoadsInTheEditorCodecWithoutLoss) {
    const MarkdownBlocksResult r = MarkdownConverter::convert(fixture("every_kind.md"));
    Json draft = Json::object();
    draft["format"] = "qvnote.draft";
    draft["schema_version"] = 1;
    draft["payload_kind"] = "blocks_v1_sub";
    draft["updated_at"] = 1;
    draft["doc"] = Json::object();
    draft["doc"]["root"] = r.root;
    draft["doc"]["blocks"] = r.blocks;
    int counter = 0;
    doc_codec::BlockReadContext context;
    context.nid = [&counter] { return QStringLiteral("n_1_%1").arg(counter++); };
    const std::optional<QList<docedit::NodePtr>> nodes =
        doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(draft, context);
    ASSERT_TRUE(nodes);

    std::set<std::string> kinds;
    std::vector<Json> back;
    for (const docedit::NodePtr& n : *nodes)
        if (std::optional<Json> b = doc_codec::serializeNodeToBlock(n)) back.push_back(*b);
    // The editor shows an image's alternative text as a caption block below it.
    std::map<std::string, std::string> captions;
    std::erase_if(back, [&captions](const Json& b) {
        if (b.value("type", std::string()) != "image_caption") return false;
        captions[b["attrs"]["for_node_id"].get<std::string>()] = b["content"]["text"].get<std::string>();
        return true;
    });
    ASSERT_EQ(back.size(), r.root.size());
    for (size_t i = 0; i < back.size(); ++i) {
        const Json& ours = r.blocks.at(r.root[i].get<std::string>());
        const std::string type = ours["type"].get<std::string>();
        kinds.insert(type);
        SCOPED_TRACE(type + " " + jsonText(ours["content"]));
        EXPECT_EQ(back[i]["type"], ours["type"]);
        if (type == "table") {
            EXPECT_EQ(back[i]["content"]["rows"], ours["content"]["rows"]);
            EXPECT_EQ(back[i]["content"]["cols"], ours["content"]["cols"]);
            for (size_t row = 0; row < ours["content"]["cells"].size(); ++row)
                for (size_t col = 0; col < ours["content"]["cells"][row].size(); ++col) {
                    EXPECT_EQ(back[i]["content"]["cells"][row][col]["text"], ours["content"]["cells"][row][col]["text"]);
                    EXPECT_EQ(spanSet(back[i]["content"]["cells"][row][col]["spans"]),
                              spanSet(ours["content"]["cells"][row][col]["spans"]));
                }
            for (const char* key : {"mergedCells", "cellColors", "cellFontColors", "cellAligns"})
                if (ours["attrs"].contains(key)) {
                    EXPECT_EQ(back[i]["attrs"][key], ours["attrs"][key]) << key;
                }
        } else if (type == "collapsible") {
            EXPECT_EQ(back[i]["content"]["title"]["text"], ours["content"]["title"]["text"]);
            EXPECT_EQ(back[i]["content"]["body"]["text"], ours["content"]["body"]["text"]);
            EXPECT_EQ(spanSet(back[i]["content"]["body"]["spans"]), spanSet(ours["content"]["body"]["spans"]));
        } else if (type == "image") {
            EXPECT_EQ(back[i]["content"]["resource_id"], ours["content"]["resource_id"]);
            EXPECT_EQ(captions[ours["id"].get<std::string>()], ours["content"]["alt"].get<std::string>());
        } else if (type == "asset") {
            EXPECT_EQ(back[i]["attrs"]["resource_id"], ours["attrs"]["resource_id"]);
        } else if (ours["content"].contains("text")) {
            EXPECT_EQ(back[i]["content"]["text"], ours["content"]["text"]);
            EXPECT_EQ(spanSet(back[i]["content"]["spans"]), spanSet(ours["content"]["spans"]));
        }
        for (const char* key : {"level", "indent", "checked", "list_type", "language"})
            if (ours["attrs"].contains(key)) {
                EXPECT_EQ(back[i]["attrs"][key], ours["attrs"][key]) << key;
            }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"heading", "paragraph", "math_block", "todo_item", "list_item", "blockquote",
                                            "collapsible", "code_block", "diagram", "hr", "table", "image", "asset"}));
}

}  // namespace markdown_converter_oracle_test
