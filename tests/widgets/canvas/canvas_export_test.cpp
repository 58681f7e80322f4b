// A whiteboard saved as pictures and as JSON Canvas, and JSON Canvas files
// added to it: the pictures decoded back, the written file checked by an
// outside reader against the format's schema, imports that fit under the
// node limit, a second import of one file binding its edges to its own
// nodes, and the block menu's entries with a scripted file dialog.
#include "models/canvas/json_canvas_adapter.h"
#include "platform/file_open_dialog.h"
#include "support/coro.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "utils/errors.h"
#include "widgets/canvas/canvas_block_controller.h"
#include "widgets/canvas/canvas_export.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace tessik::test_canvas_export {

// Three cards, two edges; "c" stands apart.
const char* kBoard = R"({"version":2,"nodes":[
    {"id":"a","type":"text","x":0,"y":0,"width":200,"height":100,"text":"Alpha"},
    {"id":"b","type":"text","x":300,"y":0,"width":200,"height":100,"text":"Beta"},
    {"id":"c","type":"text","x":0,"y":300,"width":200,"height":100,"text":"Gamma"}],
  "edges":[{"id":"ab","from":"a","to":"b"},{"id":"bc","from":"b","to":"c"}],
  "viewport":{"x":0,"y":0,"zoom":1}})";

CanvasData threeCards() { return CanvasData::fromJson(parseJson(kBoard)); }

CanvasData cards(int count, const QString& prefix) {
    CanvasData d;
    for (int i = 0; i < count; ++i) {
        CanvasNode n;
        n.id = prefix + QString::number(i);
        n.type = QStringLiteral("text");
        n.x = i * 10;
        n.width = 100;
        n.height = 50;
        n.text = n.id;
        d.nodes << n;
    }
    return d;
}

