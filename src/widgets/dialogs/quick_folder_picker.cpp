#include "widgets/dialogs/quick_folder_picker.h"

#include "utils/bilingual.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QList>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QStandardPaths>
#include <QtCore/QTranslator>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <functional>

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

// Qt's own dialog texts are English whatever the interface language, and
// its translations do not ship with the app: the buttons and the file type
// list are named here.
void nameButtons(QObject* dialog, const QString& accept) {
    dialog->setProperty("acceptLabel", accept);
    dialog->setProperty("rejectLabel", bilingual(QStringLiteral("Cancel"), QStringLiteral("取消")));
}

// The two labels that Qt's file dialog writes itself; asked each time, so a
// change of language reaches the next dialog.
class ChooserLabels : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (!interfaceIsChinese() || qstrcmp(context, "FileDialog") != 0) return {};
        if (qstrcmp(source, "Filter") == 0) return QStringLiteral("文件类型");
        if (qstrcmp(source, "File name") == 0) return QStringLiteral("文件名");
        return {};
    }
};

void installChooserLabels() {
    static bool installed = false;
    if (installed || !QCoreApplication::instance()) return;
    installed = QCoreApplication::installTranslator(new ChooserLabels(QCoreApplication::instance()));
    // Delivered later, the language change would put Qt's own button texts
    // back over the labels set on the first dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// One named entry for the kinds a caller takes, so another kind is not listed.
QStringList openFilters(const FileKinds& kinds) { return quick_file_dialog::openFilters(kinds); }

bool isButton(const QQuickItem* item) {
    for (const QMetaObject* m = item->metaObject(); m; m = m->superClass()) {
        if (qstrcmp(m->className(), "QQuickAbstractButton") == 0) return true;
    }
    return false;
}

void nameButtonsUnder(QQuickItem* item, const QString& accept, const QString& reject) {
    if (isButton(item) && item->objectName().isEmpty()) {
        const QString text = item->property("text").toString();
        if (text == accept) item->setObjectName(QStringLiteral("chooserAccept"));
        if (text == reject) item->setObjectName(QStringLiteral("chooserCancel"));
    }
    for (QQuickItem* child : item->childItems()) nameButtonsUnder(child, accept, reject);
}

// Qt's chooser names its rows but not its two buttons; the app's own items
// all have names, so an unnamed button with the chooser's label is its.
void nameChooserButtons(QQuickWindow* window, QObject* dialog) {
    if (!window || !dialog) return;
    QQuickItem* root = window->contentItem();
    while (root && root->parentItem()) root = root->parentItem();
    if (root) nameButtonsUnder(root, dialog->property("acceptLabel").toString(), dialog->property("rejectLabel").toString());
}

}  // namespace tessik::detail_quick_folder_picker

namespace tessik::detail_quick_folder_picker {

// Shows a Qt Quick Dialogs dialog over the active window; `read` takes what
// was chosen from the dialog once it was accepted. Nothing without a window.
QCoro::Task<bool> runQuickDialog(QByteArray qml, std::function<void(QObject*)> configure,
                                 std::function<void(QObject*)> read, std::function<void(QObject*)> opened = {}) {
    QQuickWindow* window = hostWindow();
    QQmlEngine* engine = window ? engineOf(window) : nullptr;
    if (!engine) co_return false;
    installChooserLabels();

    // The keyboard goes back where it was once the chooser closes.
    QPointer<QQuickItem> previousFocus = window->activeFocusItem();
    QQmlComponent component(engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/tessik/QuickChooser.qml")));
    QPointer<QObject> dialog = component.create();
    if (!dialog) {
        qWarning("[QuickDialog] %s", qPrintable(component.errorString()));
        co_return false;
    }
    dialog->setParent(window);
    dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
    if (configure) configure(dialog);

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
    nameChooserButtons(window, dialog);
    if (opened) opened(dialog);

    QFuture<bool> closed = promise->future();
    const bool accepted = co_await closed;
    if (accepted && dialog && read) read(dialog);
    if (dialog) dialog->deleteLater();
    if (previousFocus && previousFocus->isVisible()) previousFocus->forceActiveFocus();
    co_return accepted && dialog;
}

// The save dialog's name field. The dialog's items stand in the window's
// overlay, away from the dialog's own children.
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* hit = itemNamed(child, name)) return hit;
    }
    return nullptr;
}

