#pragma once
// The export panel: the format of the chosen notes among the writers the
// export service has, that format's options, and Export, which asks where,
// writes pending saves and runs the export in the progress dialog. Every
// opening starts from fixed defaults and the page layout of the note or of
// the settings; nothing chosen here is remembered.
#include "models/page_margins.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

class AppSettings;
class ExportService;
struct ExportOptions;
struct ExportPanelRequest;
struct ExportPanelServices;
struct ExportResult;
enum class ExportFormat;
enum class PdfRendererType;

class ExportPanelDialog : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through ExportPanelDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(QString vaultName READ vaultName CONSTANT)
    // [{id, label, icon, selected}] of the registered writers, in chip order.
    Q_PROPERTY(QVariantList formats READ formats NOTIFY changed)
    Q_PROPERTY(QString format READ formatId NOTIFY changed)
    // Which rows the selected format shows, and the values they show.
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit ExportPanelDialog(ExportPanelRequest request, QObject* parent = nullptr);
    ExportPanelDialog(ExportPanelRequest request, ExportPanelServices services, QObject* parent = nullptr);
    ~ExportPanelDialog() override;

    // Opens the panel over `context`: the progress dialog's result once an
    // export ran to Done, else none.
    static QCoro::Task<std::optional<ExportResult>> show(QQuickItem* context, ExportPanelRequest request);
    static QCoro::Task<std::optional<ExportResult>> show(QQuickItem* context, ExportPanelRequest request,
                                                         ExportPanelServices services);

    QVariantMap texts() const;
    QString summary() const;
    QString vaultName() const;
    QVariantList formats() const;
    QString formatId() const;
    QVariantMap view() const;
    bool busy() const { return busy_; }

    ExportFormat format() const;
    const ExportOptions& options() const;
    PdfRendererType renderMode() const;
    std::optional<PageMargins> editorMargins() const;
    std::optional<ExportResult> result() const;

    // The settings' page layout, list rules and first-line indent over the
    // options; the inputs of the request win over the settings.
    void applySettings(const AppSettings& settings);
    // "Work_3notes_2025-03-01_14-05-09.docx" and the like.
    QString proposedFileName() const;
    // ".pdf", ".zip" with ZIP on, ...
    QString extension() const;

    Q_INVOKABLE void selectFormat(const QString& id);
    Q_INVOKABLE void setRenderMode(const QString& mode);  // "visual" or "semantic"
    Q_INVOKABLE void setColorMode(const QString& mode);   // "standard" or "asEditor"
    // Switches by key: "showHeader", "showHeaderOnFirstPage", "showMetadata",
    // "pageBreakBetweenNotes", "wordShowMetadata", "mapHeadingStyles",
    // "embedFonts", "htmlShowMetadata", "includeFrontmatter",
    // "preserveWikilinks", "includeAttachments", "includePageInk", "compressAsZip".
    Q_INVOKABLE void setSwitch(const QString& key, bool on);
    Q_INVOKABLE void setPaperSize(int index);
    Q_INVOKABLE void setOrientation(const QString& orientation);
    // [top, right, bottom, left] from the margin chips.
    Q_INVOKABLE void setMargins(const QVariantList& margins);
    Q_INVOKABLE void setHtmlMode(const QString& mode);        // "singleFile" or "folder"
    Q_INVOKABLE void setImageStrategy(int index);             // link, copy, embed
    Q_INVOKABLE void startExport();
    Q_INVOKABLE void close();
    QCoro::Task<void> runExport();
    QCoro::Task<void> loadSettings();

    void escapePressed() override { close(); }

Q_SIGNALS:
    void changed();

private:
    // The margins of the PDF (or Word) options as the chips show them.
    PageMargins shownMargins(bool word) const;
    QCoro::Task<std::optional<QString>> pickTarget();
    ExportService& service() const;

    struct State;
    std::unique_ptr<State> d_;
    bool busy_ = false;
};

namespace export_panel {
// The title made safe for a file name, empty when nothing is left.
QString fileBaseOfTitle(const QString& title);
}  // namespace export_panel
