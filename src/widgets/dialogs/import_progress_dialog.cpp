#include "widgets/dialogs/import_progress_dialog.h"

#include <QtCore/QVariantList>

ImportProgressDialog::ImportProgressDialog(QObject* parent) : DialogController(DialogTheme::current(), parent) {}

ImportProgressDialog::~ImportProgressDialog() = default;

QPointer<ImportProgressDialog> ImportProgressDialog::present(QQuickItem* context) {
    auto* dialog = new ImportProgressDialog;
    DialogPresentation how;
    how.dismissOnOutsideTap = false;
    if (!presentDialog(context, dialog, QStringLiteral("widgets/dialogs/ImportProgressDialog.qml"), how)) {
        delete dialog;
        return nullptr;
    }
    return dialog;
}

QCoro::Task<void> ImportProgressDialog::closed(QPointer<ImportProgressDialog> dialog) {
    if (!dialog || !dialog->isOpen()) co_return;
    std::function<bool()> read = [] { return true; };
    QFuture<bool> closing = dialogResult<bool>(dialog.data(), read, false);
    co_await closing;
}

void ImportProgressDialog::setProgress(const ImportProgress& progress) {
    progress_ = progress;
    Q_EMIT changed();
}

QVariantMap ImportProgressDialog::view() const {
    const ImportProgress& p = progress_;
    QVariantMap v;
    v.insert(QStringLiteral("running"), !p.done);
    if (!p.done) {
        v.insert(QStringLiteral("title"), dialogText("Parsing and converting document...", "正在智能解析并转换文档..."));
        v.insert(QStringLiteral("icon"), QStringLiteral("sync"));
        v.insert(QStringLiteral("tone"), QStringLiteral("primary"));
        v.insert(QStringLiteral("indeterminate"), p.total == 0);
        v.insert(QStringLiteral("fraction"), p.total == 0 ? 0.0 : double(p.current) / double(p.total));
        v.insert(QStringLiteral("count"), QStringLiteral("%1 / %2").arg(p.current).arg(p.total));
        v.insert(QStringLiteral("currentFile"), p.currentFile);
        return v;
    }
    const bool failed = !p.failures.isEmpty();
    v.insert(QStringLiteral("title"), dialogText("Import results", "导入结果"));
    v.insert(QStringLiteral("icon"), failed ? QStringLiteral("info") : QStringLiteral("check_circle"));
    v.insert(QStringLiteral("tone"), failed ? QStringLiteral("primary") : QStringLiteral("success"));
    QVariantList rows;
    const QString importedCount = QString::number(p.imported.size());
    rows << QVariantMap{{QStringLiteral("icon"), QStringLiteral("check_circle")},
                        {QStringLiteral("tone"), QStringLiteral("success")},
                        {QStringLiteral("text"), bilingual(importedCount + QStringLiteral(" imported"),
                                                           QStringLiteral("已导入 ") + importedCount + QStringLiteral(" 个"))}};
    QVariantList failures;
    if (failed) {
        const QString failedCount = QString::number(p.failures.size());
        rows << QVariantMap{{QStringLiteral("icon"), QStringLiteral("error")},
                            {QStringLiteral("tone"), QStringLiteral("error")},
                            {QStringLiteral("text"), bilingual(failedCount + QStringLiteral(" could not be imported"),
                                                               failedCount + QStringLiteral(" 个未能导入"))}};
        for (const ImportFailure& f : p.failures)
            failures << QVariantMap{{QStringLiteral("fileName"), f.fileName}, {QStringLiteral("reason"), f.reason}};
    }
    v.insert(QStringLiteral("rows"), rows);
    v.insert(QStringLiteral("failures"), failures);
    return v;
}

QString ImportProgressDialog::doneText() { return dialogText("Done", "完成"); }

QString ImportProgressDialog::skippedHeading() { return dialogText("Skipped files", "已跳过的文件"); }

void ImportProgressDialog::done() {
    if (!progress_.done) return;
    finish();
}