QString writeText(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Every edge joins two nodes of the board, and no id repeats.
void expectWhole(const CanvasData& d) {
    QSet<QString> ids;
    for (const CanvasNode& n : d.nodes) {
        EXPECT_FALSE(ids.contains(n.id)) << "node id repeats: " << n.id.toStdString();
        ids.insert(n.id);
    }
    QSet<QString> edges;
    for (const CanvasEdge& e : d.edges) {
        EXPECT_FALSE(edges.contains(e.id)) << "edge id repeats: " << e.id.toStdString();
        edges.insert(e.id);
        EXPECT_TRUE(ids.contains(e.fromNode) && ids.contains(e.toNode)) << e.id.toStdString();
    }
}

TEST(CanvasExport, PicturesDecodeBackAsPngWithAlphaAndJpegOverWhite) {
    // A clear paper leaves the picture transparent between the cards.
    InfiniteCanvasImageOptions look;
    look.paperColorHex = QStringLiteral("#00FFFFFF");
    CanvasData board = threeCards();
    const std::optional<QByteArray> png = canvas_export::png(board, QSizeF(600, 400), 2, look);
    ASSERT_TRUE(png);
    const QImage p = QImage::fromData(*png, "PNG");
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(p.size(), QSize(1200, 800)) << "the view's size at the ratio";
    EXPECT_TRUE(p.hasAlphaChannel());
    EXPECT_EQ(qAlpha(p.pixel(2, 2)), 0) << "clear where nothing is drawn";

    const std::optional<QByteArray> jpeg = canvas_export::jpeg(board, QSizeF(600, 400), look);
    ASSERT_TRUE(jpeg);
    const QImage j = QImage::fromData(*jpeg, "JPEG");
    ASSERT_FALSE(j.isNull());
    EXPECT_EQ(j.size(), QSize(1200, 800)) << "always at ratio 2";
    EXPECT_FALSE(j.hasAlphaChannel());
    EXPECT_GE(qGray(j.pixel(2, 2)), 250) << "white where the picture was clear";
    EXPECT_EQ(board, threeCards()) << "the board itself untouched";

    CanvasData empty;
    EXPECT_FALSE(canvas_export::png(empty, QSizeF(600, 400), 2)) << "nothing to draw";
    EXPECT_FALSE(canvas_export::jpeg(empty, QSizeF(600, 400)));
}

TEST(CanvasExport, ThePathChosenNamesTheKindOfPicture) {
    using canvas_export::PictureKind;
    const struct {
        const char* chosen;
        const char* written;
        PictureKind kind;
    } cases[] = {
        {"/t/board.JPG", "/t/board.JPG", PictureKind::jpeg},    {"/t/board.jpeg", "/t/board.jpeg", PictureKind::jpeg},
        {"/t/board.Png", "/t/board.Png", PictureKind::png},     {"/t/board", "/t/board.png", PictureKind::png},
        {"/t/board.txt", "/t/board.txt.png", PictureKind::png},
    };
    for (const auto& c : cases) {
        const auto [path, kind] = canvas_export::picturePath(QString::fromUtf8(c.chosen));
        EXPECT_EQ(path, QString::fromUtf8(c.written)) << c.chosen;
        EXPECT_EQ(kind, c.kind) << c.chosen;
    }
}

// The file written passes the format's schema (an outside reader, ajv), and
// importing it twice gives the second copy ids of its own, its edges bound
// to its own cards (they kept the file's ids and bound to the first copy).
TEST(CanvasExport, AnExportedFilePassesTheSchemaAndImportsTwiceIntoItsOwnCards) {
    ASSERT_TRUE(QFileInfo::exists(testSourcePath(QStringLiteral("../node_modules/ajv/package.json")))) << "npm packages missing";
    QTemporaryDir dir;
    const QString file = writeText(dir, QStringLiteral("board.canvas"), canvas_export::jsonCanvasText(threeCards()));
    const QString documents =
        writeText(dir, QStringLiteral("documents.json"),
                  json::dump(Json{{"exported", *json::parse(canvas_export::jsonCanvasText(threeCards()))},
                                  {"empty", *json::parse(canvas_export::jsonCanvasText(CanvasData{}))}}));
    QProcess node;
    node.start(QStringLiteral("node"), {testSourcePath(QStringLiteral("models/canvas/json_canvas_check.mjs")), documents});
    node.waitForFinished(60'000);
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const Json checked = json::parse(node.readAllStandardOutput()).value_or(Json::object());
    ASSERT_TRUE(checked.value("compiled", false)) << jsonText(checked);
    for (auto it = checked["errors"].begin(); it != checked["errors"].end(); ++it)
        EXPECT_TRUE(it.value().empty()) << it.key() << ": " << jsonText(it.value());
    EXPECT_EQ(jsonText(*json::parse(canvas_export::jsonCanvasText(CanvasData{}))), R"({"nodes":[],"edges":[]})");

    CanvasData board = threeCards();
    const canvas_export::Imported first = canvas_export::importJsonCanvas(file, board, 1000);
    const canvas_export::Imported second = canvas_export::importJsonCanvas(file, board, 2000);
    ASSERT_EQ(board.nodes.size(), 9);
    ASSERT_EQ(board.edges.size(), 6);
    EXPECT_EQ(first.edges, 2);
    expectWhole(board);
    const QSet<QString> secondIds(second.nodeIds.begin(), second.nodeIds.end());
    EXPECT_EQ(secondIds.size(), 3);
    for (const CanvasEdge& e : board.edges.mid(4)) {
        EXPECT_TRUE(secondIds.contains(e.fromNode) && secondIds.contains(e.toNode))
            << "the second copy's edge " << e.id.toStdString() << " joins its own cards";
    }
    // The copies keep the file's texts and geometry.
    EXPECT_EQ(board.nodeById(second.nodeIds[2])->text, u"Gamma");
    EXPECT_EQ(board.nodeById(second.nodeIds[2])->y, 300);
}

TEST(CanvasExport, AnImportAddsWhatFitsUnderTheNodeLimitAndAFailedOneNothing) {
    QTemporaryDir dir;
    // Ten cards in a row, each joined to the next.
    CanvasData ten = cards(10, QStringLiteral("f"));
    for (int i = 0; i + 1 < 10; ++i) ten.edges << CanvasEdge{QStringLiteral("fe%1").arg(i), ten.nodes[i].id, ten.nodes[i + 1].id};
    const QString file = writeText(dir, QStringLiteral("ten.canvas"), canvas_export::jsonCanvasText(ten));

    CanvasData nearlyFull = cards(195, QStringLiteral("n"));
    const canvas_export::Imported five = canvas_export::importJsonCanvas(file, nearlyFull, 1);
    EXPECT_EQ(five.nodeIds, (QStringList{"f0", "f1", "f2", "f3", "f4"})) << "the first five of the file";
    EXPECT_EQ(nearlyFull.nodes.size(), 200);
    EXPECT_EQ(nearlyFull.edges.size(), 4) << "only the edges among those five";
    expectWhole(nearlyFull);

    CanvasData full = cards(200, QStringLiteral("n"));
    const canvas_export::Imported none = canvas_export::importJsonCanvas(file, full, 1);
    EXPECT_TRUE(none.nodeIds.isEmpty());
    EXPECT_EQ(full.nodes.size(), 200);
    EXPECT_TRUE(full.edges.isEmpty());

    // Files that fail say why in both languages and add nothing.
    const struct {
        const char* name;
        const char* text;
    } bad[] = {{"not json", "{nodes"}, {"not an object", "[1,2]"}, {"nodes not a list", R"({"nodes":{"id":"a"}})"},
               {"a text of the wrong type", R"({"nodes":[{"id":"a","type":"text","text":5}]})"}};
    for (const auto& b : bad) {
        CanvasData board = threeCards();
        try {
            canvas_export::importJsonCanvas(writeText(dir, QStringLiteral("bad.canvas"), b.text), board, 1);
            ADD_FAILURE() << b.name << " was imported";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.en().startsWith(QLatin1String("The JSON Canvas file could not be imported"))) << b.name;
            EXPECT_TRUE(e.zh().startsWith(QStringLiteral("无法导入 JSON Canvas 文件"))) << b.name;
        }
        EXPECT_EQ(board, threeCards()) << b.name;
    }
    EXPECT_THROW(canvas_export::importJsonCanvas(dir.filePath(QStringLiteral("missing.canvas")), full, 1), AppError);
    EXPECT_THROW(canvas_export::writeFile(dir.filePath(QStringLiteral("no/such/folder/x.png")), "x"), AppError);
}

// The block menu with a scripted file dialog: each entry's file, message and
// write to the note.
class CanvasBlockFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto files = std::make_unique<MemoryFileOpenDialog>();
        dialog = files.get();
        FileOpenDialog::setInstance(std::move(files));
    }
    void TearDown() override { FileOpenDialog::setInstance(nullptr); }
    std::unique_ptr<CanvasBlockController> block(const Json& data) {
        CanvasBlockController::Inputs in;
        in.nodeId = QStringLiteral("c");
        in.canvasData = data;
        CanvasBlockHooks hooks;
        hooks.dataChanged = [this](const Json& d) { writes.push_back(d); };
        hooks.toast = [this](const QString& m) { said << m; };
        return std::make_unique<CanvasBlockController>(in, hooks);
    }
    void run(CanvasBlockController& c, const char* id) {
        runSync(c.runMenuChoice(QString::fromLatin1(id)));
    }
    QTemporaryDir dir;
    MemoryFileOpenDialog* dialog = nullptr;
    std::vector<Json> writes;
    QStringList said;
};

