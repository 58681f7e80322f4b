// The address field: its state driven as the view drives it, and the view on
// the offscreen platform with real keys, the scheme menu and the message line.
#include "utils/bilingual.h"
#include "widgets/dialogs/dialog_theme.h"
#include "widgets/text_controller.h"
#include "widgets/url_input_field.h"

#include <gtest/gtest.h>
#include "support/quick_items.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace url_input_field_test {

const QString kWarning = QStringLiteral("Unencrypted protocol; use only on local or trusted networks");
const QString kInvalid = QStringLiteral("Invalid URL format");

class UrlFieldState : public ::testing::Test {
protected:
    void TearDown() override { setInterfaceChinese(false); }
    // Made as QML makes it: inputs first, then completion.
    UrlInputFieldState& make(std::optional<QString> initial, TextController* controller = nullptr) {
        state = std::make_unique<UrlInputFieldState>();
        reports.clear();
        state->classBegin();
        state->setInitialValue(std::move(initial));
        state->setController(controller);
        state->componentComplete();
        QObject::connect(state.get(), &UrlInputFieldState::urlChanged, [this](const QString& url) { reports << url; });
        return *state;
    }
    // Focus in and out, as leaving the field does.
    void leave() {
        state->focusChanged(true);
        state->focusChanged(false);
    }

    std::unique_ptr<UrlInputFieldState> state;
    QStringList reports;
};

TEST_F(UrlFieldState, AnAddressInCapitalsKeepsItsCaseAndLosesItsSlashOnLeaving) {
    UrlInputFieldState& s = make(QStringLiteral("HTTPS://Example.COM/Remote.php/"));
    EXPECT_EQ(s.scheme(), QStringLiteral("https"));
    EXPECT_EQ(s.hostPath(), QStringLiteral("Example.COM/Remote.php/"));
    EXPECT_TRUE(reports.isEmpty()) << "the starting address is no change";
    leave();
    EXPECT_EQ(s.hostPath(), QStringLiteral("Example.COM/Remote.php"));
    EXPECT_EQ(reports, QStringList{"https://Example.COM/Remote.php"});
    EXPECT_EQ(s.message(), QString());
}

TEST_F(UrlFieldState, APastedSchemeMovesOutOfTheTextAndHttpToAnotherMachineWarns) {
    UrlInputFieldState& s = make(std::nullopt);
    s.edit(QStringLiteral("http://192.168.1.20:8080"));
    EXPECT_EQ(s.scheme(), QStringLiteral("http"));
    EXPECT_EQ(s.hostPath(), QStringLiteral("192.168.1.20:8080"));
    EXPECT_EQ(s.message(), kWarning);
    EXPECT_EQ(reports, QStringList{"http://192.168.1.20:8080"});

    s.edit(QStringLiteral("HTTPS://192.168.1.20:8080"));
    EXPECT_EQ(s.scheme(), QStringLiteral("https"));
    EXPECT_EQ(s.message(), QString());

    UrlInputFieldState& local = make(std::nullopt);
    local.edit(QStringLiteral("http://localhost:8080"));
    EXPECT_EQ(local.scheme(), QStringLiteral("http"));
    EXPECT_EQ(local.hostPath(), QStringLiteral("localhost:8080"));
    EXPECT_EQ(local.message(), QString()) << "this machine is no risk";
}

TEST_F(UrlFieldState, TheWarningFollowsTheUsersChoiceNotTheStartingAddress) {
    UrlInputFieldState& s = make(QStringLiteral("http://files.example.com"));
    EXPECT_EQ(s.scheme(), QStringLiteral("http"));
    EXPECT_EQ(s.message(), QString());
    s.pickScheme(QStringLiteral("http"));
    EXPECT_EQ(s.message(), QString());
    EXPECT_TRUE(reports.isEmpty()) << "picking the scheme in use does nothing";
    s.pickScheme(QString());
    EXPECT_TRUE(reports.isEmpty()) << "a dismissed menu does nothing";
    s.pickScheme(QStringLiteral("https"));
    s.pickScheme(QStringLiteral("http"));
    EXPECT_EQ(s.message(), kWarning);
    EXPECT_EQ(reports, (QStringList{"https://files.example.com", "http://files.example.com"}));

    // The warning hides while the host is this machine and comes back after.
    s.edit(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.message(), QString());
    s.edit(QStringLiteral("files.example.com"));
    EXPECT_EQ(s.message(), kWarning);

    // Typing the prefix again warns too.
    UrlInputFieldState& again = make(QStringLiteral("http://files.example.com"));
    again.edit(QStringLiteral("http://files.example.com"));
    EXPECT_EQ(again.message(), kWarning);
}

