#include "widgets/ink_canvas/canvas_ink_renderer.h"

#include "../quick_fixture.h"
#include "core/ink/ink_canvas_text_edit.h"
#include "models/ink/ink_entity_codec.h"
#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "utils/bilingual.h"
#include "widgets/ink_canvas/ink_text_edit_overlay.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>

namespace ink_text_edit_view_test {

// A drawing block in a QML window (the edit field needs its engine), its
// store on memory.
class InkTextEditView : public QuickFixture {
protected:
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    QList<InkCanvasAttrs> reports;
    CanvasInkRenderer* canvas = nullptr;

    void open(QSizeF size = {600, 420}, InkEntityList extras = {}) {
        ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Window
Window {
    width: 720; height: 600
    Item { objectName: "host"; anchors.fill: parent }
}
)"));
        InkCanvasAttrs a;
        a.width = size.width();
        a.height = size.height();
        a.paperStyle = QStringLiteral("blank");
        if (!extras.isEmpty()) {
            a.strokeBlobId = store.schedule(QStringLiteral("n1"), std::nullopt, {}, extras);
            runSync(store.flushAll());
        }
        CanvasInkRenderer::Inputs in;
        in.noteId = QStringLiteral("n1");
        in.blockId = QStringLiteral("b1");
        in.attrs = a;
        in.pagePaperColorHex = QStringLiteral("#FFFFFF");
        in.onAttrsChanged = [this](const InkCanvasAttrs& next) { reports << next; };
        canvas = new CanvasInkRenderer(in, &store, find(QStringLiteral("host")));
        canvas->setPosition(QPointF(10, 10));
        canvas->setSize(size);
        settle();
        ASSERT_TRUE(waitFor([&] { return canvas->surface().loadPhase() == InkLoadPhase::ready; }));
        QTest::mouseDClick(window(), Qt::LeftButton, {}, QPoint(10 + int(size.width()) / 2, 10 + int(size.height()) / 3));
        settle();
        ASSERT_TRUE(canvas->editing());
    }
    void TearDown() override { delete canvas; }
    QVariantMap part(const QString& name) const {
        for (const QVariant& p : canvas->itemMapParts())
            if (p.toMap().value(QStringLiteral("name")).toString() == name) return p.toMap();
        return {};
    }
    QPoint centreOf(const QString& name) const {
        const QVariantMap p = part(name);
        EXPECT_FALSE(p.isEmpty()) << name.toStdString() << " is not shown";
        return canvas->mapToScene(QPointF(p.value(QStringLiteral("x")).toDouble() + p.value(QStringLiteral("width")).toDouble() / 2,
                                          p.value(QStringLiteral("y")).toDouble() + p.value(QStringLiteral("height")).toDouble() / 2))
            .toPoint();
    }
    QPoint onCanvas(QPointF c) const { return canvas->mapToScene(canvas->surface().viewport().matrix().map(c)).toPoint(); }
    void click(QPoint at) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        settle();
    }
    // Key presses that carry their text, as a keyboard's do.
    void typeText(const QString& text) {
        for (const QChar ch : text) {
            const Qt::Key key = ch.isLetter() && ch.unicode() < 128 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, window(), key, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, window(), key, QString(ch), Qt::NoModifier);
        }
    }
    bool waitFor(const std::function<bool()>& ready) {
        for (int i = 0; i < 200 && !ready(); ++i) settle(10);
        return ready();
    }
    QQuickItem* field() const { return canvas->textOverlay() ? canvas->textOverlay()->field() : nullptr; }
    QStringList storedTexts() {
        runSync(store.flushAll());
        const auto blob = canvas->surface().attrs().strokeBlobId;
        QStringList out;
        if (!blob) return out;
        for (const InkEntityPtr& e : decodeEntityBlob(vault.files.value(QStringLiteral("n1/") + *blob)))
            if (auto b = std::dynamic_pointer_cast<const TextBoxEntity>(e)) out << b->text();
        return out;
    }
};

