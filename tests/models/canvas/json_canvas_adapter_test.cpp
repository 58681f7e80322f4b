#include "models/canvas/json_canvas_adapter.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace json_canvas_adapter_test {

Json fixture(const char* name) {
    QFile f(testSourcePath(QStringLiteral("models/canvas/fixtures/") + QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no fixture");
    return json::parse(f.readAll()).value();
}

QStringList keysOf(const Json& object) {
    QStringList out;
    for (auto it = object.begin(); it != object.end(); ++it) out << QString::fromStdString(it.key());
    return out;
}

CanvasNode node(const char* id, const char* type, double x, double y, double w, double h) {
    CanvasNode n;
    n.id = QLatin1String(id);
    n.type = QLatin1String(type);
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    return n;
}

CanvasEdge edge(const char* id, const char* from, const char* to) {
    CanvasEdge e;
    e.id = QLatin1String(id);
    e.fromNode = QLatin1String(from);
    e.toNode = QLatin1String(to);
    return e;
}

// A board with every kind of node the converter maps, and the values the
// format cannot hold as such.
CanvasData everyKind() {
    CanvasData d;
    CanvasNode text = node("t", "text", 10.5, -10.5, 99.5, 40.49);
    text.text = QStringLiteral("Hello");
    text.color = QStringLiteral("#80FF0000");
    text.zIndex = 2;
    CanvasNode empty = node("empty", "text", 0, 100, 140, 44);
    CanvasNode ref = node("ref", "note_ref", 200, 0, 220, 140);
    ref.targetNoteId = QStringLiteral("note-1");
    CanvasNode pic = node("pic", "image", 200, 200, 240, 180);
    pic.resourceId = QStringLiteral("photo.PNG");
    pic.mime = QStringLiteral("image/png");
    CanvasNode blob = node("blob", "image", 500, 200, 240, 180);
    blob.resourceId = QStringLiteral("archive.bin");
    CanvasNode web = node("web", "web_embed", 0, 400, 300, 180);
    web.url = QStringLiteral("https://example.com/a");
    CanvasNode webless = node("webless", "web_embed", 400, 400, 300, 180);
    CanvasNode odd = node("odd", "sticker_board", 800, 0, 100, 100);
    odd.shape = QStringLiteral("diamond");
    odd.borderStyle = QStringLiteral("dashed");
    odd.emojiBadge = QStringLiteral("🔥");
    odd.pinned = true;
    CanvasNode group = node("g", "group", 190, -10, 100, 100);
    group.label = QStringLiteral("Box");
    group.children = QStringList{QStringLiteral("ref"), QStringLiteral("pic")};
    d.nodes = {text, empty, ref, pic, blob, web, webless, odd, group};
    const char* modes[] = {"forward", "backward", "both", "none"};
    for (int i = 0; i < 4; ++i) {
        CanvasEdge e = edge(modes[i], "t", "ref");
        e.arrowMode = QLatin1String(modes[i]);
        d.edges << e;
    }
    CanvasEdge styled = edge("styled", "pic", "web");
    styled.fromSide = QStringLiteral("middle");
    styled.toSide = QStringLiteral("top");
    styled.color = QStringLiteral("#401E88E5");
    styled.label = QStringLiteral("see");
    d.edges << styled;
    return d;
}

TEST(JsonCanvasAdapter, ExportWritesTheFormatsKeysInOrder) {
    const Json out = JsonCanvasAdapter::toJsonCanvas(everyKind());
    EXPECT_EQ(keysOf(out), (QStringList{"nodes", "edges"}));
    const Json& nodes = out["nodes"];
    // Bottom to top: the node with z-index 2 is written last.
    ASSERT_EQ(nodes.size(), 9u);
    EXPECT_EQ(nodes[8]["id"], "t");
    const Json& t = nodes[8];
    EXPECT_EQ(keysOf(t), (QStringList{"id", "x", "y", "width", "height", "type", "text", "color", "tessik:color"}));
    EXPECT_EQ(jsonText(t), R"({"id":"t","x":11,"y":-11,"width":100,"height":40,"type":"text","text":"Hello","color":"#FF0000","tessik:color":"#80FF0000"})");
    EXPECT_EQ(jsonText(nodes[0]), R"({"id":"empty","x":0,"y":100,"width":140,"height":44,"type":"text","text":""})");
    EXPECT_EQ(jsonText(nodes[1]), R"({"id":"ref","x":200,"y":0,"width":220,"height":140,"type":"file","file":"note-1"})");
    EXPECT_EQ(nodes[2]["file"], "att://photo.PNG");
    EXPECT_EQ(jsonText(nodes[4]), R"({"id":"web","x":0,"y":400,"width":300,"height":180,"type":"link","url":"https://example.com/a"})");
    EXPECT_EQ(nodes[5]["type"], "text");
    EXPECT_EQ(nodes[5]["text"], "");
    EXPECT_EQ(jsonText(nodes[6]), R"({"id":"odd","x":800,"y":0,"width":100,"height":100,"type":"text","text":"",)"
                                  R"("tessik:shape":"diamond","tessik:borderStyle":"dashed","tessik:emojiBadge":"🔥","tessik:pinned":true})");
    // The group is written around its members, which lie partly outside it.
    EXPECT_EQ(jsonText(nodes[7]), R"({"id":"g","x":190,"y":-10,"width":250,"height":390,"type":"group","label":"Box"})");

    const Json& edges = out["edges"];
    EXPECT_EQ(jsonText(edges[0]), R"({"id":"forward","fromNode":"t","toNode":"ref"})");
    EXPECT_EQ(jsonText(edges[1]), R"({"id":"backward","fromNode":"t","toNode":"ref","fromEnd":"arrow","toEnd":"none"})");
    EXPECT_EQ(jsonText(edges[2]), R"({"id":"both","fromNode":"t","toNode":"ref","fromEnd":"arrow"})");
    EXPECT_EQ(jsonText(edges[3]), R"({"id":"none","fromNode":"t","toNode":"ref","toEnd":"none"})");
    EXPECT_EQ(jsonText(edges[4]),
              R"({"id":"styled","fromNode":"pic","toNode":"web","toSide":"top","label":"see","color":"#1E88E5","tessik:color":"#401E88E5"})");
    EXPECT_EQ(jsonText(JsonCanvasAdapter::toJsonCanvas(CanvasData())), R"({"nodes":[],"edges":[]})");
}

// What the format can hold comes back from a round trip.
TEST(JsonCanvasAdapter, ARoundTripKeepsWhatTheFormatCanHold) {
    const CanvasData before = everyKind();
    const CanvasData back = JsonCanvasAdapter::fromJsonCanvas(JsonCanvasAdapter::toJsonCanvas(before), 1);
    EXPECT_EQ(back.version, 2);
    QStringList order;
    for (const CanvasNode& n : back.nodes) order << n.id;
    EXPECT_EQ(order, (QStringList{"empty", "ref", "pic", "blob", "web", "webless", "odd", "g", "t"})) << "stacking order";
    const CanvasNode& t = *back.nodeById(QStringLiteral("t"));
    EXPECT_EQ(t.color, QStringLiteral("#80FF0000"));
    EXPECT_EQ(t.bounds(), QRectF(11, -11, 100, 40));
    EXPECT_EQ(back.nodeById(QStringLiteral("empty"))->text, QString());
    EXPECT_EQ(back.nodeById(QStringLiteral("ref"))->text, QStringLiteral("note-1")) << "a reference without title reads as its id";
    const CanvasNode& pic = *back.nodeById(QStringLiteral("pic"));
    EXPECT_EQ(pic.type, QStringLiteral("image"));
    EXPECT_EQ(pic.resourceId, QStringLiteral("photo.PNG"));
    EXPECT_EQ(pic.mime, QStringLiteral("image/png"));
    EXPECT_FALSE(back.nodeById(QStringLiteral("blob"))->mime);
    EXPECT_EQ(back.nodeById(QStringLiteral("web"))->text, QStringLiteral("https://example.com/a"));
    const CanvasNode& odd = *back.nodeById(QStringLiteral("odd"));
    EXPECT_EQ(odd.text, QString());
    EXPECT_EQ(odd.shape, QStringLiteral("diamond"));
    EXPECT_EQ(odd.borderStyle, QStringLiteral("dashed"));
    EXPECT_EQ(odd.emojiBadge, QStringLiteral("🔥"));
    EXPECT_TRUE(odd.pinned);
    EXPECT_EQ(back.nodeById(QStringLiteral("g"))->children, (QStringList{"ref", "pic"})) << "members by where they lie";
    for (const char* mode : {"backward", "both", "none"}) EXPECT_EQ(back.edgeById(QLatin1String(mode))->arrowMode, QLatin1String(mode));
    EXPECT_FALSE(back.edgeById(QStringLiteral("forward"))->arrowMode) << "forward is the default";
    const CanvasEdge& styled = *back.edgeById(QStringLiteral("styled"));
    EXPECT_FALSE(styled.fromSide) << "a side the format lacks is left to be chosen";
    EXPECT_EQ(styled.toSide, QStringLiteral("top"));
    EXPECT_EQ(styled.color, QStringLiteral("#401E88E5"));
    // Once read, a board writes the same file however often it goes round.
    const Json once = JsonCanvasAdapter::toJsonCanvas(back);
    EXPECT_EQ(jsonText(JsonCanvasAdapter::toJsonCanvas(JsonCanvasAdapter::fromJsonCanvas(once, 1))), jsonText(once));

    // A colour another tool changed is taken as it now is.
    Json changed = JsonCanvasAdapter::toJsonCanvas(before);
    changed["nodes"][8]["color"] = "#00FF00";
    EXPECT_EQ(JsonCanvasAdapter::fromJsonCanvas(changed, 1).nodeById(QStringLiteral("t"))->color, QStringLiteral("#00FF00"));
}

TEST(JsonCanvasAdapter, ImportsFilesOfOtherTools) {
    const CanvasData colours = JsonCanvasAdapter::fromJsonCanvas(fixture("text_and_colours.canvas"), 1);
    ASSERT_EQ(colours.nodes.size(), 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(colours.nodes[i].type, QStringLiteral("text"));
        EXPECT_EQ(colours.nodes[i].color, QString::number(i + 1)) << "a preset colour is read as the text it is";
    }
    EXPECT_EQ(colours.nodes[6].text, QStringLiteral("# Heading\n\nSome **markdown**."));
    EXPECT_EQ(colours.nodes[6].bounds(), QRectF(0, 200, 400, 80));
    EXPECT_FALSE(colours.edgeById(QStringLiteral("plain"))->arrowMode);
    EXPECT_EQ(colours.edgeById(QStringLiteral("sided"))->fromSide, QStringLiteral("bottom"));
    EXPECT_EQ(colours.edgeById(QStringLiteral("sided"))->label, QStringLiteral("down"));
    EXPECT_EQ(colours.edgeById(QStringLiteral("back"))->arrowMode, QStringLiteral("backward"));
    EXPECT_EQ(colours.edgeById(QStringLiteral("back"))->color, QStringLiteral("4"));
    EXPECT_EQ(colours.edgeById(QStringLiteral("both"))->arrowMode, QStringLiteral("both"));
    EXPECT_EQ(colours.edgeById(QStringLiteral("bare"))->arrowMode, QStringLiteral("none"));

    const CanvasData mixed = JsonCanvasAdapter::fromJsonCanvas(fixture("file_link_group.canvas"), 5000);
    const CanvasNode& photo = *mixed.nodeById(QStringLiteral("photo"));
    EXPECT_EQ(photo.type, QStringLiteral("image"));
    EXPECT_EQ(photo.resourceId, QStringLiteral("photo.PNG"));
    EXPECT_EQ(photo.mime, QStringLiteral("image/png"));
    EXPECT_EQ(mixed.nodeById(QStringLiteral("doc"))->text, QStringLiteral("Projects/plan.md"));
    EXPECT_EQ(mixed.nodeById(QStringLiteral("labelled"))->text, QStringLiteral("The paper"));
    EXPECT_EQ(mixed.nodeById(QStringLiteral("site"))->text, QStringLiteral("https://example.org/atlas"));
    EXPECT_EQ(mixed.nodeById(QStringLiteral("frame"))->label, QStringLiteral("Research"));
    EXPECT_EQ(mixed.nodeById(QStringLiteral("frame"))->children, (QStringList{"inner", "site"}));
    EXPECT_EQ(mixed.nodeById(QStringLiteral("inner"))->children, (QStringList{"photo", "doc", "labelled"}));
    EXPECT_FALSE(mixed.nodeById(QStringLiteral("outside"))->children);
    // Nodes and edges without an id get distinct ones from the time.
    EXPECT_EQ(mixed.nodes[7].id, QStringLiteral("n_5000"));
    EXPECT_EQ(mixed.nodes[8].id, QStringLiteral("n_5001"));
    EXPECT_EQ(mixed.edges[1].id, QStringLiteral("e_5000"));
    EXPECT_EQ(mixed.edges[2].id, QStringLiteral("e_5001"));
    EXPECT_EQ(mixed.edges[1].fromNode, QStringLiteral("photo"));
}

TEST(JsonCanvasAdapter, ReadsWhatTheFormatLeavesOpen) {
    const CanvasData d = JsonCanvasAdapter::fromJsonCanvas(parseJson(R"({"nodes":[
        {"id":"n_7"},{"x":1},{"id":"w","type":"widget"},{"id":"w2","type":"widget","text":"kept"},
        {"id":"l","type":"link","label":"only a label"},{"id":"f","type":"file"},
        {"id":"b","type":"group","tessik:emojiBadge":"📌"}, 3, null],
        "edges":[{"from":"a","to":"b","from_side":"left","to_side":"right"},{"id":"e_7","fromNode":"x","toNode":"y"},"e"]})"),
                                                        7);
    ASSERT_EQ(d.nodes.size(), 7);
    EXPECT_EQ(d.nodes[0].bounds(), QRectF(0, 0, 200, 120));
    EXPECT_EQ(d.nodes[0].type, QStringLiteral("text"));
    EXPECT_FALSE(d.nodes[0].text);
    EXPECT_EQ(d.nodes[1].id, QStringLiteral("n_8")) << "past the id the file already uses";
    EXPECT_EQ(d.nodes[2].text, QStringLiteral("[widget]"));
    EXPECT_EQ(d.nodes[3].text, QStringLiteral("kept"));
    EXPECT_EQ(d.nodes[4].text, QStringLiteral("only a label"));
    EXPECT_EQ(d.nodes[5].text, QString());
    EXPECT_EQ(d.nodes[6].emojiBadge, QStringLiteral("📌"));
    ASSERT_EQ(d.edges.size(), 2);
    EXPECT_EQ(d.edges[0].id, QStringLiteral("e_8"));
    EXPECT_EQ(d.edges[0].fromNode, QStringLiteral("a"));
    EXPECT_EQ(d.edges[0].toSide, QStringLiteral("right"));
    EXPECT_EQ(JsonCanvasAdapter::fromJsonCanvas(Json::object(), 1), CanvasData());

    for (const char* bad : {R"({"nodes":5})", R"({"edges":{}})", R"({"nodes":[{"x":"1"}]})", R"({"nodes":[{"type":"text","text":5}]})",
                            R"({"nodes":[{"id":"a","tessik:pinned":"yes"}]})", R"({"edges":[{"fromNode":1}]})", R"({"edges":[{"toEnd":true}]})",
                            R"([])"}) {
        EXPECT_THROW(JsonCanvasAdapter::fromJsonCanvas(parseJson(bad), 1), TypeError) << bad;
    }
}

// A file that repeats ids: the importer keeps them unique, so a group's
// members found by where they lie are the nodes there, and the board writes
// the same file however often it goes round (found by the fuzzer: the second
// group took in the first one's member of the same id and grew).
TEST(JsonCanvasAdapter, RepeatedIdsInAFileAreMadeUnique) {
    const Json file = parseJson(R"({"nodes":[
        {"id":"g","type":"group","x":0,"y":0,"width":100,"height":100},
        {"id":"a","type":"text","text":"","x":10,"y":10,"width":10,"height":10},
        {"id":"g","type":"group","x":500,"y":0,"width":100,"height":100},
        {"id":"a","type":"text","text":"","x":510,"y":10,"width":10,"height":10}],
        "edges":[{"id":"e","fromNode":"a","toNode":"g"},{"id":"e","fromNode":"g","toNode":"a"}]})");
    const CanvasData d = JsonCanvasAdapter::fromJsonCanvas(file, 40);
    QStringList ids;
    for (const CanvasNode& n : d.nodes) ids << n.id;
    EXPECT_EQ(ids, (QStringList{"g", "a", "n_40", "n_41"}));
    EXPECT_EQ(d.nodes[2].children, QStringList{QStringLiteral("n_41")});
    EXPECT_EQ(d.edges[1].id, QStringLiteral("e_40"));
    const Json once = JsonCanvasAdapter::toJsonCanvas(d);
    EXPECT_EQ(jsonText(once["nodes"][2]), R"({"id":"n_40","x":500,"y":0,"width":100,"height":100,"type":"group"})");
    EXPECT_EQ(jsonText(JsonCanvasAdapter::toJsonCanvas(JsonCanvasAdapter::fromJsonCanvas(once, 40))), jsonText(once));
}

// An attachment named by a file from elsewhere must stay one plain name.
TEST(JsonCanvasAdapter, OnlyAPlainAttachmentNameBecomesAResource) {
    const struct {
        const char* file;
        bool resource;
    } cases[] = {{"att://map.png", true},     {"att://map..png", false}, {"att://../vault/mk.json", false},
                 {"att://a/b.png", false},    {"att://a\\b.png", false}, {"att://", false},
                 {"att://..", false},         {"/etc/passwd", false},    {"att://plan v2.PDF", true}};
    for (const auto& c : cases) {
        Json doc = parseJson(R"({"nodes":[{"id":"f","type":"file"}]})");
        doc["nodes"][0]["file"] = c.file;
        const CanvasNode n = JsonCanvasAdapter::fromJsonCanvas(doc, 1).nodes.first();
        EXPECT_EQ(n.resourceId.has_value(), c.resource) << c.file;
        EXPECT_EQ(n.type, QLatin1String(c.resource ? "image" : "text")) << c.file;
        if (!c.resource) {
            EXPECT_EQ(n.text, QLatin1String(c.file)) << "shown as the path it names";
        }
    }
    EXPECT_EQ(JsonCanvasAdapter::guessMimeFromName(QStringLiteral("plan v2.PDF")), QStringLiteral("application/pdf"));
    for (const char* name : {"a.JPG", "a.jpeg"}) EXPECT_EQ(JsonCanvasAdapter::guessMimeFromName(QLatin1String(name)), QStringLiteral("image/jpeg"));
    EXPECT_EQ(JsonCanvasAdapter::guessMimeFromName(QStringLiteral("x.gif")), QStringLiteral("image/gif"));
    EXPECT_EQ(JsonCanvasAdapter::guessMimeFromName(QStringLiteral("x.webp")), QStringLiteral("image/webp"));
    EXPECT_FALSE(JsonCanvasAdapter::guessMimeFromName(QStringLiteral("png")));
}

TEST(JsonCanvasAdapter, AFailedFileImportSaysWhatFailedInBothLanguages) {
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QLatin1String(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    };
    const struct {
        QString path;
        const char* en;
        const char* zh;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.canvas")), "it could not be read", "文件无法读取"},
        {write("broken.canvas", "{\"nodes\": ["), "it is not valid JSON.", "它不是有效的 JSON。"},
        {write("list.canvas", "[]"), "it holds no JSON object.", "其中没有 JSON 对象。"},
        {write("typed.canvas", R"({"nodes":[{"id":"a","x":"1"}]})"), "\"x\" is not a number.", "“x”不是数字。"},
    };
    for (const auto& c : cases) {
        try {
            (void)JsonCanvasAdapter::readFile(c.path, 1);
            ADD_FAILURE() << c.en;
        } catch (const AppError& e) {
            EXPECT_TRUE(e.en().startsWith(QStringLiteral("The JSON Canvas file could not be imported: "))) << e.en().toStdString();
            EXPECT_TRUE(e.en().contains(QLatin1String(c.en))) << e.en().toStdString();
            EXPECT_TRUE(e.zh().startsWith(QStringLiteral("无法导入 JSON Canvas 文件："))) << e.zh().toStdString();
            EXPECT_TRUE(e.zh().contains(QString::fromUtf8(c.zh))) << e.zh().toStdString();
        }
    }
    EXPECT_EQ(JsonCanvasAdapter::readFile(write("good.canvas", R"({"nodes":[{"id":"a","type":"text","text":"hi"}]})"), 1).nodes.size(), 1);
}

Json runChecker(const Json& documents) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("documents.json"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(json::dump(documents));
    f.close();
    QProcess node;
    node.start(QStringLiteral("node"), {testSourcePath(QStringLiteral("models/canvas/json_canvas_check.mjs")), file});
    node.waitForFinished(60'000);
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    return json::parse(node.readAllStandardOutput()).value_or(Json::object());
}

// The files written are checked by an outside reader against the format's
// published 1.0 text; the same reader refuses files that break it, so
// its silence means something.
TEST(JsonCanvasAdapter, WrittenFilesPassTheFormatsSchema) {
    ASSERT_TRUE(QFileInfo::exists(testSourcePath(QStringLiteral("../node_modules/ajv/package.json")))) << "npm packages missing";
    Json documents = Json::object();
    documents["every key"] = JsonCanvasAdapter::toJsonCanvas(CanvasData::fromJson(fixture("every_key.json")));
    documents["every kind"] = JsonCanvasAdapter::toJsonCanvas(everyKind());
    documents["empty"] = JsonCanvasAdapter::toJsonCanvas(CanvasData());
    for (const char* name : {"text_and_colours.canvas", "file_link_group.canvas"}) {
        documents[name] = JsonCanvasAdapter::toJsonCanvas(JsonCanvasAdapter::fromJsonCanvas(fixture(name), 1));
    }
    // Edges must join nodes of the file: everyKind's do.
    const Json mustFail = parseJson(R"({
        "fractional": {"nodes":[{"id":"a","type":"text","text":"","x":0.5,"y":0,"width":1,"height":1}]},
        "no text": {"nodes":[{"id":"a","type":"text","x":0,"y":0,"width":1,"height":1}]},
        "colour": {"nodes":[{"id":"a","type":"group","x":0,"y":0,"width":1,"height":1,"color":"#80FF0000"}]},
        "side": {"nodes":[{"id":"a","type":"group","x":0,"y":0,"width":1,"height":1}],"edges":[{"id":"e","fromNode":"a","toNode":"a","fromSide":"middle"}]},
        "end": {"nodes":[{"id":"a","type":"group","x":0,"y":0,"width":1,"height":1}],"edges":[{"id":"e","fromNode":"a","toNode":"a","toEnd":"both"}]},
        "web": {"nodes":[{"id":"a","type":"web_embed","x":0,"y":0,"width":1,"height":1}]},
        "twice": {"nodes":[{"id":"a","type":"group","x":0,"y":0,"width":1,"height":1},{"id":"a","type":"group","x":0,"y":0,"width":1,"height":1}]}
    })");
    for (auto it = mustFail.begin(); it != mustFail.end(); ++it) documents["bad: " + it.key()] = it.value();
    const Json out = runChecker(documents);
    ASSERT_TRUE(out.value("compiled", false)) << jsonText(out);
    for (auto it = out["errors"].begin(); it != out["errors"].end(); ++it) {
        const bool bad = it.key().rfind("bad: ", 0) == 0;
        EXPECT_EQ(it.value().empty(), !bad) << it.key() << ": " << jsonText(it.value());
    }
    EXPECT_EQ(out["errors"].size(), documents.size());
}

}  // namespace json_canvas_adapter_test
