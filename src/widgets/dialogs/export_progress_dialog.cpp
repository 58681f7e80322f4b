#include "widgets/dialogs/export_progress_dialog.h"

#include "widgets/dialogs/export_progress_stream.h"

#include "export/export_saver.h"
#include "platform/url_launcher.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

namespace tessik::detail_export_progress_dialog {

QString t(const char* en, const char* zh) { return dialogText(en, zh); }

void setError(ExportProgressDialog* dialog, ExportProgress& progress, ExportProgressError error) {
    progress = std::move(error);
    Q_EMIT dialog->changed();
}

QCoro::Task<std::optional<ExportResult>> present(QQuickItem* context, ExportProgressDialog* dialog) {
    QPointer<ExportProgressDialog> self(dialog);
    std::function<std::optional<ExportResult>()> read = [dialog] { return dialog->result(); };
    QFuture<std::optional<ExportResult>> closing = dialogResult<std::optional<ExportResult>>(dialog, read, std::nullopt);
    DialogPresentation how;
    how.dismissOnOutsideTap = false;
    if (!presentDialog(context, dialog, QStringLiteral("widgets/dialogs/ExportProgressDialog.qml"), how)) {
        delete dialog;
        co_return std::nullopt;
    }
    QCoro::connect(dialog->follow(), dialog, [] {});
    co_return co_await closing;
}

}  // namespace tessik::detail_export_progress_dialog

namespace dxprog = tessik::detail_export_progress_dialog;

struct ExportProgressDialog::State {
    std::optional<ExportContext> context;
    std::optional<QCoro::AsyncGenerator<ExportProgress>> stream;
    ExportProgress progress = ExportProgressPreparing{};
    std::optional<ExportResult> result;
};

ExportProgressDialog::ExportProgressDialog(ExportContext context, QString outputPath, ExportService* service,
                                           QObject* parent)
    : DialogController(DialogTheme::current(), parent), d_(std::make_unique<State>()),
      outputPath_(std::move(outputPath)), service_(service) {
    d_->context = std::move(context);
}

ExportProgressDialog::ExportProgressDialog(ExportProgressStream stream, QString outputPath, QObject* parent)
    : DialogController(DialogTheme::current(), parent), d_(std::make_unique<State>()),
      outputPath_(std::move(outputPath)) {
    d_->stream = std::move(stream.events);
}

ExportProgressDialog::~ExportProgressDialog() = default;

std::optional<ExportResult> ExportProgressDialog::result() const { return d_->result; }

ExportService& ExportProgressDialog::service() const { return service_ ? *service_ : ExportService::instance(); }

QCoro::Task<std::optional<ExportResult>> ExportProgressDialog::show(QQuickItem* context, ExportContext exportContext,
                                                                    QString outputPath) {
    auto* dialog = new ExportProgressDialog(std::move(exportContext), std::move(outputPath));
    co_return co_await dxprog::present(context, dialog);
}

QCoro::Task<std::optional<ExportResult>> ExportProgressDialog::showCustom(QQuickItem* context,
                                                                          ExportProgressStream stream,
                                                                          QString outputPath) {
    auto* dialog = new ExportProgressDialog(std::move(stream), std::move(outputPath));
    co_return co_await dxprog::present(context, dialog);
}

QCoro::Task<void> ExportProgressDialog::follow() {
    QPointer<ExportProgressDialog> self(this);
    std::optional<QCoro::AsyncGenerator<ExportProgress>> taken = std::move(d_->stream);
    d_->stream.reset();
    QCoro::AsyncGenerator<ExportProgress> events =
        taken ? std::move(*taken) : service().runExport(d_->context ? *d_->context : ExportContext());
    try {
        auto it = co_await events.begin();
        while (it != events.end()) {
            // Gone or closed: stop listening, which stops the run.
            if (!self || !isOpen()) co_return;
            ExportProgress event = *it;
            d_->progress = event;
            Q_EMIT changed();
            if (const auto* done = std::get_if<ExportProgressCompleted>(&event)) {
                if (d_->context) {
                    QCoro::connect(saveResult(done->result), this, [] {});
                } else {
                    actualSavedPath_ = done->result.outputPath.value_or(outputPath_);
                    Q_EMIT changed();
                }
            }
            co_await ++it;
        }
    } catch (const std::exception& e) {
        if (self && isOpen()) dxprog::setError(this, d_->progress, ExportProgressError{failureMessage(e)});
    } catch (...) {
        if (self && isOpen()) dxprog::setError(this, d_->progress, ExportProgressError{QStringLiteral("Unknown error")});
    }
}

