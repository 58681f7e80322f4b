// Every QML file of the app's module compiles. A file that does not (a
// property that no longer exists, a misspelt type) fails only where it is
// loaded, and a view built from it, a board or a drawing's panel, then
// vanishes silently; many are loaded only by journeys through the binary.
#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

TEST(QmlModuleFiles, EveryFileCompiles) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    int files = 0;
    QStringList failures;
    QDirIterator it(QStringLiteral(":/qt/qml/Tessik"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        // Compiling is enough: creating would need each file's required
        // properties and the services behind them.
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path), QQmlComponent::PreferSynchronous);
        if (component.isError()) failures << path + QStringLiteral(": ") + component.errorString();
    }
    EXPECT_GT(files, 250) << "the module's files are where this test looks";
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}