TEST_F(InkTextEditView, TypeATextBoxStyleItAndCommitWithEnter) {
    open();
    click(centreOf(QStringLiteral("inkTool_text")));
    ASSERT_EQ(canvas->surface().tool(), InkTool::text);
    click(onCanvas({150, 150}));
    ASSERT_TRUE(canvas->surface().textEdit().editing());
    ASSERT_TRUE(field());
    EXPECT_TRUE(field()->hasActiveFocus()) << "the field takes the keys";
    EXPECT_EQ(part(QStringLiteral("inkTextBox")).value(QStringLiteral("width")).toDouble(), 288);
    typeText(QStringLiteral("Hello 你好"));
    settle();
    EXPECT_EQ(canvas->surface().textEdit().field().text, QStringLiteral("Hello 你好"));
    // Bold and a larger size from the toolbar; the field keeps the keys.
    click(centreOf(QStringLiteral("inkTextTool_bold")));
    click(centreOf(QStringLiteral("inkTextTool_plus")));
    EXPECT_EQ(part(QStringLiteral("inkTextToolbar")).value(QStringLiteral("text")).toString(),
              bilingual(QStringLiteral("System Default"), QStringLiteral("系统默认")) + QStringLiteral(" 20 bold align 0"));
    EXPECT_TRUE(field()->hasActiveFocus());
    // Shift+Enter breaks the line; Enter commits.
    QTest::keyClick(window(), Qt::Key_Return, Qt::ShiftModifier);
    typeText(QStringLiteral("two"));
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(canvas->surface().textEdit().editing());
    ASSERT_EQ(canvas->surface().extraEntities().size(), 1);
    const auto box = std::dynamic_pointer_cast<const TextBoxEntity>(canvas->surface().extraEntities()[0]);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Hello 你好\ntwo"));
    EXPECT_EQ(box->fontWeight(), 700);
    EXPECT_EQ(box->fontSize(), 20);
    EXPECT_GE(box->bbox().height(), 2 * 1.25 * 20 + 31 - 0.5) << "grown to two lines";
    EXPECT_EQ(part(QStringLiteral("inkEntities")).value(QStringLiteral("text")).toString(), QStringLiteral("fills 0 texts 1"));
    EXPECT_FALSE(field()) << "the field goes with the edit";
    // Painted where it stands: dark pixels inside its box, none right of it.
    const QImage frame = window()->grabWindow();
    int dark = 0;
    for (int y = int(box->bbox().top); y < int(box->bbox().bottom); ++y)
        for (int x = int(box->bbox().left); x < int(box->bbox().right); ++x)
            if (qGray(frame.pixel(onCanvas({double(x), double(y)}))) < 100) ++dark;
    EXPECT_GT(dark, 40);
    EXPECT_GT(qGray(frame.pixel(onCanvas({box->bbox().right + 20, box->bbox().top + 15}))), 240);
    // One undo takes the box back.
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(canvas->surface().extraEntities().isEmpty());
}

TEST_F(InkTextEditView, EscapeCancelsAndTheFontPanelSetsTheFamily) {
    open({600, 420}, {std::make_shared<const TextBoxEntity>(7, 0, 0xFF111111u, TextBoxEntity::Fields{18, 0, InkRect{100, 100, 400, 160}, QStringLiteral("stored")})});
    click(centreOf(QStringLiteral("inkTool_text")));
    click(onCanvas({150, 130}));
    ASSERT_TRUE(canvas->surface().textEdit().original());
    ASSERT_TRUE(field());
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("stored"));
    click(centreOf(QStringLiteral("inkTextTool_font")));
    ASSERT_TRUE(canvas->surface().textEdit().fontPanelOpen());
    QQuickItem* search = find(QStringLiteral("inkFontSearch"));
    ASSERT_TRUE(search);
    click(search->mapToScene(QPointF(search->width() / 2, search->height() / 2)).toPoint());
    typeText(QStringLiteral("zzz"));
    settle();
    EXPECT_EQ(part(QStringLiteral("inkFontPanel")).value(QStringLiteral("text")).toString(),
              bilingual(QStringLiteral("No matching fonts"), QStringLiteral("没有匹配的字体")));
    for (int i = 0; i < 3; ++i) QTest::keyClick(window(), Qt::Key_Backspace);
    typeText(QStringLiteral("georgia"));
    settle();
    click(centreOf(QStringLiteral("inkFontRow_Georgia")));
    EXPECT_FALSE(canvas->surface().textEdit().fontPanelOpen());
    EXPECT_EQ(canvas->surface().textEdit().draft()->fontFamily(), QStringLiteral("Georgia"));
    EXPECT_TRUE(field()->hasActiveFocus()) << "back to typing";
    // Escape drops the change; the stored box stays as it was.
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(canvas->surface().textEdit().editing());
    EXPECT_FALSE(canvas->surface().canUndo());
    const auto box = std::dynamic_pointer_cast<const TextBoxEntity>(canvas->surface().extraEntities()[0]);
    EXPECT_FALSE(box->fontFamily());
}