QCoro::Task<void> ExportProgressDialog::saveResult(ExportResult result) {
    if (result.artifacts.isEmpty() || !d_->context) co_return;
    QPointer<ExportProgressDialog> self(this);
    saving_ = true;
    // Only what the saver reads: the loaders stay on this thread.
    ExportContext light;
    light.format = d_->context->format;
    light.options = d_->context->options;
    const QString target = outputPath_;
    QStringList written;
    QString failure;
    try {
        auto saveIt = [result, light, target] { return export_saver::save(result, light, target); };
        QFuture<QStringList> saving = QtConcurrent::run(saveIt);
        written = co_await saving;
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (!self) co_return;
    saving_ = false;
    if (!failure.isEmpty()) {
        if (isOpen()) dxprog::setError(this, d_->progress, ExportProgressError{QStringLiteral("Save failed: ") + failure});
        Q_EMIT saved();
        co_return;
    }
    const bool zip = light.options.compressAsZip || light.format == ExportFormat::markdownZip;
    const bool folder = !zip && (result.artifacts.size() != 1 || light.format == ExportFormat::markdownFolder);
    // One artifact written into a folder: the file itself; several: the folder.
    if (folder && result.artifacts.size() == 1 && !written.isEmpty()) actualSavedPath_ = written.first();
    if (isOpen()) Q_EMIT changed();
    Q_EMIT saved();
}


QString ExportProgressDialog::state() const {
    switch (d_->progress.index()) {
    case 0: return QStringLiteral("preparing");
    case 1: return QStringLiteral("processing");
    case 2: return QStringLiteral("completed");
    case 3: return QStringLiteral("error");
    default: return QStringLiteral("cancelled");
    }
}

QVariantMap ExportProgressDialog::texts() const {
    using dxprog::t;
    return {{QStringLiteral("cancel"), t("Cancel", "取消")},
            {QStringLiteral("cancelling"), t("Cancelling...", "正在取消...")},
            {QStringLiteral("openFolder"), t("Open Folder", "打开文件夹")},
            {QStringLiteral("done"), t("Done", "完成")},
            {QStringLiteral("viewFailed"), t("View Failed Items", "查看失败项")}};
}

QVariantMap ExportProgressDialog::view() const {
    using dxprog::t;
    QVariantMap v{{QStringLiteral("cancelling"), cancelling_},
                  {QStringLiteral("canCancel"), bool(d_->context)},
                  {QStringLiteral("path"), shownPath()}};
    const QString s = state();
    v[QStringLiteral("running")] = s == QLatin1String("preparing") || s == QLatin1String("processing");
    if (std::holds_alternative<ExportProgressPreparing>(d_->progress)) {
        v[QStringLiteral("title")] = t("Preparing...", "准备中...");
        v[QStringLiteral("icon")] = QStringLiteral("hourglass_empty");
        v[QStringLiteral("tone")] = QStringLiteral("primary");
        v[QStringLiteral("message")] = t("Initializing export...", "正在初始化导出...");
    } else if (const auto* p = std::get_if<ExportProgressProcessing>(&d_->progress)) {
        const double fraction = p->total < 1 ? 0.0 : double(p->current) / double(p->total);
        v[QStringLiteral("title")] = t("Processing...", "处理中...");
        v[QStringLiteral("icon")] = QStringLiteral("sync");
        v[QStringLiteral("tone")] = QStringLiteral("primary");
        v[QStringLiteral("fraction")] = fraction;
        v[QStringLiteral("count")] = QString::number(p->current) + QStringLiteral(" / ") + QString::number(p->total);
        v[QStringLiteral("percent")] = QString::number(int(fraction * 100)) + u'%';
        v[QStringLiteral("noteTitle")] = p->noteTitle;
        v[QStringLiteral("message")] = p->message;
    } else if (const auto* c = std::get_if<ExportProgressCompleted>(&d_->progress)) {
        const ExportResult& r = c->result;
        v[QStringLiteral("title")] = r.hasFailures() ? t("Export Completed (with issues)", "导出完成（有问题）")
                                                     : t("Export Completed", "导出完成");
        v[QStringLiteral("icon")] = QStringLiteral("check_circle");
        v[QStringLiteral("tone")] = QStringLiteral("success");
        QVariantList rows;
        rows << QVariantMap{{QStringLiteral("icon"), QStringLiteral("check_circle")},
                            {QStringLiteral("tone"), QStringLiteral("success")},
                            {QStringLiteral("text"), QString::number(r.successCount()) +
                                                         t(" notes exported successfully", " 篇笔记导出成功")}};
        if (r.hasWarnings()) {
            rows << QVariantMap{{QStringLiteral("icon"), QStringLiteral("warning")},
                                {QStringLiteral("tone"), QStringLiteral("warning")},
                                {QStringLiteral("text"), QString::number(r.warningCount()) +
                                                             t(" notes with warnings", " 篇笔记有警告")}};
        }
        if (r.hasFailures()) {
            rows << QVariantMap{{QStringLiteral("icon"), QStringLiteral("error")},
                                {QStringLiteral("tone"), QStringLiteral("error")},
                                {QStringLiteral("text"), QString::number(r.failureCount()) + t(" notes failed", " 篇笔记失败")}};
        }
        QVariantList failures;
        for (const ExportFailure& f : r.failures) {
            failures << QVariantMap{{QStringLiteral("title"), f.noteTitle}, {QStringLiteral("message"), f.message}};
        }
        v[QStringLiteral("rows")] = rows;
        v[QStringLiteral("failures")] = failures;
        v[QStringLiteral("canOpenFolder")] = !r.artifacts.isEmpty();
    } else if (const auto* e = std::get_if<ExportProgressError>(&d_->progress)) {
        v[QStringLiteral("title")] = t("Export failed: ", "导出失败：");
        v[QStringLiteral("icon")] = QStringLiteral("error");
        v[QStringLiteral("tone")] = QStringLiteral("error");
        v[QStringLiteral("message")] = e->message;
    } else {
        v[QStringLiteral("title")] = t("Export Cancelled", "导出已取消");
        v[QStringLiteral("icon")] = QStringLiteral("cancel");
        v[QStringLiteral("tone")] = QStringLiteral("warning");
        v[QStringLiteral("message")] = t("Export was cancelled by user.", "导出已被用户取消。");
    }
    return v;
}

void ExportProgressDialog::cancel() {
    if (cancelling_ || !d_->context) return;
    const QString s = state();
    if (s != QLatin1String("preparing") && s != QLatin1String("processing")) return;
    cancelling_ = true;
    if (d_->context->cancelToken) d_->context->cancelToken->cancel();
    Q_EMIT changed();
}

void ExportProgressDialog::done() {
    if (const auto* c = std::get_if<ExportProgressCompleted>(&d_->progress)) d_->result = c->result;
    else d_->result.reset();
    finish();
}

void ExportProgressDialog::openFolder() {
    const QFileInfo shown(shownPath());
    const QString folder = shown.isDir() ? shown.absoluteFilePath() : shown.absolutePath();
    try {
        if (!UrlLauncher::instance().open(QUrl::fromLocalFile(folder))) qDebug() << "[Export] could not open" << folder;
    } catch (...) {
        qDebug() << "[Export] could not open" << folder;
    }
}
