// The item map that a driver outside the process reads to know where to
// click: only named items, in window coordinates, shown only when a user
// could see them, focus where the keyboard is, no password text, and the
// pieces an item paints itself. It is written only when asked for.
#include "app/item_map_writer.h"
#include "app/home_page/page_snack.h"
#include "support/shell_doubles.h"
#include "widgets/common/passing_texts.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <csignal>

namespace tessik::detail_item_map_writer_test {

// Paints two pieces of its own and lists them as the editor lists blocks.
class PaintedPieces : public QQuickItem {
    Q_OBJECT
public:
    Q_INVOKABLE QVariantList itemMapParts() const {
        return {QVariantMap{{"name", "piece0"}, {"x", 0}, {"y", 0}, {"width", 50}, {"height", 10}, {"text", "first"},
                            {"caret", true}},
                QVariantMap{{"name", "piece1"}, {"x", 0}, {"y", 200}, {"width", 50}, {"height", 10}}};
    }
};

const char* kScene = R"(
import QtQuick
import Tessik.MapTest
Window {
    width: 400; height: 300; visible: true
    Item {
        objectName: "panel"; x: 10; y: 20; width: 200; height: 100
        Rectangle { objectName: "box"; x: 5; y: 5; width: 40; height: 30 }
        Item { width: 10; height: 10; Rectangle { objectName: "inUnnamed"; width: 3; height: 3 } }
        Rectangle { objectName: "transparent"; opacity: 0; width: 10; height: 10 }
        Item { visible: false; Rectangle { objectName: "underHidden"; width: 10; height: 10 } }
        Item {
            objectName: "clipper"; x: 100; y: 0; width: 50; height: 50; clip: true
            Rectangle { objectName: "halfOut"; x: 25; y: 0; width: 50; height: 20 }
            Rectangle { objectName: "allOut"; x: 60; y: 0; width: 20; height: 20 }
        }
    }
    Text { objectName: "label"; x: 0; y: 150; text: "Hello 你好" }
    Text { objectName: "marks"; x: 0; y: 250; text: "a \"quote\", a \\ and\nlines\t\u0001 \u00e9" }
    Rectangle {
        objectName: "field"; x: 0; y: 180; width: 120; height: 30
        property alias input: secret
        TextInput { id: secret; objectName: "secret"; anchors.fill: parent; echoMode: TextInput.Password; text: "sesame" }
    }
    TextInput { objectName: "plain"; x: 200; y: 180; width: 100; height: 30; text: "visible words"; enabled: false }
    PaintedPieces { objectName: "pieces"; x: 300; y: 10; width: 60; height: 100 }
    Item {
        objectName: "rail"; x: 250; y: 200; width: 140; height: 90
        Text { y: 0; width: 40; elide: Text.ElideRight; text: "Appearance & Language" }
        Text { y: 20; width: 130; elide: Text.ElideRight; text: "Fits" }
        Text { y: 40; width: 140; wrapMode: Text.Wrap; maximumLineCount: 1; text: "one line of many words that wrap past it" }
        Text { y: 60; width: 40; elide: Text.ElideRight; visible: false; text: "Hidden and cut" }
    }
}
)";

Json entry(const Json& window, const std::string& name) {
    for (const Json& i : window["items"]) {
        if (i["name"] == name) return i;
    }
    return Json();
}

class ItemMapWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        qmlRegisterType<PaintedPieces>("Tessik.MapTest", 1, 0, "PaintedPieces");
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/MapScene.qml")));
        root.reset(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        shell_test::pump();
    }
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
};

// Texts cut short where they show are listed with the named item they lie
// in, whatever their own name; a text that fits or is hidden is not.
TEST_F(ItemMapWriterTest, ListsTheTextsThatShowCutShort) {
    const Json map = ItemMapWriter::describe(*window);
    QStringList cut;
    for (const Json& i : map["items"]) {
        if (i["name"] != "cutText") continue;
        cut << json::str(i, "within") + QLatin1Char(':') + json::str(i, "text");
        EXPECT_EQ(i["visible"], true);
    }
    EXPECT_EQ(cut, (QStringList{QStringLiteral("rail:Appearance & Language"),
                                QStringLiteral("rail:one line of many words that wrap past it")}));
}

