#include "widgets/print_preview/print_preview_dialog.h"

#include "platform/file_open_dialog.h"
#include "platform/printers.h"
#include "services/print/print_service.h"
#include "utils/bilingual.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtQuick/QQuickItem>

PrintPreviewDialog::PrintPreviewDialog(PrintPreviewRequest request, QObject* parent)
    : DialogController(DialogTheme::current(), parent), request_(std::move(request)) {
    for (const PrinterEntry& p : Printers::instance().available()) printers_ << p.name;
}

void PrintPreviewDialog::setPrinterIndex(int index) {
    if (index < 0 || index >= printers_.size() || index == printerIndex_) return;
    printerIndex_ = index;
    Q_EMIT pagesChanged();
}

QCoro::Task<> PrintPreviewDialog::show(QQuickItem* context, PrintPreviewRequest request) {
    auto* dialog = new PrintPreviewDialog(std::move(request));
    QPointer<PrintPreviewDialog> self(dialog);
    std::function<bool()> read = [] { return true; };
    QFuture<bool> closing = dialogResult<bool>(dialog, read, false);
    DialogPresentation how;
    if (!presentDialog(context, dialog, QStringLiteral("widgets/print_preview/PrintPreviewDialog.qml"), how)) {
        delete dialog;
        co_return;
    }
    auto building = dialog->build();
    co_await std::move(building);
    co_await closing;
}

QCoro::Task<> PrintPreviewDialog::build() {
    QPointer<PrintPreviewDialog> self(this);
    PrintContent content;
    const PrintPageSetup pageSetup{request_.margins, request_.orientation, request_.paperPreset};
    if (request_.document) {
        try {
            request_.document->pageContentHeight = pageSetup.contentSizePx().height();
            auto making = print_render::renderDocument(*request_.document, request_.title, request_.imageResolver,
                                                       pageSetup.contentSizePx().width());
            content = co_await std::move(making);
        } catch (...) {
            qDebug() << "[PrintPreview] document failed";
        }
    } else if (request_.contentBuilder) {
        try {
            auto making = request_.contentBuilder(PrintPageSetup{request_.margins, request_.orientation,
                                                                 request_.paperPreset}
                                                      .contentSizePx());
            content = co_await std::move(making);
        } catch (...) {
            qDebug() << "[PrintPreview] content failed";
        }
    }
    if (!self) co_return;
    content_ = std::move(content);
    layout_ = std::make_unique<PrintLayout>(content_, pageSetup);
    pages_ = layout_->pageCount();
    ready_ = true;
    showPage(0);
}

void PrintPreviewDialog::showPage(int page) {
    page_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    image_ = layout_ ? print_document::renderPage(*layout_, page_, 520) : QImage();
    Q_EMIT pagesChanged();
}

QString PrintPreviewDialog::pageText() const {
    if (!ready_) return bilingual(QStringLiteral("Laying out pages…"), QStringLiteral("正在排版…"));
    return bilingual(QStringLiteral("Page %1 of %2"), QStringLiteral("第 %1 页，共 %2 页")).arg(page_ + 1).arg(pages_);
}

QVariantMap PrintPreviewDialog::texts() const {
    return {{QStringLiteral("heading"), bilingual(QStringLiteral("Print Preview"), QStringLiteral("打印预览"))},
            {QStringLiteral("savePdf"), bilingual(QStringLiteral("Save as PDF"), QStringLiteral("保存为 PDF"))},
            {QStringLiteral("close"), bilingual(QStringLiteral("Close"), QStringLiteral("关闭"))},
            {QStringLiteral("print"), bilingual(QStringLiteral("Print"), QStringLiteral("打印"))},
            {QStringLiteral("printer"), bilingual(QStringLiteral("Printer"), QStringLiteral("打印机"))},
            {QStringLiteral("previous"), bilingual(QStringLiteral("Previous Page"), QStringLiteral("上一页"))},
            {QStringLiteral("next"), bilingual(QStringLiteral("Next Page"), QStringLiteral("下一页"))}};
}

void PrintPreviewDialog::nextPage() {
    if (ready_ && page_ + 1 < pages_) showPage(page_ + 1);
}

void PrintPreviewDialog::previousPage() {
    if (ready_ && page_ > 0) showPage(page_ - 1);
}

void PrintPreviewDialog::close() { finish(); }

void PrintPreviewDialog::saveAsPdf() {
    if (!ready_ || saving_) return;
    pickAndSave();
}

QCoro::Task<> PrintPreviewDialog::pickAndSave() {
    QPointer<PrintPreviewDialog> self(this);
    if (!FileOpenDialog::hasInstance()) co_return;
    // A title is no safe file name as it stands.
    QString name = request_.title;
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith(u'.')) name.prepend(QStringLiteral("note"));
    std::optional<QString> path;
    try {
        auto picking = FileOpenDialog::instance().pickSaveFile(texts().value(QStringLiteral("savePdf")).toString(),
                                                               name + QStringLiteral(".pdf"));
        path = co_await std::move(picking);
    } catch (...) {
        path.reset();
    }
    if (!self || !path) co_return;
    auto saving = saveTo(*path);
    co_await std::move(saving);
}

QCoro::Task<bool> PrintPreviewDialog::saveTo(QString path) {
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    saving_ = true;
    Q_EMIT pagesChanged();
    const bool ok = layout_ && print_document::writePdf(*layout_, path, request_.title);
    saving_ = false;
    Q_EMIT pagesChanged();
    Q_EMIT saved(ok, path);
    co_return ok;
}

void PrintPreviewDialog::print() {
    if (!ready_ || saving_ || printers_.isEmpty()) return;
    if (printTo(printers_.value(printerIndex_))) finish();
}

bool PrintPreviewDialog::printTo(const QString& printerName) {
    if (!layout_) return false;
    const PrintResult result = PrintService::instance().printLayout(*layout_, printerName, request_.title);
    const bool ok = result.status == PrintStatus::printed;
    // A cancel is the user's own choice: nothing to say.
    status_ = result.status == PrintStatus::failed ? PrintService::failureText(result) : QString();
    Q_EMIT pagesChanged();
    Q_EMIT printed(ok, printerName);
    return ok;
}
