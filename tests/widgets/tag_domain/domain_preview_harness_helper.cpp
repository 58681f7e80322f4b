// Opens the review of proposed tag domains in a window, for screenshots and
// walks by hand (the app opens it from the tag facets once a classifier
// proposes domains):
//   domain_preview_harness_helper [--zh] [--dark] [--size WxH] [--source AI|Rule]
// The domains the user applies are printed, or "cancelled".
#include "theme/theme_config.h"
#include "widgets/dialogs/harness_window.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "widgets/tag_domain/domain_preview_dialog.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

TagDomain domain(QString id, QString label, QString icon, QStringList tags) {
    TagDomain d;
    d.id = std::move(id);
    d.label = std::move(label);
    d.labelEn = d.label;
    d.iconName = std::move(icon);
    d.tagIds = std::move(tags);
    return d;
}

QList<TagDomain> fixture(bool zh) {
    auto t = [zh](const char* en, const char* cn) { return QString::fromUtf8(zh ? cn : en); };
    return {domain(QStringLiteral("dev"), t("Software Development", "软件开发"), QStringLiteral("code"),
                   {QStringLiteral("rust"), QStringLiteral("qt"), QStringLiteral("c++"), QStringLiteral("git"),
                    QStringLiteral("code-review")}),
            domain(QStringLiteral("books"), t("Book Notes", "读书笔记"), QStringLiteral("book"),
                   {QStringLiteral("novel"), QStringLiteral("history"), QStringLiteral("essay"), QStringLiteral("读书")}),
            domain(QStringLiteral("health"), t("Health", "健康"), QStringLiteral("health"),
                   {QStringLiteral("running"), QStringLiteral("sleep"), QStringLiteral("diet")}),
            domain(QStringLiteral("travel"), t("Travel", "旅行"), QStringLiteral("travel"),
                   {QStringLiteral("japan"), QStringLiteral("packing-list")})};
}

void print(const QString& line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

QCoro::Task<void> run(QQuickItem* page, bool zh, QString source) {
    const QSet<QString> uncategorized{QStringLiteral("misc"), QStringLiteral("inbox")};
    const auto r = co_await showDomainPreviewDialog(page, fixture(zh), source, uncategorized);
    if (!r) {
        print(QStringLiteral("cancelled"));
        co_return;
    }
    for (const TagDomain& d : *r) print(QStringLiteral("%1: %2 (%3 tags)").arg(d.id, d.label).arg(d.tagIds.size()));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({QStringLiteral("dark"), QStringLiteral("dark theme")});
    args.addOption({QStringLiteral("zh"), QStringLiteral("Chinese texts")});
    args.addOption({QStringLiteral("size"), QStringLiteral("window size"), QStringLiteral("WxH"), QStringLiteral("1000x760")});
    args.addOption({QStringLiteral("source"), QStringLiteral("source label"), QStringLiteral("label"), QStringLiteral("AI")});
    args.process(app);
    const bool zh = args.isSet(QStringLiteral("zh"));
    setInterfaceChinese(zh);
    const bool dark = args.isSet(QStringLiteral("dark"));
    DialogTheme::setAppThemeSource([dark] { return dark ? QVTheme::getDarkTheme() : QVTheme::getLightTheme(); });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("dark"), dark);
    engine.loadData(harness_window::kQml);
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return 1;
    const QStringList size = args.value(QStringLiteral("size")).split(QLatin1Char('x'));
    window->resize(size.value(0).toInt(), size.value(1).toInt());
    auto* page = window->findChild<QQuickItem*>(QStringLiteral("page"));
    const QString source = args.value(QStringLiteral("source"));
    QTimer::singleShot(300, &app, [&] {
        QCoro::connect(run(page, zh, source), &app, [] { QTimer::singleShot(400, qApp, &QCoreApplication::quit); });
    });
    return app.exec();
}
