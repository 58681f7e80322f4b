#pragma once
// The dialog a batch import runs under: the bar, the count and the file in
// work while the batch runs, then how many notes were made and the skipped
// files with their reasons, and "Done". It only shows the events it is
// given; it never starts, stops or changes the import.
#include "import/import_result.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

class ImportProgressDialog : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through ImportProgressDialog::present")
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(QString doneText READ doneText CONSTANT)
    Q_PROPERTY(QString skippedHeading READ skippedHeading CONSTANT)
public:
    explicit ImportProgressDialog(QObject* parent = nullptr);
    ~ImportProgressDialog() override;

    // Shows a new dialog over `context`'s window; null when it cannot be
    // shown (the batch then runs without one). The overlay owns it.
    static QPointer<ImportProgressDialog> present(QQuickItem* context);
    // Completes once the dialog has closed or gone away.
    static QCoro::Task<void> closed(QPointer<ImportProgressDialog> dialog);

    // Replaces the shown event. Before the first one the dialog shows the
    // empty event (an indeterminate bar and 0 / 0).
    void setProgress(const ImportProgress& progress);
    const ImportProgress& progress() const { return progress_; }

    // title, icon, tone ("primary", "success"), running, indeterminate,
    // fraction, count, currentFile, rows [{icon, tone, text}], failures
    // [{fileName, reason}].
    QVariantMap view() const;
    static QString doneText();
    static QString skippedHeading();

    // Closes the dialog; only once the batch is done.
    Q_INVOKABLE void done();
    void escapePressed() override {}

Q_SIGNALS:
    void changed();

private:
    ImportProgress progress_;
};
