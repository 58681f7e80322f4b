#pragma once
// The folder chooser of Qt Quick Dialogs (the desktop's own where the
// platform offers one), shown over the application's active window.
#include "platform/folder_picker.h"

#include <QtCore/QObject>

class QuickFolderPicker : public FolderPicker {
public:
    QCoro::Task<std::optional<QString>> pickFolder(QString startFolder) override;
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

// Installs the Qt Quick chooser unless another one is installed already.
void ensureFolderPicker();
