// The clipboard layer and the editor's copy and paste on a real X clipboard:
// xclip offers payloads as other programs do and reads back what the editor
// copied. CTest runs this under xvfb-run (extra.cmake).
#include "core/decoration/decoration_clipboard.h"
#include "core/paste/internal_rich_clipboard.h"
#include "platform/clipboard.h"
#include "widgets/rich_doc_editor/editor_state_fixture.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtGui/QImage>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

namespace x_clipboard_helper {

using namespace editor_state_fixture;

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// xclip serves the selection from a background process until another owner
// takes it; wait until the clipboard reports the type.
void offer(const QString& type, const QByteArray& bytes) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      type, QStringLiteral("-i")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(bytes);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(5000));
    QElapsedTimer t;
    t.start();
    auto arrived = [&type] {
        return type == u"UTF8_STRING" ? !Clipboard::instance().text().isEmpty()
                                      : Clipboard::instance().formats().contains(type);
    };
    while (t.elapsed() < 5000 && !arrived()) spin(20);
}

// Reads the clipboard with xclip while this process keeps serving it.
QByteArray readBack(const QString& type) {
    QProcess p;
    p.start(QStringLiteral("xclip"),
            {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type, QStringLiteral("-o")});
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return p.readAllStandardOutput();
}

TEST(XClipboard, ReadsWhatOtherProgramsOffer) {
    offer("text/html", "<table><tr><td colspan=2>Q</td></tr></table>");
    EXPECT_EQ(Clipboard::instance().html(), "<table><tr><td colspan=2>Q</td></tr></table>");

    offer("text/uri-list", "# a comment\r\nfile:///tmp/one%20two.pdf\r\nfile:///tmp/b.png\r\n");
    EXPECT_EQ(Clipboard::instance().uriList(),
              (QList<QUrl>{QUrl("file:///tmp/one%20two.pdf"), QUrl("file:///tmp/b.png")}));

    const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
    offer("image/png", png);
    EXPECT_EQ(Clipboard::instance().data("image/png"), png);

    offer("UTF8_STRING", "a\tb\nc\td");
    EXPECT_EQ(Clipboard::instance().text(), "a\tb\nc\td");
}

// A drawing copied as a picture: programs that take PNG bytes and those
// that take only image kinds both find it.
TEST(XClipboard, APictureIsOfferedAsPngAndAsAnImage) {
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0, 128));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(img.save(&buffer, "PNG"));
    ASSERT_TRUE(Clipboard::instance().setPng(png));
    const QImage back = QImage::fromData(readBack("image/png"), "PNG");
    ASSERT_EQ(back.size(), QSize(4, 3));
    EXPECT_EQ(back.pixelColor(0, 0).alpha(), 128);
    const QString targets = QString::fromUtf8(readBack("TARGETS"));
    EXPECT_TRUE(targets.contains(QStringLiteral("image/bmp"))) << targets.toStdString();
}

TEST(XClipboard, OtherProgramsReadWhatWeWrite) {
    ASSERT_TRUE(Clipboard::instance().trySetText(QStringLiteral("copied ✓ text")));
    EXPECT_EQ(QString::fromUtf8(readBack("UTF8_STRING")), "copied ✓ text");
    const QByteArray png("\x89PNG\r\n\x1a\nimage", 13);
    ASSERT_TRUE(Clipboard::instance().setPng(png));
    EXPECT_EQ(readBack("image/png"), png);
}

class XEditor : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes) {
        auto& s = make();
        s.initEditorWithNodes(std::move(nodes));
        frame();
        return s;
    }
    QString bodyText(int i) const {
        QList<NodePtr> body;
        for (const auto& n : state->document()->nodes())
            if (!blocks::isVirtualNodeId(n->id())) body << n;
        const auto* t = asText(body.value(i));
        return t ? t->text().text() : QString();
    }
};

TEST_F(XEditor, CopyReachesOtherProgramsAndTheirHtmlPastesFormatted) {
    InternalRichClipboard::clear();
    open({para("a", "first line"), para("b", "second line"), para("x", "")});
    state->setSelection(DocumentSelection{DocumentPosition::text("a", 6), DocumentPosition::text("b", 6)});
    coro::waitFor(state->clipboard().copySelectionToClipboardFromContextMenu());
    EXPECT_EQ(QString::fromUtf8(readBack("UTF8_STRING")), "line\nsecond");

    offer("text/html", "<p>Some <b>bold</b> words</p>");
    caret("x", 0);
    coro::waitFor(state->clipboard().handleCtrlVPasteAsync());
    frame();
    EXPECT_EQ(bodyText(2), "Some bold words");
}

// A copied decoration as other programs see it: the scheme and compact JSON
// that jq reads; text of another program pastes nothing. Last: once another
// program has offered text, this process cannot take the selection back.
TEST(XClipboardDecorations, CrossTheClipboardAsSchemeAndJson) {
    Decoration d;
    d.id = QStringLiteral("deco-7");
    d.kind = DecorationKind::stamp;
    d.resourceId = QStringLiteral("stamp-cn-yiyue");
    d.anchor = DecorationAnchor{QStringLiteral("p1"), AnchorRelation::after, 12, -4};
    d.extras = *json::parse(QByteArray(R"({"render":"stamp","text":"已阅"})"));
    DecorationClipboard::instance().copy(d);
    const QByteArray text = readBack(QStringLiteral("UTF8_STRING"));
    ASSERT_TRUE(text.startsWith("tessik-deco://{")) << text.toStdString();
    QProcess jq;
    jq.start(QStringLiteral("jq"), {QStringLiteral("-r"), QStringLiteral("[.kind, .resource_id, .anchor.block_id, .anchor.rel, (.anchor.dx|tostring), .extras.text] | join(\",\")")});
    ASSERT_TRUE(jq.waitForStarted());
    jq.write(text.mid(14));
    jq.closeWriteChannel();
    ASSERT_TRUE(jq.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(jq.readAllStandardOutput()).trimmed(), QStringLiteral("stamp,stamp-cn-yiyue,p1,after,12,已阅"));

    // Our own text is on offer until xclip's arrives: wait for that text.
    auto offerText = [](const QByteArray& utf8) {
        offer(QStringLiteral("UTF8_STRING"), utf8);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && Clipboard::instance().text() != QString::fromUtf8(utf8)) spin(20);
        ASSERT_EQ(Clipboard::instance().text(), QString::fromUtf8(utf8));
    };
    Decoration moved = d;
    moved.anchor.dx = 99;
    offerText("tessik-deco://" + json::dump(moved.toJson()));
    EXPECT_EQ(DecorationClipboard::instance().tryPasteFromSystem(), moved);
    for (const QByteArray& foreign : {QByteArray("just words"), QByteArray("tessik-deco://[1,2]"), QByteArray("tessik-deco://{\"id\":1}")}) {
        offerText(foreign);
        EXPECT_FALSE(DecorationClipboard::instance().tryPasteFromSystem()) << foreign.toStdString();
    }
}

}  // namespace x_clipboard_helper

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
