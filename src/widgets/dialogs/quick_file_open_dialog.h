#pragma once
// The file open and save choosers of Qt Quick Dialogs (the desktop's own
// where the platform offers one), shown over the application's active window.
#include "platform/file_open_dialog.h"

class QuickFileOpenDialog : public FileOpenDialog {
public:
    QCoro::Task<std::optional<QString>> pickFile() override;
    QCoro::Task<std::optional<QString>> pickSaveFile(QString title, QString suggestedName) override;
};

// Installs the Qt Quick choosers unless another one is installed already.
void ensureFileOpenDialog();
