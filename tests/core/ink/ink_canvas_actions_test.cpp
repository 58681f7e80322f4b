#include "core/ink/ink_canvas_actions.h"

#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "core/ink/ink_canvas_surface.h"
#include "models/ink/ink_entity_codec.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace ink_canvas_actions_test {

QString summary(const QList<InkContextEntry>& rows) {
    QStringList out;
    for (const InkContextEntry& r : rows) {
        if (r.divider()) {
            out << QStringLiteral("|");
            continue;
        }
        out << (r.enabled ? QString() : QStringLiteral("-")) + r.label + (r.checked ? QStringLiteral("✓") : QString());
    }
    return out.join(u',');
}

TEST(InkCanvasMenus, EntriesPerState) {
    if (interfaceIsChinese()) GTEST_SKIP() << "the table is in English";
    struct Case {
        const char* what;
        bool block;
        InkContextMenuState state;
        const char* rows;
    };
    InkContextMenuState readOnly;
    readOnly.readOnly = true;
    readOnly.hasStrokes = true;
    InkContextMenuState empty;
    InkContextMenuState busy;
    busy.canUndo = true;
    busy.hasStrokes = true;
    busy.canResetView = true;
    busy.navMode = true;
    InkContextMenuState selecting = busy;
    selecting.navMode = false;
    selecting.hasSelection = true;
    InkContextMenuState pasting = busy;
    pasting.canPaste = true;
    const Case cases[] = {
        {"read only block", true, readOnly, "-Fit all,|,Copy as PNG,Export as PNG…,Export as JPG…,Export as SVG…"},
        {"empty block", true, empty,
         "Edit,|,-Fit all,|,-Copy as PNG,-Export as PNG…,-Export as JPG…,-Export as SVG…,|,Delete"},
        {"editing an empty drawing", false, empty,
         "-Cut,-Copy,-Delete,-Paste,|,-Undo last stroke,-Redo last undone stroke,|,Pan / Zoom,-Fit all,|,-Copy as PNG,-Export as PNG…,-Export as JPG…,"
         "-Export as SVG…,|,-Clear"},
        {"editing with strokes in pan mode", false, busy,
         "-Cut,-Copy,-Delete,-Paste,|,Undo last stroke,-Redo last undone stroke,|,Pan / Zoom✓,Fit all,|,Copy as PNG,"
         "Export as PNG…,Export as JPG…,Export as SVG…,|,Clear"},
        {"a selection", false, selecting,
         "Cut,Copy,Delete,-Paste,|,Undo last stroke,-Redo last undone stroke,|,Pan / Zoom,Fit all,|,Copy as PNG,"
         "Export as PNG…,Export as JPG…,Export as SVG…,|,Clear"},
        {"the ink clipboard holding strokes", false, pasting,
         "-Cut,-Copy,-Delete,Paste,|,Undo last stroke,-Redo last undone stroke,|,Pan / Zoom✓,Fit all,|,Copy as PNG,"
         "Export as PNG…,Export as JPG…,Export as SVG…,|,Clear"},
        {"editing read only", false, readOnly, "Pan / Zoom,-Fit all,|,Copy as PNG,Export as PNG…,Export as JPG…,Export as SVG…"},
    };
    for (const Case& c : cases) {
        const auto rows = c.block ? inkBlockMenuEntries(c.state) : inkContextMenuEntries(c.state);
        EXPECT_EQ(summary(rows), QString::fromUtf8(c.rows)) << c.what;
    }
    EXPECT_TRUE(inkBlockMenuEntries(empty).last().destructive);
    EXPECT_EQ(inkExportFileName(1765800000000, QStringLiteral("png")), QStringLiteral("ink_canvas_1765800000000.png"));
}

InkStroke line(qint64 id, double y, quint32 color = 0xFFD02020, int layer = 0) {
    InkStroke s;
    s.id = id;
    s.layerId = layer;
    s.color = color;
    s.width = 8;
    for (int x = 20; x <= 180; x += 10) s.points << InkPoint(x, y);
    return s;
}