TEST_F(CanvasBlockFilesTest, ExportsWriteTheirFilesAndAnImportIsOneWriteOfTheBoard) {
    auto c = block(parseJson(kBoard));
    QStringList ids;
    for (const BlockMenuItem& item : c->contextMenuItems()) ids << (item.divider ? QStringLiteral("|") : item.id);
    EXPECT_EQ(ids, (QStringList{"enterEdit", "|", "fit", "present", "|", "copy", "importJson", "exportJson", "exportPng", "|", "delete"}));

    dialog->answer(dir.filePath(QStringLiteral("board")));
    run(*c, "exportPng");
    EXPECT_EQ(dialog->suggestedNames().value(0), u"canvas.png");
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("board.png")), "PNG").isNull()) << "a PNG, \".png\" appended";
    EXPECT_EQ(said.value(0), u"Image exported successfully");
    dialog->answer(dir.filePath(QStringLiteral("board.JPG")));
    run(*c, "exportPng");
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("board.JPG")), "JPEG").isNull()) << "a JPEG under the name chosen";
    dialog->answer(dir.filePath(QStringLiteral("gone/board.png")));
    run(*c, "exportPng");
    EXPECT_TRUE(said.value(2).startsWith(QLatin1String("Image export failed: "))) << said.value(2).toStdString();

    dialog->answer(dir.filePath(QStringLiteral("board.canvas")));
    run(*c, "exportJson");
    EXPECT_EQ(dialog->suggestedNames().value(3), u"canvas.canvas");
    EXPECT_EQ(said.size(), 3) << "a JSON Canvas export says nothing when it works";
    EXPECT_TRUE(writes.empty()) << "exports write nothing to the note";

    dialog->answer(dir.filePath(QStringLiteral("board.canvas")));
    run(*c, "importJson");
    ASSERT_EQ(writes.size(), 1u) << "one write of the board";
    const CanvasData stored = CanvasData::fromJson(writes[0]);
    EXPECT_EQ(stored.nodes.size(), 6);
    EXPECT_EQ(stored.edges.size(), 4);
    expectWhole(stored);
    EXPECT_EQ(c->data(), stored);

    writeText(dir, QStringLiteral("bad.canvas"), "{nodes");
    dialog->answer(dir.filePath(QStringLiteral("bad.canvas")));
    run(*c, "importJson");
    EXPECT_EQ(writes.size(), 1u) << "a failed import writes nothing";
    EXPECT_EQ(c->data(), stored) << "and leaves the board as it was";
    EXPECT_EQ(said.last(), u"The JSON Canvas file could not be imported: it is not valid JSON.");

    dialog->answer(std::nullopt);
    run(*c, "importJson");
    EXPECT_EQ(writes.size(), 1u) << "a dismissed dialog changes nothing";
}

TEST_F(CanvasBlockFilesTest, AnEmptyBoardSaysSoAndOpensNoDialog) {
    auto c = block(Json());
    run(*c, "exportPng");
    EXPECT_EQ(said, QStringList{QStringLiteral("Canvas is empty, nothing to export")});
    EXPECT_EQ(dialog->calls(), 0);
    dialog->answer(dir.filePath(QStringLiteral("empty.canvas")));
    run(*c, "exportJson");
    QFile f(dir.filePath(QStringLiteral("empty.canvas")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(jsonText(*json::parse(f.readAll())), R"({"nodes":[],"edges":[]})");
}

}  // namespace tessik::test_canvas_export