TEST_F(UrlFieldState, AnEmptyFieldReportsNothingAndNeverAnError) {
    UrlInputFieldState& s = make(std::nullopt);
    leave();
    EXPECT_EQ(reports, QStringList{QString()}) << "not \"https://\"";
    EXPECT_EQ(s.fullUrl(), QString());
    s.edit(QStringLiteral("   "));
    leave();
    EXPECT_EQ(s.message(), QString());
}

TEST_F(UrlFieldState, ABadAddressShowsOnLeavingIsStillReportedAndGoesWithTheNextKey) {
    for (const char* text : {"/dav", ":8080", "host:port/dav", "exa mple.com"}) {
        SCOPED_TRACE(text);
        UrlInputFieldState& s = make(std::nullopt);
        s.edit(QString::fromLatin1(text));
        EXPECT_EQ(s.message(), QString()) << "no error while typing";
        leave();
        EXPECT_EQ(s.message(), kInvalid);
        EXPECT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports.last(), s.fullUrl()) << "the owner still gets the address";
        s.edit(s.hostPath() + QStringLiteral("x"));
        EXPECT_EQ(s.message(), QString());
    }
    setInterfaceChinese(true);
    UrlInputFieldState& zh = make(std::nullopt);
    zh.edit(QStringLiteral(":8080"));
    leave();
    EXPECT_EQ(zh.message(), QStringLiteral("URL 格式无效"));
    zh.edit(QStringLiteral("http://192.168.1.2"));
    EXPECT_EQ(zh.message(), QStringLiteral("URL 格式无效")) << "a scheme prefix leaves the error in place";
}

TEST_F(UrlFieldState, TheOutsideControllerFollowsAndIsFollowed) {
    TextController controller;
    controller.setText(QStringLiteral("https://dav.example.com"));
    UrlInputFieldState& s = make(QStringLiteral("https://ignored.example"), &controller);
    EXPECT_EQ(s.hostPath(), QStringLiteral("dav.example.com"));

    s.edit(QStringLiteral("dav.example.org"));
    EXPECT_EQ(controller.text(), QStringLiteral("https://dav.example.org"));
    reports.clear();

    // Written from outside: taken in, not reported, never a warning.
    controller.setText(QStringLiteral("http://other.example/dav"));
    EXPECT_EQ(s.scheme(), QStringLiteral("http"));
    EXPECT_EQ(s.hostPath(), QStringLiteral("other.example/dav"));
    EXPECT_EQ(s.message(), QString());
    EXPECT_TRUE(reports.isEmpty());

    s.setInitialValue(QStringLiteral("https://initial.example"));
    EXPECT_EQ(s.hostPath(), QStringLiteral("other.example/dav")) << "with a controller the initial value is ignored";

    TextController replacement;
    replacement.setText(QStringLiteral("https://new.example"));
    s.setController(&replacement);
    EXPECT_EQ(s.hostPath(), QStringLiteral("new.example"));
    controller.setText(QStringLiteral("https://old.example"));
    EXPECT_EQ(s.hostPath(), QStringLiteral("new.example")) << "the old controller is no longer heard";

    s.setController(nullptr);
    EXPECT_EQ(s.hostPath(), QStringLiteral("initial.example"));
    s.setInitialValue(QStringLiteral("http://second.example"));
    EXPECT_EQ(s.hostPath(), QStringLiteral("second.example"));
    EXPECT_TRUE(reports.isEmpty());
}

