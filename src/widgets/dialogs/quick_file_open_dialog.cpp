#include "widgets/dialogs/quick_file_open_dialog.h"

#include "widgets/dialogs/quick_folder_picker.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace tessik::detail_quick_file_open_dialog {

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

// Opens a FileDialog in the given mode and answers the chosen local path.
QCoro::Task<std::optional<QString>> runChooser(bool save, QString title, QString suggestedName) {
    QQuickWindow* window = hostWindow();
    QQmlEngine* engine = window ? engineOf(window) : nullptr;
    if (!engine) co_return std::nullopt;
    QPointer<QQuickItem> previousFocus = window->activeFocusItem();
    QQmlComponent component(engine);
    component.setData("import QtQuick.Dialogs\nFileDialog {}", QUrl(QStringLiteral("qrc:/tessik/FileChooser.qml")));
    QPointer<QObject> dialog = component.create();
    if (!dialog) {
        qWarning("[FileOpenDialog] %s", qPrintable(component.errorString()));
        co_return std::nullopt;
    }
    dialog->setParent(window);
    dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
    // FileDialog.OpenFile is 0, SaveFile 2.
    dialog->setProperty("fileMode", save ? 2 : 0);
    if (!title.isEmpty()) dialog->setProperty("title", title);
    if (save) {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString folder = home.isEmpty() ? QDir::homePath() : home;
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
        if (!suggestedName.isEmpty()) {
            dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir(folder).filePath(suggestedName)));
        }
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
    if (accepted && dialog) chosen = dialog->property("selectedFile").toUrl().toLocalFile();
    if (dialog) dialog->deleteLater();
    if (previousFocus && previousFocus->isVisible()) previousFocus->forceActiveFocus();
    if (chosen.isEmpty()) co_return std::nullopt;
    co_return QDir::cleanPath(chosen);
}

}  // namespace tessik::detail_quick_file_open_dialog

QCoro::Task<std::optional<QString>> QuickFileOpenDialog::pickFile() {
    auto running = tessik::detail_quick_file_open_dialog::runChooser(false, QString(), QString());
    std::optional<QString> path = co_await running;
    co_return path;
}

QCoro::Task<std::optional<QString>> QuickFileOpenDialog::pickSaveFile(QString title, QString suggestedName) {
    auto running = tessik::detail_quick_file_open_dialog::runChooser(true, std::move(title), std::move(suggestedName));
    std::optional<QString> path = co_await running;
    co_return path;
}

void ensureFileOpenDialog() {
    if (!FileOpenDialog::hasInstance()) FileOpenDialog::setInstance(std::make_unique<QuickFileOpenDialog>());
}