QQuickItem* saveNameField(QObject* dialog) {
    auto* window = qobject_cast<QQuickWindow*>(dialog->property("parentWindow").value<QWindow*>());
    if (!window) return nullptr;
    QQuickItem* root = window->contentItem();
    while (root && root->parentItem()) root = root->parentItem();
    return root ? itemNamed(root, QStringLiteral("fileNameTextField")) : nullptr;
}

// What the user typed into the name field, kept on the dialog: the dialog
// writes the field over with the bare file name once an edit ends.
constexpr const char* kTypedName = "tessikTypedSaveName";

// The file the typed name names: a whole path as it is, a name (or a folder
// below and a name) in the folder the dialog shows.
std::optional<QString> typedSaveFile(QObject* dialog) {
    const QString typed = dialog->property(kTypedName).toString().trimmed();
    if (typed.isEmpty()) return std::nullopt;
    if (QDir::isAbsolutePath(typed)) return QDir::cleanPath(typed);
    const QString folder = dialog->property("currentFolder").toUrl().toLocalFile();
    if (folder.isEmpty()) return std::nullopt;
    return QDir::cleanPath(QDir(folder).filePath(typed));
}

// Qt's dialog makes of a typed name an address without its scheme (and puts
// a whole path under the folder it shows), which names no file, so its Save
// did nothing. What the user types is kept, and as each edit ends the
// dialog is given the file it names.
void followTypedSaveName(QObject* dialog) {
    QQuickItem* field = saveNameField(dialog);
    if (!field || field->metaObject()->indexOfSignal("textEdited()") < 0) return;
    QObject* impl = nullptr;
    // The dialog's popup owns the item that holds the field.
    const auto isDialog = [](QObject* o) {
        return o && o->metaObject()->indexOfProperty("selectedFile") >= 0 && o->metaObject()->indexOfProperty("currentFolder") >= 0;
    };
    for (QQuickItem* up = field; up && !impl; up = up->parentItem()) {
        if (isDialog(up)) impl = up;
        else if (isDialog(up->parent())) impl = up->parent();
    }
    if (!impl) return;
    QPointer<QObject> guardDialog(dialog);
    QPointer<QObject> guardImpl(impl);
    QPointer<QQuickItem> guardField(field);
    QObject::connect(field, SIGNAL(textEdited()), new DialogSignalRelay(field, [guardDialog, guardField] {
                         if (guardDialog && guardField) guardDialog->setProperty(kTypedName, guardField->property("text"));
                     }),
                     SLOT(fire()));
    QObject::connect(field, SIGNAL(editingFinished()), new DialogSignalRelay(field, [guardDialog, guardImpl] {
                         if (!guardDialog || !guardImpl) return;
                         if (const std::optional<QString> file = typedSaveFile(guardDialog)) {
                             guardImpl->setProperty("selectedFile", QUrl::fromLocalFile(*file));
                         }
                     }),
                     SLOT(fire()));
}

QStringList localFiles(const QVariant& urls) {
    QStringList out;
    for (const QUrl& url : urls.value<QList<QUrl>>()) {
        if (url.isLocalFile()) out << QDir::cleanPath(url.toLocalFile());
    }
    return out;
}

}  // namespace tessik::detail_quick_folder_picker

QCoro::Task<std::optional<QString>> QuickFolderPicker::pickFolder(QString startFolder) {
    using namespace tessik::detail_quick_folder_picker;
    QString chosen;
    auto configure = [startFolder](QObject* dialog) {
        nameButtons(dialog, bilingual(QStringLiteral("Choose Folder"), QStringLiteral("选择文件夹")));
        if (startFolder.trimmed().isEmpty()) return;
        const QString start = existingStart(startFolder);
        if (!start.isEmpty()) dialog->setProperty("currentFolder", QUrl::fromLocalFile(start));
    };
    auto read = [&chosen](QObject* dialog) { chosen = dialog->property("selectedFolder").toUrl().toLocalFile(); };
    auto running = runQuickDialog("import QtQuick.Dialogs\nFolderDialog {}", configure, read);
    co_await std::move(running);
    if (chosen.isEmpty()) co_return std::nullopt;
    co_return QDir::cleanPath(chosen);
}

