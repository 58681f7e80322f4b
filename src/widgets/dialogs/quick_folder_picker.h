#pragma once
// The folder chooser and file dialog of Qt Quick Dialogs (the desktop's own where the
// platform offers one), shown over the application's active window.
#include "platform/file_open_dialog.h"
#include "platform/folder_picker.h"

#include <QtCore/QObject>

#include <functional>
#include <utility>

class QuickFolderPicker : public FolderPicker {
public:
    QCoro::Task<std::optional<QString>> pickFolder(QString startFolder) override;
};

// The file dialog of Qt Quick Dialogs, over the active window.
class QuickFileOpenDialog : public FileOpenDialog {
public:
    QCoro::Task<std::optional<QString>> pickFile(FileKinds kinds = {}) override;
    QCoro::Task<std::optional<QString>> pickSaveFile(QString title, QString suggestedName, FileKinds kinds = {}) override;
    QCoro::Task<QStringList> pickFiles(bool imagesOnly) override;
    QCoro::Task<QStringList> pickFilesOfKinds(FileKinds kinds) override;

private:
    QCoro::Task<QStringList> pickOpen(FileKinds kinds, bool several);
};

// Hears how the chooser was closed.
class FolderChooserRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public Q_SLOTS:
    void chosen() { Q_EMIT closed(true); }
    void dismissed() { Q_EMIT closed(false); }
Q_SIGNALS:
    void closed(bool accepted);
};

// Calls `onFire` on a signal of a QML item, which takes no lambda.
class DialogSignalRelay : public QObject {
    Q_OBJECT
public:
    DialogSignalRelay(QObject* parent, std::function<void()> onFire) : QObject(parent), onFire_(std::move(onFire)) {}
public Q_SLOTS:
    void fire() {
        if (onFire_) onFire_();
    }

private:
    std::function<void()> onFire_;
};

namespace quick_file_dialog {
// The chooser's type list for `kinds`. Patterns match an extension in any
// case ("REPORT.PDF" for "pdf"): the chooser compares names case-sensitively.
QStringList openFilters(const FileKinds& kinds);
}  // namespace quick_file_dialog

// Installs the Qt Quick chooser unless another one is installed already.
void ensureFolderPicker();
// Installs the Qt Quick file dialog unless another one is installed already.
void ensureFileOpenDialog();
