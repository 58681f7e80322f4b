#include "app/window_geometry.h"
#include "config/app_config.h"
#include "core/app_settings/settings_service.h"
#include "core/math/math_typesetter.h"
#include "l10n/s.h"
#include "platform/keychain.h"
#include "utils/bilingual.h"
#include "utils/coro.h"

#include <QCoro/QCoroTask>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtGui/QScreen>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

struct StartupSettings {
    QString themeMode = QStringLiteral("system");
    QString locale = QStringLiteral("system");
};

StartupSettings loadStartupSettings() {
    StartupSettings out;
    SettingsService& settings = SettingsService::instance();
    try {
        const AppSettings app = coro::waitFor(settings.loadApp());
        out.themeMode = app.themeMode;
        out.locale = app.locale;
    } catch (const std::exception& e) {
        qWarning("[App] settings could not be loaded, using defaults: %s", e.what());
    }
    try {
        const Json ui = coro::waitFor(settings.loadUiAndEditor());
        // The shell's last theme mode takes the place of the app key.
        if (auto mode = json::optStr(ui.value("mode", Json())); mode && !mode->isEmpty()) out.themeMode = *mode;
    } catch (const std::exception& e) {
        qWarning("[App] interface state could not be loaded: %s", e.what());
    }
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tessik"));
    QGuiApplication::setApplicationName(QStringLiteral("tessik-notes"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessik Notes"));
    try {
        AppConfig::init();
    } catch (const std::exception& e) {
        qWarning("[main] AppConfig.init failed: %s", e.what());
    }
    QGuiApplication::setApplicationVersion(AppConfig::version());

    Keychain::installDefault();
    // The formula engines load in the background while the window comes up.
    MathTypesetter::instance().start();
    const StartupSettings startup = loadStartupSettings();
    S::initFromSetting(startup.locale);

    std::optional<QSizeF> screenSize;
    if (QScreen* screen = QGuiApplication::primaryScreen()) screenSize = screen->availableSize().toSizeF();
    const QSize size = window_geometry::initialSize(screenSize);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlContext* ctx = engine.rootContext();
    ctx->setContextProperty(QStringLiteral("initialWidth"), size.width());
    ctx->setContextProperty(QStringLiteral("initialHeight"), size.height());
    ctx->setContextProperty(QStringLiteral("minimumWidth_"), window_geometry::kMinimum.width());
    ctx->setContextProperty(QStringLiteral("minimumHeight_"), window_geometry::kMinimum.height());
    const bool systemDark = QGuiApplication::palette().window().color().lightness() < 128;
    const bool dark = startup.themeMode == QLatin1String("dark") ||
                      (startup.themeMode == QLatin1String("system") && systemDark);
    ctx->setContextProperty(QStringLiteral("darkMode"), dark);
    ctx->setContextProperty(
        QStringLiteral("keychainNotice"),
        Keychain::instance().persistent()
            ? QString()
            : bilingual(QStringLiteral("No keychain service is running: passwords and keys will not be remembered "
                                       "after you quit."),
                        QStringLiteral("未找到钥匙串服务：退出后将不会记住密码和密钥。")));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tessik/app/MainWindow.qml")));
    return app.exec();
}