QCoro::Task<QStringList> QuickFileOpenDialog::pickOpen(FileKinds kinds, bool several) {
    using namespace tessik::detail_quick_folder_picker;
    QStringList chosen;
    auto configure = [kinds](QObject* dialog) {
        // Opens where the user keeps pictures or files, not where the app runs.
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const bool images = kinds == imageFileKinds();
        const QString start = images && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(start));
        dialog->setProperty("nameFilters", openFilters(kinds));
        nameButtons(dialog, bilingual(QStringLiteral("Open"), QStringLiteral("打开")));
    };
    auto read = [&chosen](QObject* dialog) {
        chosen = localFiles(dialog->property("selectedFiles"));
        // A path typed into the chooser's path field (Ctrl+L) and accepted
        // with Return sets the one file only.
        if (chosen.isEmpty()) {
            const QUrl one = dialog->property("selectedFile").toUrl();
            if (one.isLocalFile()) chosen << QDir::cleanPath(one.toLocalFile());
        }
    };
    const QByteArray qml = several ? "import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFiles }"
                                   : "import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFile }";
    auto running = runQuickDialog(qml, configure, read);
    co_await std::move(running);
    co_return chosen;
}

QCoro::Task<std::optional<QString>> QuickFileOpenDialog::pickFile(FileKinds kinds) {
    auto picking = pickOpen(std::move(kinds), false);
    const QStringList files = co_await std::move(picking);
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<QStringList> QuickFileOpenDialog::pickFilesOfKinds(FileKinds kinds) {
    auto picking = pickOpen(std::move(kinds), true);
    co_return co_await std::move(picking);
}

QStringList quick_file_dialog::openFilters(const FileKinds& kinds) {
    if (kinds.any()) return {bilingual(QStringLiteral("All Files"), QStringLiteral("所有文件")) + QStringLiteral(" (*)")};
    QStringList patterns;
    for (const QString& extension : kinds.extensions) {
        QString pattern = QStringLiteral("*.");
        for (const QChar c : extension) {
            const QChar lower = c.toLower();
            const QChar upper = c.toUpper();
            if (lower == upper) {
                pattern += c;
            } else {
                pattern += QLatin1Char('[') + lower + upper + QLatin1Char(']');
            }
        }
        patterns << pattern;
    }
    return {kinds.name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
}

QCoro::Task<QStringList> QuickFileOpenDialog::pickFiles(bool imagesOnly) {
    auto picking = pickOpen(imagesOnly ? imageFileKinds() : FileKinds{}, true);
    co_return co_await std::move(picking);
}

QCoro::Task<std::optional<QString>> QuickFileOpenDialog::pickSaveFile(QString title, QString suggestedName, FileKinds kinds) {
    using namespace tessik::detail_quick_folder_picker;
    QString chosen;
    auto configure = [title, suggestedName, kinds](QObject* dialog) {
        dialog->setProperty("title", title);
        // Saves go where the user keeps documents, never where the app was started from.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString start = QFileInfo(documents).isDir() ? documents : QDir::homePath();
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(start));
        dialog->setProperty("nameFilters", openFilters(kinds));
        nameButtons(dialog, bilingual(QStringLiteral("Save"), QStringLiteral("保存")));
        const QString folder = dialog->property("currentFolder").toUrl().toLocalFile();
        if (!suggestedName.isEmpty() && !folder.isEmpty()) {
            dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir(folder).filePath(suggestedName)));
        }
    };
    auto read = [&chosen](QObject* dialog) {
        chosen = dialog->property("selectedFile").toUrl().toLocalFile();
        if (const std::optional<QString> typed = typedSaveFile(dialog)) chosen = *typed;
    };
    auto running = runQuickDialog("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.SaveFile }", configure, read,
                                  followTypedSaveName);
    co_await std::move(running);
    if (chosen.isEmpty()) co_return std::nullopt;
    co_return QDir::cleanPath(chosen);
}

void ensureFileOpenDialog() {
    if (!FileOpenDialog::hasInstance()) FileOpenDialog::setInstance(std::make_unique<QuickFileOpenDialog>());
}

void ensureFolderPicker() {
    if (!FolderPicker::hasInstance()) FolderPicker::setInstance(std::make_unique<QuickFolderPicker>());
}
