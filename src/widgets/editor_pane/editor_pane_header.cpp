// The note header and links footer the rich editor shows in the modern
// layout, and the header's fields; the cover picture is its own part
// (editor_pane_cover.h).
#include "widgets/editor_pane/editor_pane_state.h"

#include "core/links/note_links.h"
#include "platform/file_open_dialog.h"
#include "services/enc_store/vault_attachments.h"

#include "core/derived/derived_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/knowledge_service/knowledge_service.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "utils/errors.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/virtual_blocks/note_footer_builder.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/editor_pane/editor_pane_binding.h"
#include "widgets/editor_pane/editor_pane_cover.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "widgets/editor_pane/editor_pane_note_lock.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace tessik::detail_editor_pane_header {

std::optional<QString> headerFamily(const AppSettings& s) {
    const QString f = s.editorFontFamily.value_or(QString());
    if (f.isEmpty() || f == QStringLiteral("系统默认") || f == QStringLiteral("System Default")) return std::nullopt;
    return f;
}

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

}  // namespace tessik::detail_editor_pane_header

// ---- Header and footer ------------------------------------------------------

namespace tessik::detail_editor_pane_header {

QList<blocks::BacklinkEntry> footerEntries(const QList<links::LinkedNote>& list) {
    QList<blocks::BacklinkEntry> out;
    for (const links::LinkedNote& l : list) {
        blocks::BacklinkEntry b;
        b.noteId = l.noteId;
        b.blockId = l.blockId;
        b.exists = l.exists;
        b.title = l.title.isEmpty() ? l.noteId : l.title;
        out << b;
    }
    return out;
}

}  // namespace tessik::detail_editor_pane_header

QList<blocks::BacklinkEntry> EditorPaneState::incomingBacklinks() const {
    if (!args_.note) return {};
    const links::NoteFinder find = links::findInList(args_.allNotes ? args_.allNotes() : QList<std::shared_ptr<NoteEntry>>());
    return tessik::detail_editor_pane_header::footerEntries(links::incomingLinks(noteId(), args_.note->title(), find));
}

QList<blocks::BacklinkEntry> EditorPaneState::outgoingBacklinks() const {
    if (!args_.note) return {};
    const links::NoteFinder find = links::findInList(args_.allNotes ? args_.allNotes() : QList<std::shared_ptr<NoteEntry>>());
    return tessik::detail_editor_pane_header::footerEntries(links::outgoingLinks(noteId(), find));
}

std::shared_ptr<blocks::NoteHeaderNode> EditorPaneState::buildHeaderNode() const {
    blocks::NoteHeaderFields f;
    if (!args_.note) return std::make_shared<blocks::NoteHeaderNode>(f);
    const NoteMeta& m = args_.note->meta();
    f.noteId = noteId();
    f.kind = m.kind;
    f.title = m.title;
    f.tags = m.tags();
    f.createdMs = m.createdMs;
    f.pinned = m.pinned;
    f.hasNp = m.hasNp;
    f.hidden = m.hidden;
    f.backlinkCount = static_cast<int>(incomingBacklinks().size());
    f.headerStyle = HeaderStyleExtension::fromId(m.headerPresetId).value_or(HeaderStyle::defaultStyle);
    f.subtitle = m.subtitle;
    f.authorLine = m.authorLine;
    f.abstractText = m.abstractText;
    f.coverImageId = m.coverImageId;
    f.titleAlign = m.titleAlign;
    return std::make_shared<blocks::NoteHeaderNode>(std::move(f));
}

std::shared_ptr<blocks::NoteFooterNode> EditorPaneState::buildFooterNode() const {
    return std::make_shared<blocks::NoteFooterNode>(noteId(), incomingBacklinks(), outgoingBacklinks());
}

void EditorPaneState::openLinkedNote(const QString& id) {
    // A link to a note that is not listed opens nothing (not another note).
    if (!args_.allNotes || !args_.onOpenNote) return;
    for (const auto& e : args_.allNotes()) {
        if (e && e->id() == id) {
            args_.onOpenNote(e);
            return;
        }
    }
}

