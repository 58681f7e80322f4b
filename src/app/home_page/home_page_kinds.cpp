#include "app/home_page/home_page_kinds.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "core/app_settings/note_style_resolver.h"
#include "core/blocks/note_header_meta.h"
#include "core/library/icon_colors.h"
#include "core/templates/template_manager.h"
#include "foundation/io/atomic_file.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/frosted_menu.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

#include <algorithm>

HomePageKinds::HomePageKinds(HomePageContext& context, std::unique_ptr<HomePageKindsPeers> peers)
    : HomePagePart(context, QStringLiteral("kinds")), peers_(std::move(peers)) {
    // Each vault has its own hints: another vault's would colour notes that are not its own.
    context.whenVaultFolderChanges(this, [this] {
        loadStyleHints();
        if (templatesStarted_) QCoro::connect(reloadTemplatesForCurrentVault(), this, [] {});
    });
}

HomePageKinds::~HomePageKinds() { *alive_ = false; }

QMap<NoteKind, QString> HomePageKinds::kindLabels() {
    QMap<NoteKind, QString> out;
    for (NoteKind k : allNoteKinds()) out.insert(k, note_header_meta::kindDisplayName(k));
    return out;
}

NoteKind HomePageKinds::effectiveKind(const NoteEntry& note) const {
    return library::effectiveKind(note, context().app().isChinese());
}

void HomePageKinds::setKindAndSave(const std::shared_ptr<NoteEntry>& note, NoteKind kind) {
    note->meta().kind = kind;
    note->markDirty();
    peers_->restylePaneOf(note);
    context().save(true);
    peers_->insertTodoSkeletonIfTask();
}

QCoro::Task<void> HomePageKinds::handleHeaderKindChanged(std::shared_ptr<NoteEntry> note, NoteKind kind) {
    if (!note) co_return;
    QPointer<HomePageKinds> self = this;
    setKindAndSave(note, kind);
    const QString label = kindLabels().value(kind, noteKindName(kind));
    const NoteStyleOverride style = library::recommendedStyle(kind);
    if (!peers_->hasTabs()) co_return;
    QList<std::pair<QString, QString>> buttons;
    buttons.append({bilingual(QStringLiteral("Keep Current"), QStringLiteral("保持当前")), QStringLiteral("keep")});
    buttons.append({bilingual(QStringLiteral("Apply Style"), QStringLiteral("应用样式")), QStringLiteral("apply")});
    auto asking = peers_->ask(bilingual(QStringLiteral("Apply Kind Style"), QStringLiteral("应用类型样式")),
                            bilingual(QStringLiteral("Switch page style to recommended style for \"%1\"?"),
                                      QStringLiteral("是否将页面样式切换为「%1」的推荐样式？"))
                                .arg(label),
                            std::move(buttons));
    const std::optional<QString> answer = co_await std::move(asking);
    if (!self || answer != QStringLiteral("apply")) co_return;
    note->meta().styleOverride = style;
    note->markDirty();
    peers_->restylePaneOf(note);
    context().save(true);
    peers_->flushCurrentEditorMetaChange();
    saveStyleHint(note->id(), style.paperColorHex);
}

QList<FrostedMenuEntry*> HomePageKinds::kindPickerEntries(NoteKind current, const QColor& primary,
                                                         const QColor& onSurface) {
    const QMap<NoteKind, QString> labels = kindLabels();
    QList<FrostedMenuEntry*> out;
    for (NoteKind k : allNoteKinds()) {
        auto* e = new FrostedMenuEntry;
        e->value = noteKindName(k);
        e->label = labels.value(k, noteKindName(k));
        e->icon = note_header_meta::kindIconName(k);
        e->minHeight = 48;
        e->checked = k == current;
        if (e->checked) e->color = primary;
        else e->iconColor = QVwithOpacity(onSurface, 0.6);
        out << e;
    }
    return out;
}

void HomePageKinds::showKindPicker() {
    const std::shared_ptr<NoteEntry> note = context().currentNote();
    QQuickItem* box = peers_->dialogHost();
    if (!note || !box || box->width() <= 0 || box->height() <= 0) return;
    const ColorScheme colors = context().app().scheme();
    const QColor onSurface = colors.onSurface;
    FrostedMenuController::Options options;
    options.globalPosition = kindPickerOrigin(box->mapToGlobal(QPointF(box->width() / 2, box->height() / 2)));
    options.offset = QPointF(0, 0);
    options.width = 200;
    QPointer<HomePageKinds> self = this;
    std::weak_ptr<NoteEntry> shown = note;
    showFrostedMenu(box, kindPickerEntries(note->meta().kind, colors.primary, onSurface),
                    onSurface, colors.surface, options,
                    [self, shown](const QVariant& value) {
                        const std::optional<NoteKind> kind = noteKindFromName(value.toString());
                        // A note left while the menu was open is not changed by it.
                        if (!self || !kind || self->context().currentNote() != shown.lock()) return;
                        self->pickKind(*kind);
                    });
}