TEST_F(ItemMapWriterTest, ListsNamedItemsWhereAndWhetherTheyShow) {
    window->findChild<QQuickItem*>(QStringLiteral("secret"))->forceActiveFocus();
    shell_test::pump();
    const Json map = ItemMapWriter::describe(*window);
    EXPECT_EQ(map["width"], 400);
    EXPECT_EQ(map["height"], 300);

    struct Case {
        const char* name;
        int x, y, width, height;
        bool visible;
    };
    // Window coordinates; a clipped item gives the part that shows.
    for (const Case& c : {Case{"panel", 10, 20, 200, 100, true}, Case{"box", 15, 25, 40, 30, true},
                          Case{"inUnnamed", 10, 20, 3, 3, true}, Case{"transparent", 10, 20, 10, 10, false},
                          Case{"underHidden", 10, 20, 10, 10, false}, Case{"halfOut", 135, 20, 25, 20, true},
                          Case{"allOut", 170, 20, 20, 20, false}}) {
        SCOPED_TRACE(c.name);
        const Json e = entry(map, c.name);
        ASSERT_TRUE(e.is_object());
        EXPECT_EQ(e["visible"], c.visible);
        EXPECT_EQ(QRect(e["x"], e["y"], e["width"], e["height"]), QRect(c.x, c.y, c.width, c.height));
    }
    for (const Json& i : map["items"]) EXPECT_FALSE(json::str(i, "name").isEmpty()) << "unnamed items stay out";

    // The focus is on the field's input, and so inside the field.
    EXPECT_EQ(entry(map, "secret")["focus"], true);
    EXPECT_EQ(entry(map, "field")["focus"], true);
    EXPECT_EQ(entry(map, "panel")["focus"], false);
    // Texts as shown, but never what a password field holds.
    EXPECT_EQ(json::str(entry(map, "label"), "text"), QStringLiteral("Hello 你好"));
    EXPECT_EQ(json::str(entry(map, "plain"), "text"), QStringLiteral("visible words"));
    EXPECT_EQ(json::str(entry(map, "marks"), "text"), QStringLiteral("a \"quote\", a \\ and\nlines\t\u0001 \u00e9"));
    EXPECT_EQ(entry(map, "plain")["enabled"], false);
    EXPECT_FALSE(entry(map, "secret").contains("text"));
    EXPECT_FALSE(entry(map, "field").contains("text"));
    EXPECT_FALSE(json::dump(map).contains("sesame"));
}

TEST_F(ItemMapWriterTest, GivesThePiecesAnItemPaintsItself) {
    const Json map = ItemMapWriter::describe(*window);
    const Json first = entry(map, "piece0");
    EXPECT_EQ(QRect(first["x"], first["y"], first["width"], first["height"]), QRect(300, 10, 50, 10));
    EXPECT_EQ(first["visible"], true);
    EXPECT_EQ(first["focus"], true);
    EXPECT_EQ(json::str(first, "text"), QStringLiteral("first"));
    // Outside the item it is not drawn.
    EXPECT_EQ(entry(map, "piece1")["visible"], false);
}