QList<docedit::BuilderPtr> EditorPaneState::buildVirtualBlockBuilders(double windowWidth) {
    using namespace tessik::detail_editor_pane_header;
    auto header = std::make_shared<NoteHeaderComponentBuilder>();
    header->windowWidth = windowWidth;

    std::weak_ptr<bool> alive = alive_;
    header->typography = [this, alive]() -> std::optional<EditorTypography> {
        if (alive.expired() || !item_ || !item_->state()) return std::nullopt;
        return item_->state()->styles().typography();
    };
    NoteHeaderCallbacks& cb = header->callbacks;
    cb.onTitleChanged = [this, alive](const QString& text) {
        if (alive.expired() || text == title()) return;
        EditorPaneTitle& titlePart = *part<EditorPaneTitle>();
        titlePart.setTitleText(text);
        titlePart.commitTitle(false);
    };
    cb.onTagsClicked = [this, alive](QQuickItem* anchor) {
        if (!alive.expired()) handleEditTags(anchor);
    };
    cb.onTogglePin = [this, alive] {
        if (!alive.expired()) handleTogglePin();
    };
    cb.onToggleHidden = [this, alive] {
        if (!alive.expired()) handleToggleHidden();
    };
    cb.onToggleLock = [this, alive] {
        if (!alive.expired()) part<EditorPaneNoteLock>()->toggleNoteLock();
    };
    cb.onPickDate = [this, alive] {
        if (!alive.expired()) QCoro::connect(handlePickDate(), this, [] {});
    };
    cb.resolveResourceBytes = [this, alive](QString id) -> QCoro::Task<std::optional<QByteArray>> {
        if (alive.expired()) return []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }();
        return resolveResourceBytes(std::move(id));
    };
    cb.onSubtitleChanged = [this, alive](const std::optional<QString>& t) {
        if (!alive.expired()) handleSubtitleChanged(t);
    };
    cb.onAuthorLineChanged = [this, alive](const std::optional<QString>& t) {
        if (!alive.expired()) handleAuthorLineChanged(t);
    };
    cb.onAbstractTextChanged = [this, alive](const std::optional<QString>& t) {
        if (!alive.expired()) handleAbstractTextChanged(t);
    };
    cb.onCoverImagePick = [this, alive]() -> QCoro::Task<std::optional<QString>> {
        if (alive.expired()) return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        return part<EditorPaneCover>()->handleCoverImagePick();
    };
    cb.onBacklinkBadgeTap = [this, alive] {
        if (!alive.expired()) showBacklinks();
    };
    cb.onCoverImageRemove = [this, alive] {
        if (!alive.expired()) part<EditorPaneCover>()->handleCoverImageRemove();
    };
    cb.onCoverImageImport = [this, alive](CoverImageSource source) -> QCoro::Task<std::optional<QString>> {
        if (alive.expired()) return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        return part<EditorPaneCover>()->handleCoverImageImport(std::move(source));
    };
    cb.onFieldEditingStarted = [this, alive] {
        if (!alive.expired()) controller_->suppressCaret(true);
    };
    cb.onFieldEditingEnded = [this, alive] {
        if (!alive.expired()) controller_->suppressCaret(false);
    };
    cb.onRequestEditorFocus = [this, alive] {
        if (!alive.expired()) controller_->requestFocus();
    };
    cb.onNoteKindChanged = [this, alive](NoteKind kind) {
        if (!alive.expired()) handleKindChanged(kind, true);
    };
    cb.onHeaderMetaPinnedChanged = [this, alive] {
        if (alive.expired()) return;
        AppSettings next = args_.appSettings;
        next.headerMetaPinned = !args_.settings.headerMetaPinned;
        QCoro::connect(handleSettingsChanged(std::move(next)), this, [] {});
    };

    auto footer = std::make_shared<NoteFooterComponentBuilder>();
    footer->callbacks.onOpenNote = [this, alive](const QString& id, const QString&) {
        if (!alive.expired()) openLinkedNote(id);
    };
    footer->callbacks.onOpenNoteAtBlock = [this, alive](const QString& id, const QString&, const QString&) {
        if (!alive.expired()) openLinkedNote(id);
    };
    headerBuilder_ = header;
    footerBuilder_ = footer;
    applyVirtualBlockLook();
    return {header, footer};
}

void EditorPaneState::applyVirtualBlockLook() {
    using namespace tessik::detail_editor_pane_header;
    const AppSettings& s = args_.settings;
    if (NoteHeaderComponentBuilder* header = headerBuilder_.get()) {
        header->paperColorHex = args_.paperColorHex.isEmpty() ? s.editorPaperColorHex : args_.paperColorHex;
        header->fontColorHex = readableFontColorHex(header->paperColorHex, s.editorFontColorHex);
        header->fontFamily = headerFamily(s);
        const HeaderStyle style = args_.note ? HeaderStyleExtension::fromId(args_.note->meta().headerPresetId)
                                                   .value_or(HeaderStyle::defaultStyle)
                                             : HeaderStyle::defaultStyle;
        header->topMargin = isFixedPageMode() ? 0
                                              : calculateHeaderTopMargin(HeaderDensityExtension::fromId(s.headerDensity),
                                                                         style, header->windowWidth);
        header->baseFontSize = s.editorFontSize;
        header->headerMetaPinned = s.headerMetaPinned;
        if (footerBuilder_) {
            footerBuilder_->paperColorHex = header->paperColorHex;
            footerBuilder_->fontColorHex = header->fontColorHex.value_or(QString());
        }
    }
}

