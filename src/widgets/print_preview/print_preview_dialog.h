#pragma once
// The print preview: the note laid out on its paper, page by page, saved as
// a PDF or sent to one of the system's printers, every page. It is given the
// page setup, the title and either a builder that makes the content for the
// printable size (source mode) or the rich editor's document.
#include "core/print/print_document_renderer.h"
#include "services/print/print_document.h"
#include "services/print/print_settings.h"
#include "models/ink/ink_stroke.h"
#include "utils/coro.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QPointF>
#include <QtGui/QImage>

#include <functional>
#include <memory>

class QQuickItem;

struct PrintPreviewRequest {
    PageMargins margins{25.4, 25.4, 25.4, 25.4};
    QString orientation = QStringLiteral("portrait");
    QString paperPreset = QStringLiteral("A4");
    QString title;
    // The content for a printable size in CSS pixels.
    std::function<QCoro::Task<PrintContent>(QSizeF pageSize)> contentBuilder;
    // Document mode: the rich editor's nodes with the note's header and style.
    std::optional<RichPrintDocument> document;
    PrintImageResolver imageResolver;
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
    // Names of the system's printers, the default first; empty hides Print.
    Q_PROPERTY(QStringList printers READ printers CONSTANT)
    Q_PROPERTY(int printerIndex READ printerIndex WRITE setPrinterIndex NOTIFY pagesChanged)
    // A failure to tell under the pages; empty when there is none.
    Q_PROPERTY(QString status READ status NOTIFY pagesChanged)
    // Pages are being laid out for the settings in force; Print waits.
    Q_PROPERTY(bool generating READ generating NOTIFY pagesChanged)
    // [{label, dims, selected}] in the order A4, Letter, Legal, A5.
    Q_PROPERTY(QVariantList paperRows READ paperRows NOTIFY settingsChanged)
    // [{label, selected}]: portrait, landscape.
    Q_PROPERTY(QVariantList orientationTiles READ orientationTiles NOTIFY settingsChanged)
    // The margins in force and those the dialog opened with, [t, r, b, l] mm.
    Q_PROPERTY(QVariantList margins READ marginsList NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList openingMargins READ openingMarginsList CONSTANT)
    Q_PROPERTY(bool asEditor READ asEditor WRITE setAsEditor NOTIFY settingsChanged)
    // Offered only for a note with page ink.
    Q_PROPERTY(bool hasPageInk READ hasPageInk CONSTANT)
    Q_PROPERTY(bool includeHandwriting READ includeHandwriting WRITE setIncludeHandwriting NOTIFY settingsChanged)
    // Where the dragged header moved the panel from the window's centre.
    Q_PROPERTY(double dragX READ dragX NOTIFY dragChanged)
    Q_PROPERTY(double dragY READ dragY NOTIFY dragChanged)
    // The sheet's width over its height, for the preview's frame.
    Q_PROPERTY(double sheetAspect READ sheetAspect NOTIFY settingsChanged)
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
    const PrintPreviewRequest& request() const { return request_; }
    QStringList printers() const { return printers_; }
    int printerIndex() const { return printerIndex_; }
    QString status() const { return status_; }
    void setPrinterIndex(int index);
    bool generating() const { return generating_; }
    const PrintSettings& settings() const { return settings_; }
    const PrintLayout* layout() const { return layout_.get(); }
    QVariantList paperRows() const;
    QVariantList orientationTiles() const;
    QVariantList marginsList() const;
    QVariantList openingMarginsList() const;
    bool asEditor() const { return asEditor_; }
    void setAsEditor(bool on);
    bool hasPageInk() const;
    bool includeHandwriting() const { return includeHandwriting_; }
    void setIncludeHandwriting(bool on);
    double dragX() const { return drag_.x(); }
    double dragY() const { return drag_.y(); }
    double sheetAspect() const;

    // A new page value: the pages are laid out again.
    void updateSettings(const PrintSettings& settings);
    Q_INVOKABLE void choosePaper(int index);
    Q_INVOKABLE void chooseOrientation(int index);
    // From the margin chips: a preset's margins, or the opening ones.
    Q_INVOKABLE void chooseMargins(const QVariantList& margins);
    // Moves the panel by the header's drag, kept within 40 % of the
    // window's size from its centre each way.
    Q_INVOKABLE void dragBy(double dx, double dy);

    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void previousPage();
    // Asks where, then writes the PDF there.
    Q_INVOKABLE void saveAsPdf();
    Q_INVOKABLE void close();
    QCoro::Task<bool> saveTo(QString path);
    // Sends every page to the chosen printer; closes when the print system
    // took the job, else says so and stays open.
    Q_INVOKABLE void print();
    bool printTo(const QString& printerName);
    QCoro::Task<> build();

    void escapePressed() override { close(); }

Q_SIGNALS:
    void pagesChanged();
    void settingsChanged();
    void dragChanged();
    // The PDF was written, or could not be.
    void saved(bool ok, const QString& path);
    // The job went to the printer, or did not.
    void printed(bool ok, const QString& printerName);

private:
    void showPage(int page);
    QCoro::Task<> pickAndSave();
    QCoro::Task<PrintContent> makeContent(PrintPageSetup setup);
    QCoro::Task<> loadPageInk();
    QCoro::Task<> loadDecorations();
    bool showsDecorations() const;
    // Each page's decorations and, when included, its handwriting, over the
    // whole sheet at three device pixels a pixel.
    QHash<int, QImage> sheetOverlays(const PrintLayout& layout) const;
    QHash<int, QList<InkStroke>> handwritingByPage(const PrintLayout& layout) const;
    QColor editorPaper() const;

    PrintPreviewRequest request_;
    PrintContent content_;
    std::unique_ptr<PrintLayout> layout_;
    QStringList printers_;
    int printerIndex_ = 0;
    QString status_;
    bool ready_ = false;
    bool saving_ = false;
    int pages_ = 0;
    int page_ = 0;
    QImage image_;
    PrintSettings settings_;
    bool generating_ = false;
    // A change came while pages were laid out: lay out once more after.
    bool again_ = false;
    bool asEditor_ = false;
    bool includeHandwriting_ = false;
    QPointF drag_;
    // Made once per dialog: the canvases' drawings and the page ink.
    std::optional<QHash<QString, QImage>> inkCanvases_;
    std::optional<QList<InkStroke>> pageInk_;
    // The note's decorations drawn once: id -> picture and its box.
    struct DecorationPicture {
        QImage image;
        QSizeF base;
        double rotation = 0;
    };
    std::optional<QHash<QString, DecorationPicture>> decorationPictures_;
};