// Items of one QML type share what the walk learns of the type, never their
// values: one field of a type hides its password and the next shows its text.
// A popup's item takes the popup's name, and a checked state comes from a
// declared property or, as QObject::property gives it, a dynamic one.
TEST(ItemMapWriterClasses, ItemsOfOneTypeKeepTheirOwnValues) {
    const char* scene = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 400; height: 300; visible: true
    component Field: TextInput { width: 100; height: 20 }
    component Box: Rectangle {
        property alias input: inner
        property alias text: inner.text
        width: 100; height: 20
        TextInput { id: inner; anchors.fill: parent }
    }
    Column {
        Field { objectName: "plainA"; text: "first words" }
        Field { objectName: "secretB"; text: "sesame"; echoMode: TextInput.Password }
        Field { objectName: "plainC"; text: "last words" }
        Box { objectName: "boxD"; text: "boxed words" }
        Box { objectName: "secretBoxE"; text: "sesame"; input.echoMode: TextInput.Password }
        CheckBox { objectName: "ticked"; checked: true }
        CheckBox { objectName: "unticked"; checked: false }
        Item { objectName: "plain"; width: 10; height: 10 }
        Item { objectName: "dynamic"; width: 10; height: 10 }
    }
    Popup { objectName: "namedPopup"; visible: true; x: 200; y: 100; width: 50; height: 40 }
}
)";
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(scene, QUrl(QStringLiteral("qrc:/test/MapClasses.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    window->findChild<QQuickItem*>(QStringLiteral("dynamic"))->setProperty("checked", true);
    shell_test::pump();
    // Twice: a second walk must not reuse the first one's values either.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Json map = ItemMapWriter::describe(*window);
        for (const char* name : {"plainA", "plainC"}) EXPECT_TRUE(entry(map, name).contains("text")) << name;
        EXPECT_EQ(json::str(entry(map, "plainA"), "text"), QStringLiteral("first words"));
        EXPECT_EQ(json::str(entry(map, "plainC"), "text"), QStringLiteral("last words"));
        EXPECT_EQ(json::str(entry(map, "boxD"), "text"), QStringLiteral("boxed words"));
        EXPECT_FALSE(entry(map, "secretB").contains("text"));
        EXPECT_FALSE(entry(map, "secretBoxE").contains("text"));
        EXPECT_FALSE(json::dump(map).contains("sesame"));
        EXPECT_EQ(entry(map, "ticked")["checked"], true);
        EXPECT_EQ(entry(map, "unticked")["checked"], false);
        EXPECT_FALSE(entry(map, "plain").contains("checked"));
        EXPECT_EQ(entry(map, "dynamic")["checked"], true);
        const Json popup = entry(map, "namedPopup");
        ASSERT_TRUE(popup.is_object());
        EXPECT_EQ(QRect(popup["x"], popup["y"], popup["width"], popup["height"]), QRect(200, 100, 50, 40));
    }
}

// Many types seen for the first time in one walk, each box's field of a type
// of its own: the table of types grows while a box's facts are still read.
TEST(ItemMapWriterClasses, ABoxReadAfterItsFieldsTypeIsLearntKeepsItsValues) {
    QString scene = QStringLiteral("import QtQuick\nWindow {\n    width: 400; height: 300; visible: true\n");
    constexpr int kBoxes = 100;
    for (int i = 0; i < kBoxes; ++i) {
        scene += QStringLiteral("    component In%1: TextInput {}\n"
                                "    component Box%1: Item {\n"
                                "        property alias input: inner\n"
                                "        property alias text: inner.text\n"
                                "        property bool checked: true\n"
                                "        width: 4; height: 2\n"
                                "        In%1 { id: inner; anchors.fill: parent }\n"
                                "    }\n")
                     .arg(i);
    }
    scene += QStringLiteral("    Column {\n");
    for (int i = 0; i < kBoxes; ++i) scene += QStringLiteral("        Box%1 { objectName: \"box%1\"; text: \"words %1\" }\n").arg(i);
    scene += QStringLiteral("    }\n}\n");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(scene.toUtf8(), QUrl(QStringLiteral("qrc:/test/MapManyClasses.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    shell_test::pump();
    const Json map = ItemMapWriter::describe(*window);
    for (int i = 0; i < kBoxes; ++i) {
        const std::string name = "box" + std::to_string(i);
        SCOPED_TRACE(name);
        EXPECT_EQ(json::str(entry(map, name), "text"), QStringLiteral("words %1").arg(i));
        EXPECT_EQ(entry(map, name)["checked"], true);
    }
}

// A pane still scrolling is told, so a driver reads where things are once it rests.
TEST(ItemMapWriterClasses, SaysWhileAPaneIsStillScrolling) {
    const char* scene = R"(
import QtQuick
Window {
    width: 200; height: 200; visible: true
    Flickable {
        objectName: "pane"; anchors.fill: parent; contentHeight: 5000
        Rectangle { objectName: "row"; width: 100; height: 40 }
    }
}
)";
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(scene, QUrl(QStringLiteral("qrc:/test/MapMoving.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    auto* pane = window->findChild<QQuickItem*>(QStringLiteral("pane"));
    ASSERT_TRUE(pane);
    shell_test::pump();
    EXPECT_EQ(ItemMapWriter::describe(*window)["moving"], false);
    QMetaObject::invokeMethod(pane, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -3000));
    ASSERT_TRUE(pane->property("moving").toBool());
    EXPECT_EQ(ItemMapWriter::describe(*window)["moving"], true);
    QMetaObject::invokeMethod(pane, "cancelFlick");
    shell_test::pump();
    EXPECT_EQ(ItemMapWriter::describe(*window)["moving"], false);
}

// Nothing exists without the variable; with it, a first map tells the driver
// it may ask, and each ask is answered with the windows as drawn.
TEST_F(ItemMapWriterTest, IsWrittenOnlyWhenAskedFor) {
    qunsetenv(ItemMapWriter::kVariable);
    QObject owner;
    EXPECT_EQ(ItemMapWriter::installFromEnvironment(&owner), nullptr);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.json"));
    qputenv(ItemMapWriter::kVariable, path.toUtf8());
    ItemMapWriter* writer = ItemMapWriter::installFromEnvironment(&owner);
    qunsetenv(ItemMapWriter::kVariable);
    ASSERT_NE(writer, nullptr);
    auto read = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? json::parse(f.readAll()).value_or(Json()) : Json();
    };
    EXPECT_EQ(read()["answered"], 0);
    shell_test::pump();
    EXPECT_EQ(read()["answered"], 0) << "no map is written unasked";

    ::raise(SIGUSR1);
    ASSERT_TRUE(shell_test::pumpUntil([&read] { return read()["answered"] == 1; }));
    const Json map = read();
    ASSERT_EQ(map["windows"].size(), 1u);
    EXPECT_TRUE(entry(map["windows"][0], "box").is_object());
}

// The map is the frame as drawn: a change that comes once the frame is
// drawn, before the writer hears of it, is not in that map with the layouts
// it moves not yet redone. Here a column's first box grows just after the
// frame; the box under it moves only at the next frame's layout.
TEST_F(ItemMapWriterTest, GivesTheFrameAsDrawnNotAChangeAfterIt) {
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Window {
    width: 200; height: 300; visible: true
    Column {
        Rectangle { objectName: "upper"; width: 100; height: 40 }
        Rectangle { objectName: "lower"; width: 100; height: 20 }
    }
}
)",
                      QUrl(QStringLiteral("qrc:/test/ColumnScene.qml")));
    std::unique_ptr<QObject> scene(component.create());
    ASSERT_TRUE(scene) << component.errorString().toStdString();
    auto* columnWindow = qobject_cast<QQuickWindow*>(scene.get());
    ASSERT_TRUE(columnWindow);
    root.reset();  // only the column's window is shown
    shell_test::pump();
    auto* upper = columnWindow->findChild<QQuickItem*>(QStringLiteral("upper"));
    ASSERT_TRUE(upper);
    const auto grow = QObject::connect(
            columnWindow, &QQuickWindow::frameSwapped, columnWindow, [upper] { upper->setHeight(upper->height() + 50); },
            Qt::QueuedConnection);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.json"));
    qputenv(ItemMapWriter::kVariable, path.toUtf8());
    QObject owner;
    ASSERT_NE(ItemMapWriter::installFromEnvironment(&owner), nullptr);
    qunsetenv(ItemMapWriter::kVariable);
    auto read = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? json::parse(f.readAll()).value_or(Json()) : Json();
    };
    for (int ask = 1; ask <= 3; ++ask) {
        ::raise(SIGUSR1);
        ASSERT_TRUE(shell_test::pumpUntil([&] { return read()["answered"] == ask; }));
        const Json map = read();
        ASSERT_EQ(map["windows"].size(), 1u);
        const Json u = entry(map["windows"][0], "upper");
        const Json l = entry(map["windows"][0], "lower");
        EXPECT_EQ(l["y"].get<int>(), u["y"].get<int>() + u["height"].get<int>())
                << "ask " << ask << ": the box under a grown one where no frame showed it";
    }
    QObject::disconnect(grow);
}

// A sub-window's process inherits the main window's variable: it writes a
// file of its own beside it and names its pid, so the two never overwrite
// each other and a driver knows whom to ask.
TEST_F(ItemMapWriterTest, ASubWindowsProcessWritesBesideTheMainWindowsFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.json"));
    qputenv(ItemMapWriter::kVariable, path.toUtf8());
    QObject owner;
    ASSERT_NE(ItemMapWriter::installFromEnvironment(&owner, QStringLiteral("guide")), nullptr);
    qunsetenv(ItemMapWriter::kVariable);
    EXPECT_FALSE(QFile::exists(path));
    QFile f(path + QStringLiteral(".guide"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Json map = json::parse(f.readAll()).value_or(Json());
    EXPECT_EQ(map.value("pid", qint64(0)), QCoreApplication::applicationPid());
}

// A snack shown and gone between two asks is in the next map all the same,
// with the number it was shown under; only the last few are kept, and
// nothing is recorded when no map is written.
TEST_F(ItemMapWriterTest, TextsShownForAMomentAreKeptForTheNextMap) {
    auto timers = std::make_shared<ManualTimerSource>();
    PageSnack snack(timers);
    snack.show(QStringLiteral("before any map"));
    timers->advance(std::chrono::seconds(2));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.json"));
    qputenv(ItemMapWriter::kVariable, path.toUtf8());
    auto owner = std::make_unique<QObject>();
    ASSERT_NE(ItemMapWriter::installFromEnvironment(owner.get()), nullptr);
    qunsetenv(ItemMapWriter::kVariable);
    auto read = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? json::parse(f.readAll()).value_or(Json()) : Json();
    };
    auto ask = [&](int answered) {
        ::raise(SIGUSR1);
        EXPECT_TRUE(shell_test::pumpUntil([&] { return read()["answered"] == answered; }));
        return read()["passing"];
    };
    EXPECT_EQ(read()["passing"]["count"], 0);

    snack.show(QStringLiteral("Saved"));
    timers->advance(std::chrono::seconds(2));
    ASSERT_FALSE(snack.shown());
    snack.show(QString());  // an empty text shows nothing
    passing_texts::shown(QStringLiteral("tagCenterSnackText"), QStringLiteral("Applied \"x\" 你好"));
    Json passing = ask(1);
    EXPECT_EQ(passing["count"], 2);
    ASSERT_EQ(passing["texts"].size(), 2u);
    EXPECT_EQ(passing["texts"][0], (Json{{"number", 1}, {"name", "snackBar"}, {"text", "Saved"}}));
    EXPECT_EQ(passing["texts"][1], (Json{{"number", 2}, {"name", "tagCenterSnackText"}, {"text", "Applied \"x\" 你好"}}));

    for (int i = 0; i < 40; ++i) snack.show(QStringLiteral("message %1").arg(i));
    passing = ask(2);
    EXPECT_EQ(passing["count"], 42);
    ASSERT_EQ(passing["texts"].size(), 32u);
    EXPECT_EQ(passing["texts"][0]["number"], 11);
    EXPECT_EQ(passing["texts"][31], (Json{{"number", 42}, {"name", "snackBar"}, {"text", "message 39"}}));

    // Gone with its writer: a text shown afterwards goes nowhere.
    owner.reset();
    snack.show(QStringLiteral("after the writer"));
    EXPECT_EQ(read()["passing"]["count"], 42);
}

}  // namespace tessik::detail_item_map_writer_test

#include "item_map_writer_test.moc"
