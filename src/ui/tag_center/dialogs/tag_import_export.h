#pragma once
// The import and export of all tags: an export writes the vault's tags and
// styles to a chosen JSON file; an import reads one back into the store and
// reports what it added, skipped and registered.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QDateTime>

#include <functional>
#include <memory>
#include <optional>

class TagServiceV2;

class TagImportExportState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through TagImportExportDialog::show")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
public:
    // A save path (title, proposed name) or an open path; none when dismissed.
    using PickSave = std::function<QCoro::Task<std::optional<QString>>(QString title, QString proposedName)>;
    using PickOpen = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit TagImportExportState(TagServiceV2* store = nullptr, QObject* parent = nullptr);
    ~TagImportExportState() override;

    bool chinese() const;
    bool exporting() const { return exporting_; }
    bool importing() const { return importing_; }
    QString statusMessage() const { return status_.value_or(QString()); }
    bool hasStatus() const { return status_.has_value(); }
    bool statusIsError() const { return statusIsError_; }
    bool result() const { return true; }
    void setPickers(PickSave save, PickOpen open) {
        pickSave_ = std::move(save);
        pickOpen_ = std::move(open);
    }
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    Q_INVOKABLE void startExport();
    Q_INVOKABLE void startImport();
    Q_INVOKABLE void close() { finish(); }
    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }

    QCoro::Task<void> exportTags();
    QCoro::Task<void> importTags();

Q_SIGNALS:
    void changed();

private:
    TagServiceV2& store() const;
    QDateTime now() const;
    void setStatus(std::optional<QString> text, bool error);

    TagServiceV2* store_;
    bool exporting_ = false;
    bool importing_ = false;
    std::optional<QString> status_;
    bool statusIsError_ = false;
    PickSave pickSave_;
    PickOpen pickOpen_;
    std::function<QDateTime()> now_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace TagImportExportDialog {
QCoro::Task<void> show(QQuickItem* context);
}