InkExportInput drawing() {
    InkExportInput in;
    in.attrs.width = 200;
    in.attrs.height = 120;
    in.attrs.paperStyle = QStringLiteral("blank");
    in.paperColor = QColor(0xFFFFF8E1);
    in.strokes = {line(1, 40), line(2, 80, 0xFF2040D0)};
    return in;
}

TEST(InkCanvasExport, FilesOfEachFormatHoldTheDrawing) {
    QTemporaryDir dir;
    const InkExportInput in = drawing();
    for (const char* format : {"png", "jpg"}) {
        const QString path = dir.filePath(QStringLiteral("d.") + QLatin1String(format));
        ASSERT_EQ(writeInkExportFile(path, QString::fromLatin1(format), in), QString()) << format;
        const QImage img(path);
        ASSERT_EQ(img.size(), QSize(200, 120)) << format;
        // On its paper, with the strokes in their colours.
        const QColor paper = img.pixelColor(100, 10), red = img.pixelColor(100, 40), blue = img.pixelColor(100, 80);
        EXPECT_NEAR(paper.red(), 0xFF, 6) << format;
        EXPECT_NEAR(paper.blue(), 0xE1, 6) << format;
        EXPECT_EQ(paper.alpha(), 255) << format;
        EXPECT_GT(red.red(), 180) << format;
        EXPECT_LT(red.green(), 80) << format;
        EXPECT_GT(blue.blue(), 180) << format;
    }
    const QString svg = dir.filePath(QStringLiteral("d.svg"));
    ASSERT_EQ(writeInkExportFile(svg, QStringLiteral("svg"), in), QString());
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("<svg"))) << text.left(80).toStdString();
    EXPECT_EQ(text.count(QStringLiteral("<path")), 2);

    // The clipboard's picture has no paper.
    const InkExportResult png = inkClipboardPng(in);
    ASSERT_TRUE(png.ok());
    const QImage clip = QImage::fromData(png.bytes, "PNG");
    EXPECT_EQ(clip.pixelColor(100, 10).alpha(), 0);
    EXPECT_GT(clip.pixelColor(100, 40).alpha(), 200);
}

TEST(InkCanvasExport, AFailedWriteLeavesTheEarlierFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.png"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's earlier file");
    }
    // Above the pixel budget: refused before anything is written.
    InkExportInput huge = drawing();
    huge.attrs.width = 10000;
    huge.attrs.height = 10000;
    for (const char* format : {"png", "jpg"}) {
        const QString error = writeInkExportFile(path, QString::fromLatin1(format), huge);
        EXPECT_FALSE(error.isEmpty()) << format;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the user's earlier file"));
    EXPECT_FALSE(writeInkExportFile(dir.filePath(QStringLiteral("no/such/folder/x.png")), QStringLiteral("png"), drawing())
                     .isEmpty());
    EXPECT_FALSE(writeInkExportFile(dir.filePath(QStringLiteral("x.gif")), QStringLiteral("gif"), drawing()).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"kept.png"})) << "no temporary file left behind";
}

TEST(InkCanvasClear, OneUndoStepAndAReportOfNoStrokes) {
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    QList<InkCanvasAttrs> reports;
    InkCanvasSurface::Inputs in;
    in.noteId = QStringLiteral("n1");
    in.blockId = QStringLiteral("b1");
    in.onAttrsChanged = [&](const InkCanvasAttrs& a) { reports << a; };
    InkCanvasSurface s(in, &store);
    runSync(s.loadInitial());
    s.enterEditMode();
    // Never saved: nothing is written, the count still goes to 0.
    s.clearDrawing();
    runSync(store.flushAll());
    EXPECT_TRUE(vault.files.isEmpty());

    s.onStrokeComplete(line(s.allocateStrokeId(), 40));
    s.onStrokeComplete(line(s.allocateStrokeId(), 80));
    runSync(store.flushAll());
    ASSERT_EQ(reports.last().strokeCount, 2);
    const QString blob = *reports.last().strokeBlobId;
    s.clearDrawing();
    EXPECT_TRUE(s.strokes().isEmpty());
    EXPECT_EQ(reports.last().strokeCount, 0);
    EXPECT_EQ(reports.last().strokeBlobId, blob) << "the blob stays";
    runSync(store.flushAll());
    EXPECT_TRUE(vault.strokesOf(QStringLiteral("n1"), blob).isEmpty()) << "the empty drawing written";
    s.undo();
    EXPECT_EQ(s.strokes().size(), 2);
    runSync(store.flushAll());
    EXPECT_EQ(vault.strokesOf(QStringLiteral("n1"), blob).size(), 2);
    EXPECT_EQ(reports.last().strokeCount, 2);
}

}  // namespace ink_canvas_actions_test

