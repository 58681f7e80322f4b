#include "widgets/dialogs/quick_folder_picker.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace tessik::detail_quick_folder_picker {

QQuickWindow* hostWindow() {
    if (auto* w = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow())) return w;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible()) return q;
    }
    return nullptr;
}

QQmlEngine* engineOf(QQuickWindow* window) {
    if (QQmlEngine* e = qmlEngine(window)) return e;
    for (QQuickItem* child : window->contentItem()->childItems()) {
        if (QQmlEngine* e = qmlEngine(child)) return e;
    }
    return nullptr;
}

// The folder itself when it exists, else its nearest existing ancestor.
QString existingStart(const QString& folder) {
    QString start = QDir::cleanPath(QFileInfo(folder.trimmed()).absoluteFilePath());
    while (!QFileInfo(start).isDir()) {
        const QString up = QFileInfo(start).absolutePath();
        if (up == start) return {};
        start = up;
    }
    return start;
}

}  // namespace tessik::detail_quick_folder_picker

QCoro::Task<std::optional<QString>> QuickFolderPicker::pickFolder(QString startFolder) {
    using namespace tessik::detail_quick_folder_picker;
    QQuickWindow* window = hostWindow();
    QQmlEngine* engine = window ? engineOf(window) : nullptr;
    if (!engine) co_return std::nullopt;

    // The keyboard goes back where it was once the chooser closes.
    QPointer<QQuickItem> previousFocus = window->activeFocusItem();
    QQmlComponent component(engine);
    component.setData("import QtQuick.Dialogs\nFolderDialog {}", QUrl(QStringLiteral("qrc:/tessik/FolderChooser.qml")));
    QPointer<QObject> dialog = component.create();
    if (!dialog) {
        qWarning("[FolderPicker] %s", qPrintable(component.errorString()));
        co_return std::nullopt;
    }
    dialog->setParent(window);
    dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
    if (!startFolder.trimmed().isEmpty()) {
        const QString start = existingStart(startFolder);
        if (!start.isEmpty()) dialog->setProperty("currentFolder", QUrl::fromLocalFile(start));
    }

    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* relay = new FolderChooserRelay(dialog);
    QObject::connect(dialog, SIGNAL(accepted()), relay, SLOT(chosen()));
    QObject::connect(dialog, SIGNAL(rejected()), relay, SLOT(dismissed()));
    auto settle = [promise](bool accepted) {
        if (promise->future().isFinished()) return;
        promise->addResult(accepted);
        promise->finish();
    };
    QObject::connect(relay, &FolderChooserRelay::closed, relay, settle);
    QObject::connect(relay, &QObject::destroyed, [settle] { settle(false); });
    QMetaObject::invokeMethod(dialog, "open");

    QFuture<bool> closed = promise->future();
    const bool accepted = co_await closed;
    QString chosen;
    if (accepted && dialog) chosen = dialog->property("selectedFolder").toUrl().toLocalFile();
    if (dialog) dialog->deleteLater();
    if (previousFocus && previousFocus->isVisible()) previousFocus->forceActiveFocus();
    if (chosen.isEmpty()) co_return std::nullopt;
    co_return QDir::cleanPath(chosen);
}

void ensureFolderPicker() {
    if (!FolderPicker::hasInstance()) FolderPicker::setInstance(std::make_unique<QuickFolderPicker>());
}
