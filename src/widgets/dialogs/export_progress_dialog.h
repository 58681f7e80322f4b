#pragma once
// The dialog an export runs in: it follows the run's progress events, lets
// the user cancel while it runs and, once it completes, writes what the
// writers produced to the chosen place (a file, a folder, a ZIP, LaTeX with
// its pictures). showCustom follows a caller's own stream and saves nothing.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

// The types of the export stay out of this header: the views' type
// registrations include it with the editor's headers (export_progress_stream.h).
class ExportService;
struct ExportContext;
struct ExportResult;
struct ExportProgressStream;

class ExportProgressDialog : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through ExportProgressDialog::show")
    // "preparing", "processing", "completed", "error" or "cancelled".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    // With a context the dialog runs the export through `service` (the
    // application's when null) and saves; with a stream it only follows it.
    ExportProgressDialog(ExportContext context, QString outputPath, ExportService* service = nullptr,
                         QObject* parent = nullptr);
    ExportProgressDialog(ExportProgressStream stream, QString outputPath, QObject* parent = nullptr);
    ~ExportProgressDialog() override;

    static QCoro::Task<std::optional<ExportResult>> show(QQuickItem* context, ExportContext exportContext,
                                                         QString outputPath);
    static QCoro::Task<std::optional<ExportResult>> showCustom(QQuickItem* context, ExportProgressStream stream,
                                                               QString outputPath);

    QString state() const;
    QVariantMap view() const;
    QVariantMap texts() const;
    // The path shown and opened: where the save put it, else the chosen one.
    QString shownPath() const { return actualSavedPath_.value_or(outputPath_); }
    bool cancelling() const { return cancelling_; }
    // The completed result on Done, else none.
    std::optional<ExportResult> result() const;
    // Done once the save that follows completion has ended (or none was due).
    bool saving() const { return saving_; }

    // Follows the service's run (or the caller's stream) to its end.
    QCoro::Task<void> follow();
    // Saves a completed result to the chosen path (what "show" does on completion).
    QCoro::Task<void> saveResult(ExportResult result);

    Q_INVOKABLE void cancel();
    Q_INVOKABLE void done();
    Q_INVOKABLE void openFolder();

    void escapePressed() override {}

Q_SIGNALS:
    void changed();
    void saved();

private:
    ExportService& service() const;

    struct State;
    std::unique_ptr<State> d_;
    QString outputPath_;
    ExportService* service_ = nullptr;
    std::optional<QString> actualSavedPath_;
    bool cancelling_ = false;
    bool saving_ = false;
};