void HomePageKinds::pickKind(NoteKind kind) {
    const std::shared_ptr<NoteEntry> note = context().currentNote();
    if (!note || note->meta().kind == kind) return;
    setKindAndSave(note, kind);
}

void HomePageKinds::loadStyleHints() {
    const std::optional<QString> folder = context().vaultFolder();
    hints_ = folder ? library::StyleHints::read(*folder) : library::StyleHints();
    peers_->refreshTiles();
}

void HomePageKinds::saveStyleHint(const QString& noteId, const std::optional<QString>& colour) {
    if (noteId.isEmpty() || !hints_.set(noteId, colour)) return;
    peers_->refreshTiles();
    const std::optional<QString> folder = context().vaultFolder();
    if (!folder) return;
    // Queued in order with the vault's other writes; a failure keeps the hint in memory.
    AtomicWriter writer;
    QFuture<void> written = writer.write(QDir(*folder).filePath(library::StyleHints::fileName()), hints_.toBytes());
    written.onFailed([](const std::exception& e) { qDebug().noquote() << "[Kinds] style hints not written:" << e.what(); });
}

QCoro::Task<void> HomePageKinds::reloadCurrentNoteStyleOverride() {
    const std::shared_ptr<NoteEntry> note = context().currentNote();
    if (!note) co_return;
    QPointer<HomePageKinds> self = this;
    try {
        const std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
        // A note still being created is not listed until its first document
        // lands; memory holds all there is of it, so nothing is read.
        if (!repo || !repo->recordCopy(note->id())) co_return;
        auto reading = repo->readPrimaryJson(note->id());
        const std::optional<Json> doc = co_await std::move(reading);
        if (!self || !doc || !doc->is_object()) co_return;
        const auto meta = doc->find("meta");
        if (meta == doc->end() || !meta->is_object()) co_return;
        std::optional<NoteStyleOverride> stored;
        if (const auto so = meta->find("style_override"); so != meta->end()) stored = NoteStyleOverride::fromJson(*so);
        const auto canonical = [](const std::optional<NoteStyleOverride>& s) {
            return s ? s->toCanonicalString() : QString();
        };
        if (canonical(stored) != canonical(note->meta().styleOverride)) {
            note->meta().styleOverride = stored;
            peers_->restylePaneOf(note);
        }
        const auto& own = note->meta().styleOverride;
        const NoteStyleOverride* effective = stored ? &*stored : own ? &*own : nullptr;
        if (effective && effective->paperColorHex && effective->paperColorHex != hints_.hintFor(note->id())) {
            saveStyleHint(note->id(), effective->paperColorHex);
        }
    } catch (const std::exception& e) {
        // A locked note or a damaged document keeps what is in memory.
        qDebug().noquote() << "[Kinds] style override not reloaded:" << e.what();
    }
}

QString HomePageKinds::resolveNotePaperHex(const NoteEntry& note) const {
    return library::resolveNotePaperHex(note.meta(), hints_.hintFor(note.id()), context().pageSettings());
}

QColor HomePageKinds::resolvedPaperColorForNote(const NoteEntry& note) const {
    const ResolvedEditorStyle style =
        resolveNoteStyleFor(context().pageSettings(), note.meta().kind, note.meta().styleOverride);
    return QVcolorFromHex(style.paperColorHex);
}

QColor HomePageKinds::mobilePaperColor(const QColor& surface) const {
    const std::shared_ptr<NoteEntry> note = peers_->activeTabNote();
    return note ? resolvedPaperColorForNote(*note) : surface;
}

bool HomePageKinds::mobilePaperIsLight(const QColor& surface) const {
    return QVrelativeLuminance(mobilePaperColor(surface)) > 0.5;
}

QCoro::Task<void> HomePageKinds::reloadTemplatesForCurrentVault() {
    const std::optional<QString> folder = context().vaultFolder();
    std::optional<QString> root;
    if (folder) {
        root = QDir(*folder).filePath(QStringLiteral("templates"));
        if (!QFileInfo(*root).isDir()) {
            QDir().mkpath(*root);
            QDir(*root).mkdir(QStringLiteral("full"));
            QDir(*root).mkdir(QStringLiteral("snippet"));
        }
    }
    try {
        auto loading = TemplateManager::instance().setVaultFolder(root);
        co_await std::move(loading);
    } catch (const std::exception& e) {
        // The lists stay those read before.
        qWarning().noquote() << "[Kinds] vault templates not loaded:" << e.what();
    }
}

void HomePageKinds::firstFrameStep(HomeFrameStep step) {
    if (step != HomeFrameStep::templates) return;
    templatesStarted_ = true;
    QCoro::connect(reloadTemplatesForCurrentVault(), this, [] {});
}