TEST_F(InkTextEditView, TheMoveBorderDragsTheBoxAndASecondaryPressOpensTheMenu) {
    open({600, 420}, {std::make_shared<const TextBoxEntity>(7, 0, 0xFF111111u, TextBoxEntity::Fields{18, 0, InkRect{100, 150, 400, 210}, QStringLiteral("stored")})});
    click(centreOf(QStringLiteral("inkTool_text")));
    click(onCanvas({150, 180}));
    ASSERT_TRUE(field());
    // The border's top strip, inside the box, outside the field and clear
    // of the handles.
    const QPoint border = onCanvas({320, 154});
    QTest::mousePress(window(), Qt::RightButton, {}, border);
    QTest::mouseRelease(window(), Qt::RightButton, {}, border);
    settle();
    ASSERT_TRUE(canvas->surface().textEdit().contextMenuAt());
    EXPECT_EQ(part(QStringLiteral("inkTextMenu_cut")).value(QStringLiteral("kind")).toString(), QStringLiteral("disabled"));
    click(centreOf(QStringLiteral("inkTextMenu_selectAll")));
    EXPECT_FALSE(canvas->surface().textEdit().contextMenuAt());
    EXPECT_EQ(field()->property("selectedText").toString(), QStringLiteral("stored"));
    QTest::mousePress(window(), Qt::LeftButton, {}, border);
    for (int k = 1; k <= 10; ++k) QTest::mouseMove(window(), border + QPoint(4 * k, 3 * k), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, border + QPoint(40, 30), 10);
    settle();
    EXPECT_EQ(canvas->surface().textEdit().draft()->bbox(), (InkRect{140, 180, 440, 240}));
    // A tap on empty canvas commits the move and opens a new box there.
    click(onCanvas({120, 330}));
    ASSERT_TRUE(canvas->surface().textEdit().editing());
    EXPECT_FALSE(canvas->surface().textEdit().original());
    const auto moved = std::dynamic_pointer_cast<const TextBoxEntity>(canvas->surface().extraEntities().last());
    EXPECT_EQ(moved->bbox(), (InkRect{140, 180, 440, 240}));
    EXPECT_TRUE(canvas->surface().canUndo());
}

TEST_F(InkTextEditView, SwitchingNotesMidEditKeepsTheTextInTheStoredBlob) {
    open({600, 420}, {std::make_shared<const TextBoxEntity>(7, 0, 0xFF111111u, TextBoxEntity::Fields{18, 0, InkRect{100, 100, 400, 160}, QStringLiteral("first")})});
    click(centreOf(QStringLiteral("inkTool_text")));
    click(onCanvas({150, 130}));
    ASSERT_TRUE(field());
    QTest::keyClick(window(), Qt::Key_End);
    typeText(QStringLiteral(" and more"));
    settle();
    // The editor drops the block's view as it switches notes.
    delete canvas;
    canvas = nullptr;
    settle();
    runSync(store.flushAll());
    QStringList texts;
    for (const auto& [path, bytes] : vault.files.asKeyValueRange())
        for (const InkEntityPtr& e : decodeEntityBlob(bytes))
            if (auto b = std::dynamic_pointer_cast<const TextBoxEntity>(e)) texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("first and more"))) << texts.join(u'|').toStdString();
}

}  // namespace ink_text_edit_view_test