const char* kScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 480; height: 300
    required property DialogTheme theme
    property string lastReport: "-"
    color: theme.surface
    Column {
        x: 20; y: 30; width: 400; spacing: 16
        UrlInputField {
            id: field
            objectName: "dav"
            theme: win.theme
            label: "WebDAV address"
            hintText: "dav.example.com/remote.php/dav"
            onUrlChanged: url => win.lastReport = url
        }
        Rectangle { objectName: "elsewhere"; width: 100; height: 30; activeFocusOnTab: true }
    }
}
)";

class UrlFieldView : public ::testing::Test {
protected:
    void SetUp() override {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/UrlFieldScene.qml")));
        root.reset(component.createWithInitialProperties({{"theme", QVariant::fromValue(&theme)}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    }
    void TearDown() override { root.reset(); }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* item(const QString& name) const { return quick_items::find(window()->contentItem(), name); }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    QPoint centre(QQuickItem* it) const { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }
    static void pump() {
        for (int i = 0; i < 5; ++i) QTest::qWait(10);
    }

    DialogTheme theme{DialogTheme::current()};
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

TEST_F(UrlFieldView, TypingAPrefixSwitchingTheSchemeAndLeaving) {
    QQuickItem* input = item(QStringLiteral("davInput"));
    ASSERT_TRUE(input);
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre(input));
    pump();
    ASSERT_TRUE(input->hasActiveFocus());
    for (const QChar c : QStringLiteral("http://192.168.1.20:8080/dav/")) QTest::keyClick(window(), c.toLatin1());
    pump();
    EXPECT_EQ(text(QStringLiteral("davInput")), QStringLiteral("192.168.1.20:8080/dav/"));
    EXPECT_EQ(text(QStringLiteral("urlScheme")), QStringLiteral("http://"));
    EXPECT_TRUE(item(QStringLiteral("urlMessage"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("urlMessage")), kWarning);
    EXPECT_EQ(root->property("lastReport").toString(), QStringLiteral("http://192.168.1.20:8080/dav/"));

    // The menu opens at the field's lower right corner, 200 wide.
    QQuickItem* swap = item(QStringLiteral("urlSchemeSwitch"));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre(swap));
    pump();
    QObject* menu = root->findChild<QObject*>(QStringLiteral("urlSchemeMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->property("opened").toBool());
    auto* menuItem = menu->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(menuItem);
    EXPECT_DOUBLE_EQ(menu->property("width").toDouble(), 200);
    const QPointF menuTopLeft = menuItem->parentItem()->mapToScene(QPointF(0, 0));
    const QPointF fieldCorner = input->mapToScene(QPointF(input->width(), input->height()));
    EXPECT_NEAR(menuTopLeft.x() + 200, fieldCorner.x(), 1.0);
    EXPECT_NEAR(menuTopLeft.y(), fieldCorner.y() - 8, 1.0);
    QQuickItem* https = item(QStringLiteral("urlScheme_https"));
    if (!https) https = quick_items::find(menuItem, QStringLiteral("urlScheme_https"));
    ASSERT_TRUE(https);
    EXPECT_DOUBLE_EQ(https->height(), 48);
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre(https));
    pump();
    EXPECT_EQ(text(QStringLiteral("urlScheme")), QStringLiteral("https://"));
    EXPECT_FALSE(item(QStringLiteral("urlMessage"))->isVisible());
    // The open menu took the focus, and leaving took the slash off.
    EXPECT_EQ(text(QStringLiteral("davInput")), QStringLiteral("192.168.1.20:8080/dav"));
    EXPECT_EQ(root->property("lastReport").toString(), QStringLiteral("https://192.168.1.20:8080/dav"));

    // A bad port shows once Tab leaves the field.
    input->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : QStringLiteral("dav.example.com:port")) QTest::keyClick(window(), c.toLatin1());
    QTest::keyClick(window(), Qt::Key_Tab);
    pump();
    EXPECT_FALSE(input->hasActiveFocus());
    EXPECT_EQ(text(QStringLiteral("urlMessage")), kInvalid);
    EXPECT_EQ(root->property("lastReport").toString(), QStringLiteral("https://dav.example.com:port"));
}

}  // namespace url_input_field_test
