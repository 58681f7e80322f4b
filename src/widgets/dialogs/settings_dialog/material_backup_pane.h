#pragma once
// The sticker library's section of the backup pane: export to a ZIP of plain
// images and import such a file. The two exclude each other; every outcome
// ends as a message in the section.
#include "widgets/dialogs/settings_dialog/settings_pane_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class MaterialLibraryService;

class MaterialBackupPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the settings center")
    Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    // The last outcome, empty while there is none.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool messageOk READ messageOk NOTIFY changed)

public:
    // None: the machine's library; nowMs names the file, the local clock when empty.
    MaterialBackupPaneState(SettingsPaneContext& context, MaterialLibraryService* library = nullptr,
                            std::function<qint64()> nowMs = {}, QObject* parent = nullptr);

    bool exporting() const { return exporting_; }
    bool importing() const { return importing_; }
    QString message() const { return message_.value_or(QString()); }
    bool messageOk() const { return ok_; }

    QCoro::Task<void> runExport();
    QCoro::Task<void> runImport();
    Q_INVOKABLE void exportBackup();
    Q_INVOKABLE void importBackup();

Q_SIGNALS:
    void changed();

private:
    MaterialLibraryService& library() const;
    void say(std::optional<QString> text, bool ok);
    QString unavailable() const;

    SettingsPaneContext& context_;
    MaterialLibraryService* library_;
    std::function<qint64()> nowMs_;
    bool exporting_ = false;
    bool importing_ = false;
    std::optional<QString> message_;
    bool ok_ = false;
};