namespace ink_canvas_actions_test {

// The editor hands over attributes another writer stored (a sync round,
// another window): the drawing they point at is shown, unless strokes of
// ours still wait to be written, which then stay, theirs kept in its blob.
TEST(InkCanvasStoredChange, AttributesFromAnotherWriterBringTheirDrawing) {
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    QList<InkCanvasAttrs> reports;
    InkCanvasSurface::Inputs in;
    in.noteId = QStringLiteral("n1");
    in.blockId = QStringLiteral("b1");
    in.onAttrsChanged = [&](const InkCanvasAttrs& a) { reports << a; };
    InkCanvasSurface s(in, &store);
    runSync(s.loadInitial());
    s.enterEditMode();
    s.onStrokeComplete(line(s.allocateStrokeId(), 40));
    runSync(store.flushAll());
    const InkCanvasAttrs mine = s.attrs();

    const QList<InkStroke> theirs = {line(30, 60, 0xFF2040D0), line(31, 90, 0xFF2040D0)};
    vault.files.insert(QStringLiteral("n1/res_ink_theirs"), encodeStrokeBlob(theirs));
    InkCanvasAttrs other = mine;
    other.strokeBlobId = QStringLiteral("res_ink_theirs");
    other.strokeCount = 2;
    ASSERT_TRUE(InkCanvasSurface::pointsElsewhere(mine, other));
    s.setAttrs(other);
    runSync(s.takeStoredChange(mine));
    EXPECT_EQ(s.strokes(), theirs) << "nothing of ours waited: theirs is shown";
    // The next stroke builds on theirs, in their blob.
    s.onStrokeComplete(line(s.allocateStrokeId(), 110));
    runSync(store.flushAll());
    EXPECT_EQ(vault.strokesOf(QStringLiteral("n1"), QStringLiteral("res_ink_theirs")).size(), 3);
    EXPECT_GT(s.strokes().last().id, 31) << "ids go on past theirs";

    // A stroke of ours not yet written, then attributes of a third drawing.
    s.onStrokeComplete(line(s.allocateStrokeId(), 130));
    const InkCanvasAttrs waiting = s.attrs();
    const QList<InkStroke> ours = s.strokes();
    vault.files.insert(QStringLiteral("n1/res_ink_third"), encodeStrokeBlob({line(50, 20)}));
    InkCanvasAttrs third = waiting;
    third.strokeBlobId = QStringLiteral("res_ink_third");
    third.strokeCount = 1;
    s.setAttrs(third);
    runSync(s.takeStoredChange(waiting));
    EXPECT_EQ(s.strokes(), ours) << "ours stay";
    EXPECT_EQ(reports.last().strokeBlobId, QStringLiteral("res_ink_theirs")) << "the block points back at ours";
    EXPECT_EQ(reports.last().strokeCount, 4);
    runSync(store.flushAll());
    EXPECT_EQ(vault.strokesOf(QStringLiteral("n1"), QStringLiteral("res_ink_theirs")), ours);
    EXPECT_EQ(vault.strokesOf(QStringLiteral("n1"), QStringLiteral("res_ink_third")).size(), 1) << "theirs kept";
}

}  // namespace ink_canvas_actions_test
