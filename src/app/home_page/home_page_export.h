#pragma once
// The home page's export entries: the export panel for any notes (the
// library's menus, a selection), for the open note with its resolved page
// style (the editor's menu, the tab menu, the export command), the headless
// export of one note into Downloads that the assistant's export_note uses,
// and the five loaders through which every export reads the open vault.
#include "app/home_page/home_page_part.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class EditorPaneState;
class NoteEntry;
class QQuickItem;
struct ExportPanelRequest;
struct ExportResult;
struct IndexRecord;
enum class ExportFormat;

class HomePageExportPeers {
public:
    virtual ~HomePageExportPeers() = default;
    // Where dialogs open; none before the view gave one.
    virtual QQuickItem* dialogHost() const = 0;
    // The mounted editor showing the note, if any.
    virtual EditorPaneState* mountedEditor(const QString& noteId) const = 0;
};

class HomePageExport : public HomePagePart {
    Q_OBJECT

public:
    HomePageExport(HomePageContext& page, std::unique_ptr<HomePageExportPeers> peers);
    ~HomePageExport() override;

    // None when no vault is open, no ids, the vault stays locked or the panel
    // closed without an export.
    QCoro::Task<std::optional<ExportResult>> showExportPanel(QStringList noteIds, ExportPanelRequest inputs);
    // A selection: the ids and no other inputs.
    QCoro::Task<void> showExportPanelForSelection(QStringList noteIds);
    // The library's menu for one note: its title and resolved style.
    QCoro::Task<void> showExportForListedNote(std::shared_ptr<NoteEntry> note);
    // The open note, from its editor: as above with the editor's text scale.
    QCoro::Task<void> showExportForNote(std::shared_ptr<NoteEntry> note);
    Q_INVOKABLE void openExportForCurrentNote();
    // Writes the note to Downloads; the written path or none.
    QCoro::Task<std::optional<QString>> headlessExportNote(QString noteId, QString format);

    QCoro::Task<std::optional<Json>> loadDraftJsonForExport(QString noteId);
    QCoro::Task<std::optional<QString>> loadMarkdownForExport(QString noteId);
    QCoro::Task<std::optional<QByteArray>> resolveResourceForExport(QString noteId, QString resourceId);
    QCoro::Task<std::optional<IndexRecord>> getMetadataForExport(QString noteId);
    QCoro::Task<QStringList> listAttachmentsForExport(QString noteId);

    // The editor's page geometry and decoration places, written into the
    // note's "meta" when the note is open in an editor.
    void injectDecorationDocPositions(const QString& noteId, Json& primary) const;

private:
    ExportPanelRequest loaders() const;
    QCoro::Task<bool> unlock();

    std::unique_ptr<HomePageExportPeers> peers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace home_page_export {
// The Downloads file name of a headless export: the title (the note id when
// it is blank) with < > : " / \ | ? * as "_", and the format's extension.
QString downloadsFileName(const QString& title, const QString& noteId, const QString& extension);
// The export format of a format name: pdf, docx/word/doc, html, markdown/md; else pdf.
ExportFormat formatOfName(const QString& name);
// The extension of the file that format name gives: "Word" ".docx", "odt" ".pdf".
QString extensionOfFormatName(const QString& name);
// $USERPROFILE, else $HOME, else "."; joined with "Downloads".
QString downloadsFolder();
}  // namespace home_page_export
