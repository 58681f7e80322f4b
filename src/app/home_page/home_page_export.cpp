#include "app/home_page/home_page_export.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "core/app_settings/note_style_resolver.h"
#include "export/export_service.h"
#include "foundation/io/atomic_file.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/export_panel_dialog.h"
#include "widgets/dialogs/export_panel_request.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_print.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtQuick/QQuickItem>

namespace tessik::detail_home_page_export {

std::shared_ptr<EncryptedRepo> openRepo() {
    FileService& files = FileService::instance();
    return files.hasRepo() ? files.repo() : nullptr;
}

QString unlockPrompt() { return bilingual(QStringLiteral("Enter vault password to export"), QStringLiteral("请输入库密码以导出")); }

// The run's PDF writer choice, put back however the run ends.
class PdfChoiceRestorer {
public:
    explicit PdfChoiceRestorer(bool active) : active_(active), saved_(ExportService::instance().pdfRendererType()) {}
    ~PdfChoiceRestorer() {
        if (active_ && ExportService::instance().hasPdfRenderer(saved_)) ExportService::instance().setPdfRenderer(saved_);
    }
    PdfChoiceRestorer(const PdfChoiceRestorer&) = delete;
    PdfChoiceRestorer& operator=(const PdfChoiceRestorer&) = delete;

private:
    bool active_;
    PdfRendererType saved_;
};

}  // namespace tessik::detail_home_page_export

namespace dhpe = tessik::detail_home_page_export;

namespace home_page_export {

QString downloadsFileName(const QString& title, const QString& noteId, const QString& extension) {
    static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*]"));
    QString name = title.trimmed().isEmpty() ? noteId : title;
    name.replace(unsafe, QStringLiteral("_"));
    // "." and ".." would name the folder itself.
    if (name == QLatin1String(".") || name == QLatin1String("..")) name = noteId;
    return name + extension;
}

ExportFormat formatOfName(const QString& raw) {
    const QString name = raw.toLower();
    if (name == QLatin1String("docx") || name == QLatin1String("word") || name == QLatin1String("doc")) return ExportFormat::doc;
    if (name == QLatin1String("html")) return ExportFormat::html;
    if (name == QLatin1String("markdown") || name == QLatin1String("md")) return ExportFormat::markdownFolder;
    return ExportFormat::pdf;
}

QString extensionOfFormatName(const QString& name) { return export_types::formatExtension(formatOfName(name)); }

QString downloadsFolder() {
    QString home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty()) home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QStringLiteral(".");
    return QDir(home).filePath(QStringLiteral("Downloads"));
}

}  // namespace home_page_export

HomePageExport::HomePageExport(HomePageContext& page, std::unique_ptr<HomePageExportPeers> peers)
    : HomePagePart(page, QStringLiteral("export")), peers_(std::move(peers)) {}

HomePageExport::~HomePageExport() = default;

ExportPanelRequest HomePageExport::loaders() const {
    ExportPanelRequest r;
    QPointer<HomePageExport> live(const_cast<HomePageExport*>(this));
    r.loadDraftJson = [live](QString id) -> QCoro::Task<std::optional<Json>> {
        if (!live) co_return std::nullopt;
        co_return co_await live->loadDraftJsonForExport(std::move(id));
    };
    r.loadMarkdown = [live](QString id) -> QCoro::Task<std::optional<QString>> {
        if (!live) co_return std::nullopt;
        co_return co_await live->loadMarkdownForExport(std::move(id));
    };
    r.resolveResource = [live](QString id, QString resource) -> QCoro::Task<std::optional<QByteArray>> {
        if (!live) co_return std::nullopt;
        co_return co_await live->resolveResourceForExport(std::move(id), std::move(resource));
    };
    r.getMetadata = [live](QString id) -> QCoro::Task<std::optional<IndexRecord>> {
        if (!live) co_return std::nullopt;
        co_return co_await live->getMetadataForExport(std::move(id));
    };
    r.listAttachments = [live](QString id) -> QCoro::Task<QStringList> {
        if (!live) co_return QStringList();
        co_return co_await live->listAttachmentsForExport(std::move(id));
    };
    return r;
}

