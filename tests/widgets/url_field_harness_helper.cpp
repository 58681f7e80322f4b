// Opens the address field in a window, for screenshots and walks by hand:
//   url_field_harness_helper [--zh] [--dark]
// A WebDAV address that starts filled in and an empty AI endpoint with a hint;
// each address a field reports is printed and shown under the fields.
#include "theme/theme_config.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/dialog_theme.h"

#include <QtCore/QCommandLineParser>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickWindow>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

const char* kWindow = R"(
import QtQuick
import Tessik
Window {
    id: win
    required property DialogTheme theme
    required property bool chinese
    width: 640; height: 420
    visible: true
    title: "Tessik Notes"
    color: theme.surface
    function report(url) {
        shown.text = url
        console.log("reported: " + url)
    }
    Column {
        x: 40; y: 40; width: 440; spacing: 24
        Text {
            text: win.chinese ? "同步与 AI 地址" : "Sync and AI addresses"
            font.pixelSize: 18
            font.family: win.theme.fontFamily
            color: win.theme.onSurface
        }
        UrlInputField {
            objectName: "webdav"
            theme: win.theme
            label: win.chinese ? "WebDAV 地址" : "WebDAV address"
            hintText: "dav.example.com/remote.php/dav"
            initialValue: "https://dav.example.com/remote.php/dav/"
            prefixIcon: "public"
            onUrlChanged: url => win.report(url)
        }
        UrlInputField {
            objectName: "endpoint"
            theme: win.theme
            label: win.chinese ? "AI 服务地址" : "AI endpoint"
            hintText: "localhost:11434"
            onUrlChanged: url => win.report(url)
        }
        Text {
            id: shown
            objectName: "reported"
            font.pixelSize: 13
            font.family: win.theme.fontFamily
            color: win.theme.onSurfaceVariant
        }
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({QStringLiteral("dark"), QStringLiteral("dark theme")});
    args.addOption({QStringLiteral("zh"), QStringLiteral("Chinese texts")});
    args.process(app);
    const bool chinese = args.isSet(QStringLiteral("zh"));
    setInterfaceChinese(chinese);
    const bool dark = args.isSet(QStringLiteral("dark"));
    DialogTheme::setAppThemeSource([dark] { return dark ? QVTheme::getDarkTheme() : QVTheme::getLightTheme(); });
    DialogTheme theme(DialogTheme::current());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/harness/UrlFields.qml")));
    std::unique_ptr<QObject> window(
        component.createWithInitialProperties({{"theme", QVariant::fromValue(&theme)}, {"chinese", chinese}}));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    return app.exec();
}
