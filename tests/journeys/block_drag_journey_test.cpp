// Moving a block by its grip, as a user does it with the mouse: the grip
// shows beside the block under the pointer, a press on it and a drag below
// the fifth block shows the ghost card and the drop line, the release moves
// the block there, and one Ctrl+Z puts it back. The order is read back from
// the item map and, after quitting, from the vault.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QBuffer>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace journeys::block_drag {

const QString kVault = QStringLiteral("Drag");
const QString kPassword = QStringLiteral("harbour-finch-42");
const QStringList kWords{QStringLiteral("Alpha"), QStringLiteral("Bravo"),  QStringLiteral("Charlie"), QStringLiteral("Delta"),
                         QStringLiteral("Echo"),  QStringLiteral("Foxtrot"), QStringLiteral("Golf"),   QStringLiteral("Hotel"),
                         QStringLiteral("India"), QStringLiteral("Juliet")};

// The texts of the paragraphs shown, top to bottom, empty ones left out.
QStringList paragraphOrder(const ItemMap& m) {
    QList<Item> blocks;
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == QLatin1String("paragraph") && !QString(b.text).remove(QChar(0x200B)).isEmpty()) blocks << b;
    }
    std::sort(blocks.begin(), blocks.end(), [](const Item& a, const Item& b) { return a.rect.top() < b.rect.top(); });
    QStringList out;
    for (const Item& b : blocks) out << QString(b.text).remove(QChar(0x200B));
    return out;
}

std::optional<Item> paragraph(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (QString(b.text).remove(QChar(0x200B)) == text) return b;
    }
    return std::nullopt;
}

QStringList moved(QStringList words, int from, int to) {
    words.move(from, to);
    return words;
}

class BlockDragJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(BlockDragJourney, ABlockDraggedByItsGripMovesBelowTheFifthAndOneUndoPutsItBack) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note of ten paragraphs, then another note", [&] {
            createVault(*app, kVault, kPassword);
            app->click(QStringLiteral("newNoteButton"));
            app->click(QStringLiteral("titleField"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Ten lines"));
            app->key(QStringLiteral("Return"));
            waitForTheCaretInANewNotesBody(*app);
            for (int k = 0; k < kWords.size(); ++k) {
                app->type(kWords[k]);
                if (k + 1 < kWords.size()) app->key(QStringLiteral("Return"));
            }
            app->waitUntil([](const ItemMap& m) { return paragraphOrder(m) == kWords; }, QStringLiteral("the ten paragraphs"));
            newNoteWithTheCaretInItsBody(*app);
        });
        j.step("the note opened from the library; the pointer beside a block shows its grip", [&] {
            std::optional<Item> row;
            app->waitUntil(
                [&](const ItemMap& m) {
                    for (const Item& i : m.shownWithPrefix(QStringLiteral("tileTitle"))) {
                        if (i.name == QLatin1String("tileTitle") && i.text == QLatin1String("Ten lines")) row = i;
                    }
                    return row.has_value();
                },
                QStringLiteral("the note's row in the library"));
            app->click(*row);
            app->waitUntil([](const ItemMap& m) { return paragraphOrder(m) == kWords; }, QStringLiteral("the note of ten paragraphs"));
            const std::optional<Item> bravo = paragraph(app->map(), QStringLiteral("Bravo"));
            check(bravo.has_value(), QStringLiteral("Bravo is not shown:\n") + app->map().summary());
            // Into the left margin beside the block, from outside it, as a hand moves.
            pointerTo(j, *bravo, QPoint(bravo->rect.left() - 60, bravo->rect.center().y()));
            pointerTo(j, *bravo, QPoint(bravo->rect.left() - 20, bravo->rect.center().y()));
            const Item handle = app->waitFor(QStringLiteral("blockDragHandle"));
            check(handle.rect.right() < bravo->rect.left() && handle.rect.top() >= bravo->rect.top() - 8 &&
                      handle.rect.bottom() <= bravo->rect.bottom() + 8,
                  QStringLiteral("the grip is not beside Bravo: ") + handle.describe() + QStringLiteral(" / ") + bravo->describe());
        });
        j.step("pressed and dragged below the fifth block: the ghost and the drop line follow", [&] {
            const ItemMap before = app->map();
            const Item handle = *before.shown(QStringLiteral("blockDragHandle"));
            const Item echo = *paragraph(before, QStringLiteral("Echo"));
            pointerTo(j, handle, handle.centre());
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            // Down in small steps to the lower part of Echo, away from the gutter.
            const QPoint from = handle.centre();
            const QPoint to(echo.rect.center().x(), echo.rect.top() + echo.rect.height() * 4 / 5);
            for (int k = 1; k <= 12; ++k) {
                pointerTo(j, handle, from + (to - from) * k / 12);
                QThread::msleep(25);
            }
            // A busy application answers between the moves it has queued:
            // the map that counts is the one after the last.
            const ItemMap during = app->waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> ghost = m.shown(QStringLiteral("blockDragGhost"));
                    return ghost && m.shown(QStringLiteral("blockDragIndicator")) &&
                           std::abs(ghost->rect.top() - (to.y() + 12)) <= 4 && std::abs(ghost->rect.left() - (to.x() + 12)) <= 4;
                },
                QStringLiteral("the ghost card at the pointer and the drop line"));
            const Item line = *during.shown(QStringLiteral("blockDragIndicator"));
            const Item ghost = *during.shown(QStringLiteral("blockDragGhost"));
            // The line lies on Echo's lower edge, across the text column; the ghost just below the pointer.
            check(std::abs(line.rect.center().y() - echo.rect.bottom()) <= 4,
                  QStringLiteral("the drop line is not under Echo: ") + line.describe() + QStringLiteral(" / ") + echo.describe());
            check(std::abs(line.rect.left() - echo.rect.left()) <= 4 && line.rect.width() >= echo.rect.width() - 8,
                  QStringLiteral("the drop line does not span the text: ") + line.describe() + QStringLiteral(" / ") + echo.describe());
            check(std::abs(ghost.rect.top() - (to.y() + 12)) <= 4 && std::abs(ghost.rect.left() - (to.x() + 12)) <= 4,
                  QStringLiteral("the ghost does not follow the pointer: ") + ghost.describe());
            check(!during.shown(QStringLiteral("blockDragHandle")), QStringLiteral("the grip stays shown during the drag"));
        });
        j.step("released: Bravo stands below Echo", [&] {
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            app->waitUntil([](const ItemMap& m) { return paragraphOrder(m) == moved(kWords, 1, 4); },
                           QStringLiteral("Bravo moved below Echo"));
            app->waitGone(QStringLiteral("blockDragGhost"));
            app->waitGone(QStringLiteral("blockDragIndicator"));
        });
        j.step("one Ctrl+Z puts it back", [&] {
            app->key(QStringLiteral("ctrl+z"));
            app->waitUntil([](const ItemMap& m) { return paragraphOrder(m) == kWords; }, QStringLiteral("the first order again"));
        });
        j.step("dragged again and kept", [&] {
            const std::optional<Item> alpha = paragraph(app->map(), QStringLiteral("Alpha"));
            check(alpha.has_value(), QStringLiteral("Alpha is not shown:\n") + app->map().summary());
            pointerTo(j, *alpha, QPoint(alpha->rect.left() - 60, alpha->rect.center().y()));
            pointerTo(j, *alpha, QPoint(alpha->rect.left() - 20, alpha->rect.center().y()));
            const Item handle = app->waitFor(QStringLiteral("blockDragHandle"), [&](const Item& h) {
                return std::abs(h.rect.center().y() - alpha->rect.center().y()) <= alpha->rect.height();
            });
            const Item delta = *paragraph(app->map(), QStringLiteral("Delta"));
            pointerTo(j, handle, handle.centre());
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            const QPoint from = handle.centre();
            const QPoint to(delta.rect.center().x(), delta.rect.top() + delta.rect.height() / 5);
            for (int k = 1; k <= 10; ++k) {
                pointerTo(j, handle, from + (to - from) * k / 10);
                QThread::msleep(25);
            }
            app->waitFor(QStringLiteral("blockDragIndicator"));
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            app->waitUntil([](const ItemMap& m) { return paragraphOrder(m) == moved(kWords, 0, 2); },
                           QStringLiteral("Alpha moved in front of Delta"));
        });
        j.step("a picture pasted below the text; its right-click menu", [&] {
            const Item juliet = *paragraph(app->map(), QStringLiteral("Juliet"));
            app->click(juliet);
            app->key(QStringLiteral("End Return"));
            QImage picture(240, 160, QImage::Format_RGB32);
            picture.fill(QColor(0x2e, 0x7d, 0x32));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            j.desktop().offerClipboard(png, QStringLiteral("image/png"));
            app->key(QStringLiteral("ctrl+v"));
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.kind == QLatin1String("image") && b.rect.height() > 100) return true;
                    }
                    return false;
                },
                QStringLiteral("the pasted picture"));
            // The block holds the placeholder's room before its picture is
            // made; a right click there reaches the editor's own menu.
            app->waitFor(QStringLiteral("imageBox"));
            std::optional<Item> image;
            for (const Item& b : app->map().shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.kind == QLatin1String("image")) image = b;
            }
            app->rightClickAt(*image, QPoint(60, image->rect.height() / 2));
            const Item menu = app->waitFor(QStringLiteral("blockMenu"));
            const Item copy = app->waitFor(QStringLiteral("blockRow_copy"));
            const Item remove = app->waitFor(QStringLiteral("blockRow_delete"));
            check(copy.rect.height() == 34 && menu.rect.width() == 220 && remove.rect.bottom() <= menu.rect.bottom(),
                  QStringLiteral("the menu's rows: ") + menu.describe() + QStringLiteral(" / ") + copy.describe());
        });
        j.step("a click elsewhere closes the menu without a choice", [&] {
            app->click(*paragraph(app->map(), QStringLiteral("Bravo")));
            app->waitGone(QStringLiteral("blockMenu"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(kVault), kPassword);
        std::optional<Json> note;
        for (const Json& n : vault.notes()) {
            if (json::str(n, "title") == QLatin1String("Ten lines")) note = n;
        }
        ASSERT_TRUE(note.has_value());
        QStringList blocks = VaultDump::blockLines(*note);
        blocks.removeAll(QStringLiteral("paragraph: "));
        // The pasted picture ends the note.
        const qsizetype image = blocks.indexOf(QStringLiteral("image: "));
        EXPECT_EQ(image, blocks.size() - 2) << blocks.join(QLatin1Char('\n')).toStdString();
        if (image >= 0) blocks = blocks.mid(0, image);
        QStringList expected;
        for (const QString& w : moved(kWords, 0, 2)) expected << QStringLiteral("paragraph: ") + w;
        EXPECT_EQ(blocks, expected);
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, BlockDragJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::block_drag