void EditorPaneState::setWindowWidth(qreal width) {
    if (qFuzzyCompare(width, windowWidth_)) return;
    windowWidth_ = width;
    if (headerBuilder_) {
        headerBuilder_->windowWidth = width;
        if (!isFixedPageMode() && args_.note) {
            const HeaderStyle style =
                HeaderStyleExtension::fromId(args_.note->meta().headerPresetId).value_or(HeaderStyle::defaultStyle);
            headerBuilder_->topMargin =
                calculateHeaderTopMargin(HeaderDensityExtension::fromId(args_.settings.headerDensity), style, width);
        }
    }
    Q_EMIT windowWidthChanged();
}

void EditorPaneState::setLinkTargets(QStringList targets) {
    if (targets == args_.linkTargets) return;
    args_.linkTargets = std::move(targets);
    if (!item_ || !item_->state()) return;
    RichDocEditorParams p = item_->state()->params();
    p.existingNoteTitles = QSet<QString>(args_.linkTargets.cbegin(), args_.linkTargets.cend());
    item_->setParams(std::move(p));
}

void EditorPaneState::refreshVirtualHeader() {
    if (!item_ || !item_->state() || !item_->state()->params().headerNode) return;
    RichDocEditorParams p = item_->state()->params();
    p.headerNode = buildHeaderNode();
    item_->setParams(std::move(p));
}

void EditorPaneState::linkIndexChanged() {
    Q_EMIT backlinkCountChanged();
    // A note that links here, saved after this one opened, reaches the index
    // later (at once on a quiet machine, seconds later on a busy one).
    if (!item_ || !item_->state()) return;
    const RichDocEditorParams& now = item_->state()->params();
    if (!now.headerNode && !now.footerNode) return;
    RichDocEditorParams p = now;
    if (p.headerNode) p.headerNode = buildHeaderNode();
    if (p.footerNode) p.footerNode = buildFooterNode();
    item_->setParams(std::move(p));
}

// ---- Header fields ------------------------------------------------------------

void EditorPaneState::triggerSettingsSave() { part<EditorPaneSaveChain>()->saveMetaDebounced(); }

void EditorPaneState::setOptionalText(BoxedOptional<QString> NoteMeta::*field, const std::optional<QString>& text) {
    if (!args_.note) return;
    BoxedOptional<QString>& slot = args_.note->meta().*field;
    if (slot.value_or(QString()) == text.value_or(QString())) return;
    slot = tessik::detail_editor_pane_header::nonEmpty(text);
    storeHeaderChange();
}

void EditorPaneState::handleSubtitleChanged(const std::optional<QString>& text) {
    setOptionalText(&NoteMeta::subtitle, text);
}

void EditorPaneState::handleAuthorLineChanged(const std::optional<QString>& text) {
    setOptionalText(&NoteMeta::authorLine, text);
}

void EditorPaneState::handleAbstractTextChanged(const std::optional<QString>& text) {
    setOptionalText(&NoteMeta::abstractText, text);
}

void EditorPaneState::handleTitleAlignChanged(const QString& align) {
    if (!args_.note) return;
    const std::optional<QString> next = align == u"left" || align.isEmpty() ? std::nullopt : std::optional(align);
    if (args_.note->meta().titleAlign == next) return;
    args_.note->meta().titleAlign = next;
    storeHeaderChange();
}

void EditorPaneState::handleHeaderStyleChanged(HeaderStyle style) {
    if (!args_.note) return;
    const QString id = HeaderStyleExtension::id(style);
    if (args_.note->meta().headerPresetId == id) return;
    args_.note->meta().headerPresetId = id;
    storeHeaderChange();
}

void EditorPaneState::handleDropCapChanged(bool enabled) {
    if (!args_.note || args_.note->meta().dropCapEnabled == enabled) return;
    args_.note->meta().dropCapEnabled = enabled;
    args_.note->markDirty();
    // The new editor starts from what the editor shows now: the pane's last
    // draft may predate the latest keystrokes when no draft was due yet.
    controller_->forceEmitDraft();
    std::optional<Json> latest = controller_->getCurrentDraftJson();
    const std::shared_ptr<const Json>& lastDraft = part<EditorPaneSaveChain>()->lastDraftMap();
    if (!latest && lastDraft) latest = *lastDraft;
    if (latest) {
        part<EditorPaneBinding>()->rebuildFromDraft(std::nullopt, std::move(latest));
    } else {
        bumpWysReload();
    }
    if (args_.onContentChanged) args_.onContentChanged();
    triggerSettingsSave();
}

// ---- Attachments ------------------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> EditorPaneState::resolveResourceBytes(QString resourceId) {
    if (!args_.onLoadAttachment) co_return std::nullopt;
    try {
        QByteArray bytes = co_await args_.onLoadAttachment(resourceId);
        co_return bytes;
    } catch (...) {
        qDebug().noquote() << "[EditorPane] cover load failed:" << failureMessage(std::current_exception());
    }
    co_return std::nullopt;
}
