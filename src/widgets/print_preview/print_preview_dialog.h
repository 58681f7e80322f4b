#pragma once
// The print preview: the note laid out on its paper, page by page, and
// saved as a PDF that prints every page. It is given the page setup, the
// title and a builder that makes the content for the printable size.
#include "services/print/print_document.h"
#include "utils/coro.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtGui/QImage>

#include <functional>

class QQuickItem;

struct PrintPreviewRequest {
    PageMargins margins{25.4, 25.4, 25.4, 25.4};
    QString orientation = QStringLiteral("portrait");
    QString paperPreset = QStringLiteral("A4");
    QString title;
    // The content for a printable size in CSS pixels.
    std::function<QCoro::Task<PrintContent>(QSizeF pageSize)> contentBuilder;
};

class PrintPreviewDialog : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through PrintPreviewDialog::show")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY pagesChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pagesChanged)
    Q_PROPERTY(int page READ page NOTIFY pagesChanged)
    Q_PROPERTY(QImage pageImage READ pageImage NOTIFY pagesChanged)
    Q_PROPERTY(QString pageText READ pageText NOTIFY pagesChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY pagesChanged)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    PrintPreviewDialog(PrintPreviewRequest request, QObject* parent = nullptr);

    // Opens the preview over `context`; completes when it closes.
    static QCoro::Task<> show(QQuickItem* context, PrintPreviewRequest request);

    QString title() const { return request_.title; }
    bool ready() const { return ready_; }
    int pageCount() const { return pages_; }
    int page() const { return page_; }
    QImage pageImage() const { return image_; }
    QString pageText() const;
    bool saving() const { return saving_; }
    QVariantMap texts() const;
    const PrintContent& content() const { return content_; }

    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void previousPage();
    // Asks where, then writes the PDF there.
    Q_INVOKABLE void saveAsPdf();
    Q_INVOKABLE void close();
    QCoro::Task<bool> saveTo(QString path);
    QCoro::Task<> build();

    void escapePressed() override { close(); }

Q_SIGNALS:
    void pagesChanged();
    // The PDF was written, or could not be.
    void saved(bool ok, const QString& path);

private:
    void showPage(int page);
    QCoro::Task<> pickAndSave();

    PrintPreviewRequest request_;
    PrintContent content_;
    bool ready_ = false;
    bool saving_ = false;
    int pages_ = 0;
    int page_ = 0;
    QImage image_;
};