QCoro::Task<bool> HomePageExport::unlock() {
    std::shared_ptr<EncryptedRepo> repo = dhpe::openRepo();
    if (!repo) co_return false;
    try {
        co_await repo->ensureUnlocked(dhpe::unlockPrompt());
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> HomePageExport::showExportPanelForSelection(QStringList noteIds) {
    ExportPanelRequest inputs;
    auto showing = showExportPanel(std::move(noteIds), std::move(inputs));
    co_await std::move(showing);
}

QCoro::Task<std::optional<ExportResult>> HomePageExport::showExportPanel(QStringList noteIds, ExportPanelRequest inputs) {
    const std::optional<QString> vault = context().vaultFolder();
    if (!vault || noteIds.isEmpty()) co_return std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    auto unlocking = unlock();
    const bool unlocked = co_await std::move(unlocking);
    if (alive.expired()) co_return std::nullopt;
    if (!unlocked) {
        context().showSnack(bilingual(QStringLiteral("Not unlocked, export cancelled"), QStringLiteral("未解锁，已取消导出")));
        co_return std::nullopt;
    }
    QQuickItem* host = peers_->dialogHost();
    if (!host) co_return std::nullopt;
    const AppSettings& settings = context().app().settings();
    ExportPanelRequest request = loaders();
    request.noteIds = noteIds;
    request.noteTitle = inputs.noteTitle;
    request.paperColorHex = inputs.paperColorHex.value_or(settings.editorPaperColorHex);
    request.inkColorHex = inputs.inkColorHex.value_or(settings.editorFontColorHex);
    request.editorFontFamily = inputs.editorFontFamily;
    request.editorFontSize = inputs.editorFontSize;
    request.editorLineHeight = inputs.editorLineHeight;
    request.decorationFontScale = inputs.decorationFontScale;
    request.pagePaperPreset = inputs.pagePaperPreset;
    request.pageOrientation = inputs.pageOrientation;
    request.pageMarginTopMm = inputs.pageMarginTopMm;
    request.pageMarginRightMm = inputs.pageMarginRightMm;
    request.pageMarginBottomMm = inputs.pageMarginBottomMm;
    request.pageMarginLeftMm = inputs.pageMarginLeftMm;
    request.vaultPath = *vault;
    request.vaultName = QFileInfo(QDir::cleanPath(*vault)).fileName();
    ExportPanelServices services;
    QPointer<HomePageExport> self(this);
    services.showSnack = [self](const QString& text) {
        if (self) self->context().showSnack(text);
    };
    auto showing = ExportPanelDialog::show(host, std::move(request), std::move(services));
    std::optional<ExportResult> result = co_await std::move(showing);
    if (alive.expired()) co_return std::nullopt;
    if (result && !result->artifacts.isEmpty()) {
        const QString n = QString::number(result->successCount());
        context().showSnack(bilingual(n + QStringLiteral(" notes exported successfully"), n + QStringLiteral(" 篇笔记导出成功")));
    }
    co_return result;
}

namespace tessik::detail_home_page_export {

// The panel's "as editor" look of a note: its resolved paper, ink, font and page.
ExportPanelRequest editorLookOf(const AppSettings& settings, const NoteEntry& note) {
    const ResolvedEditorStyle style = resolveNoteStyleFor(settings, note.meta().kind, note.meta().styleOverride);
    ExportPanelRequest inputs;
    inputs.noteTitle = note.meta().title;
    inputs.paperColorHex = style.paperColorHex;
    inputs.inkColorHex = style.fontColorHex;
    inputs.editorFontFamily = style.fontFamily;
    // The view draws text unscaled: a text scale of 1.
    inputs.editorFontSize = style.fontSize;
    inputs.editorLineHeight = style.lineHeight;
    inputs.pagePaperPreset = style.pagePaperPreset;
    inputs.pageOrientation = style.pageOrientation;
    inputs.pageMarginTopMm = style.pageMarginTopMm;
    inputs.pageMarginRightMm = style.pageMarginRightMm;
    inputs.pageMarginBottomMm = style.pageMarginBottomMm;
    inputs.pageMarginLeftMm = style.pageMarginLeftMm;
    return inputs;
}

}  // namespace tessik::detail_home_page_export

QCoro::Task<void> HomePageExport::showExportForListedNote(std::shared_ptr<NoteEntry> note) {
    if (!note) co_return;
    auto showing = showExportPanel({note->id()}, dhpe::editorLookOf(context().app().settings(), *note));
    co_await std::move(showing);
}

QCoro::Task<void> HomePageExport::showExportForNote(std::shared_ptr<NoteEntry> note) {
    if (!note) co_return;
    ExportPanelRequest inputs = dhpe::editorLookOf(context().app().settings(), *note);
    // The open note's decorations are sized by its editor's text.
    inputs.decorationFontScale = inputs.editorFontSize.value_or(16.5) / 16.5;
    auto showing = showExportPanel({note->id()}, std::move(inputs));
    co_await std::move(showing);
}

void HomePageExport::openExportForCurrentNote() {
    const std::shared_ptr<NoteEntry> note = context().currentNote();
    if (!note) return;
    QCoro::connect(showExportForNote(note), this, [] {});
}

QCoro::Task<std::optional<QString>> HomePageExport::headlessExportNote(QString noteId, QString formatName) {
    const std::optional<QString> vault = context().vaultFolder();
    if (!vault) co_return std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    auto unlocking = unlock();
    if (!co_await std::move(unlocking) || alive.expired()) co_return std::nullopt;
    const ExportFormat format = home_page_export::formatOfName(formatName);
    const ExportPanelRequest l = loaders();
    ExportContextBuilder b;
    b.noteIds = QStringList{noteId};
    b.format = format;
    b.vaultPath = *vault;
    b.vaultName = QFileInfo(QDir::cleanPath(*vault)).fileName();
    b.loadDraftJson = l.loadDraftJson;
    b.loadMarkdown = l.loadMarkdown;
    b.resolveResource = l.resolveResource;
    b.getMetadata = l.getMetadata;
    b.listAttachments = l.listAttachments;
    try {
        const ExportContext ctx = b.build();
        const QString folder = home_page_export::downloadsFolder();
        QDir().mkpath(folder);
        auto reading = getMetadataForExport(noteId);
        const std::optional<IndexRecord> record = co_await std::move(reading);
        const QString path = QDir(folder).filePath(home_page_export::downloadsFileName(
            record ? record->title : QString(), noteId, export_types::formatExtension(format)));
        // The vector writer for the assistant; the panel's choice comes back after.
        const bool pdf = format == ExportFormat::pdf && ExportService::instance().hasPdfRenderer(PdfRendererType::semantic);
        dhpe::PdfChoiceRestorer restore(pdf);
        if (pdf) ExportService::instance().setPdfRenderer(PdfRendererType::semantic);
        auto exporting = ExportService::instance().exportSingle(ctx, noteId);
        const ExportResult result = co_await std::move(exporting);
        if (result.artifacts.isEmpty()) co_return std::nullopt;
        const ExportArtifact& a = result.artifacts.first();
        if (!a.bytes && !a.text) co_return std::nullopt;
        // Replaced whole through a new file renamed over the name: a link
        // planted there is replaced, never written through.
        atomic_file::replaceFile(path, a.bytes ? *a.bytes : a.text->toUtf8());
        co_return path;
    } catch (const std::exception& e) {
        qDebug() << "[HeadlessExport] Failed:" << failureMessage(e);
    }
    co_return std::nullopt;
}

void HomePageExport::injectDecorationDocPositions(const QString& noteId, Json& primary) const {
    EditorPaneState* pane = peers_->mountedEditor(noteId);
    if (!pane || !primary.is_object() || !primary.contains("meta") || !primary["meta"].is_object()) return;
    Json& meta = primary["meta"];
    if (const EditorPanePage* page = pane->part<EditorPanePage>()) {
        const Json geometry = page->exportEditorMetadata();
        for (auto it = geometry.begin(); it != geometry.end(); ++it) meta[it.key()] = it.value();
    }
    if (!meta.contains("decorations") || !meta["decorations"].is_array()) return;
    const QHash<QString, QPointF> places = pane->part<EditorPanePrint>()->measureAllDecorationPositionsInDocCoords();
    for (Json& d : meta["decorations"]) {
        const std::optional<QString> id = d.is_object() && d.contains("id") ? json::optStr(d["id"]) : std::nullopt;
        if (!id) continue;
        const auto at = places.constFind(*id);
        if (at == places.constEnd()) continue;
        d["_export_doc_pos"] = Json{{"x", at->x()}, {"y", at->y()}};
    }
}

QCoro::Task<std::optional<Json>> HomePageExport::loadDraftJsonForExport(QString noteId) {
    std::weak_ptr<bool> alive = alive_;
    try {
        const std::optional<QString> password = FileService::instance().getCachedNpPassword(noteId);
        auto reading = NoteService::instance().tryReadPrimaryJson(noteId, password);
        std::optional<Json> primary = co_await std::move(reading);
        if (alive.expired()) co_return std::nullopt;
        if (primary && primary->is_object() && primary->contains("doc") && (*primary)["doc"].is_object() &&
            !(*primary)["doc"].empty()) {
            injectDecorationDocPositions(noteId, *primary);
            co_return primary;
        }
        std::shared_ptr<NoteEntry> entry;
        for (const std::shared_ptr<NoteEntry>& n : context().listedNotes()) {
            if (n && n->id() == noteId) entry = n;
        }
        if (!entry) co_return std::nullopt;
        auto drafting = NoteService::instance().tryReadDraftPayloadJson(entry, false, password);
        const std::optional<QString> payload = co_await std::move(drafting);
        if (alive.expired() || !payload || payload->trimmed().isEmpty()) co_return std::nullopt;
        std::optional<Json> map = json::parse(*payload);
        if (!map || !map->is_object()) co_return std::nullopt;
        injectDecorationDocPositions(noteId, *map);
        co_return map;
    } catch (const std::exception& e) {
        qDebug() << "[Export] loadDraftJson failed for" << noteId << ":" << failureMessage(e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> HomePageExport::loadMarkdownForExport(QString noteId) {
    try {
        std::shared_ptr<EncryptedRepo> repo = dhpe::openRepo();
        if (!repo) throw StateError(QStringLiteral("no repository"));
        auto reading = VaultNoteKeys(repo).readPlain(noteId, FileService::instance().getCachedNpPassword(noteId));
        co_return co_await std::move(reading);
    } catch (const std::exception& e) {
        qDebug() << "[Export] loadMarkdown failed for" << noteId << ":" << failureMessage(e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> HomePageExport::resolveResourceForExport(QString noteId, QString resourceId) {
    try {
        auto resolving = FileService::instance().resolveResource(noteId, resourceId);
        const std::optional<file_service::ResolvedResource> r = co_await std::move(resolving);
        if (r) co_return r->bytes;
    } catch (const std::exception& e) {
        qDebug() << "[Export] resolveResource failed for" << noteId << "/" << resourceId << ":" << failureMessage(e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<IndexRecord>> HomePageExport::getMetadataForExport(QString noteId) {
    try {
        std::shared_ptr<EncryptedRepo> repo = dhpe::openRepo();
        if (!repo) co_return std::nullopt;
        auto listing = repo->list();
        const QList<IndexRecord> records = co_await std::move(listing);
        for (const IndexRecord& r : records) {
            if (r.id == noteId) co_return r;
        }
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<QStringList> HomePageExport::listAttachmentsForExport(QString noteId) {
    try {
        std::shared_ptr<EncryptedRepo> repo = dhpe::openRepo();
        if (!repo) co_return QStringList();
        auto listing = VaultAttachments(repo).listAttachmentNames(noteId);
        co_return co_await std::move(listing);
    } catch (...) {
    }
    co_return QStringList();
}
