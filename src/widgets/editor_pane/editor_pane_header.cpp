#include "widgets/editor_pane/editor_pane_header.h"

#include "core/app_settings/app_settings.h"
#include "widgets/editor_pane/editor_pane_context.h"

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
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"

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

EditorPaneHeader::EditorPaneHeader(EditorPaneContext& pane, Actions actions)
    : EditorPanePart(pane, QStringLiteral("header")), actions_(std::move(actions)) {
    // Before the views hear of the new width, so they read the header's margin for it.
    connect(&pane, &EditorPaneContext::windowWidthChanged, this, [this] { followWindowWidth(this->pane().windowWidth()); });
}

EditorPaneHeader::~EditorPaneHeader() = default;

void EditorPaneHeader::buildingEditor(RichDocEditorParams& p) {
    headerBuilder_.reset();
    footerBuilder_.reset();
    if (pane().isModernLayout() && pane().isWysiwyg()) {
        p.headerNode = buildHeaderNode();
        p.footerNode = buildFooterNode();
        p.virtualBlockBuilders = buildVirtualBlockBuilders(pane().windowWidth());
    }
    std::weak_ptr<bool> alive = pane().aliveToken();
    p.onTitleAlignChanged = [this, alive](const QString& align) {
        if (!alive.expired()) handleTitleAlignChanged(align);
    };
}

void EditorPaneHeader::editorBuilt() {
    if (RichDocEditor* item = pane().editorItem()) item->state()->virtualHeader().setHeaderBuilder(headerBuilder_.get());
}

QList<blocks::BacklinkEntry> EditorPaneHeader::incomingBacklinks() const {
    if (!pane().args().note) return {};
    const links::NoteFinder find = links::findInList(pane().args().allNotes ? pane().args().allNotes() : QList<std::shared_ptr<NoteEntry>>());
    return tessik::detail_editor_pane_header::footerEntries(links::incomingLinks(pane().noteId(), pane().args().note->title(), find));
}

QList<blocks::BacklinkEntry> EditorPaneHeader::outgoingBacklinks() const {
    if (!pane().args().note) return {};
    const links::NoteFinder find = links::findInList(pane().args().allNotes ? pane().args().allNotes() : QList<std::shared_ptr<NoteEntry>>());
    return tessik::detail_editor_pane_header::footerEntries(links::outgoingLinks(pane().noteId(), find));
}

std::shared_ptr<blocks::NoteHeaderNode> EditorPaneHeader::buildHeaderNode() const {
    blocks::NoteHeaderFields f;
    if (!pane().args().note) return std::make_shared<blocks::NoteHeaderNode>(f);
    const NoteMeta& m = pane().args().note->meta();
    f.noteId = pane().noteId();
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

std::shared_ptr<blocks::NoteFooterNode> EditorPaneHeader::buildFooterNode() const {
    return std::make_shared<blocks::NoteFooterNode>(pane().noteId(), incomingBacklinks(), outgoingBacklinks());
}

void EditorPaneHeader::openLinkedNote(const QString& id) {
    // A link to a note that is not listed opens nothing (not another note).
    if (!pane().args().allNotes || !pane().args().onOpenNote) return;
    for (const auto& e : pane().args().allNotes()) {
        if (e && e->id() == id) {
            pane().args().onOpenNote(e);
            return;
        }
    }
}

QList<docedit::BuilderPtr> EditorPaneHeader::buildVirtualBlockBuilders(double windowWidth) {
    using namespace tessik::detail_editor_pane_header;
    auto header = std::make_shared<NoteHeaderComponentBuilder>();
    header->windowWidth = windowWidth;

    std::weak_ptr<bool> alive = pane().aliveToken();
    header->typography = [this, alive]() -> std::optional<EditorTypography> {
        RichDocEditor* item = alive.expired() ? nullptr : pane().editorItem();
        if (!item || !item->state()) return std::nullopt;
        return item->state()->styles().typography();
    };
    NoteHeaderCallbacks& cb = header->callbacks;
    cb.onTitleChanged = [this, alive](const QString& text) {
        if (alive.expired() || text == pane().title()) return;
        EditorPaneTitle& titlePart = *pane().part<EditorPaneTitle>();
        titlePart.setTitleText(text);
        titlePart.commitTitle(false);
    };
    cb.onTagsClicked = [this, alive](QQuickItem* anchor) {
        if (!alive.expired()) actions_.editTags(anchor);
    };
    cb.onTogglePin = [this, alive] {
        if (!alive.expired()) actions_.togglePin();
    };
    cb.onToggleHidden = [this, alive] {
        if (!alive.expired()) actions_.toggleHidden();
    };
    cb.onToggleLock = [this, alive] {
        if (!alive.expired()) pane().part<EditorPaneNoteLock>()->toggleNoteLock();
    };
    cb.onPickDate = [this, alive] {
        if (!alive.expired()) actions_.pickDate();
    };
    cb.resolveResourceBytes = [this, alive](QString id) -> QCoro::Task<std::optional<QByteArray>> {
        if (alive.expired()) return []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }();
        return pane().resolveResourceBytes(std::move(id));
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
        return pane().part<EditorPaneCover>()->handleCoverImagePick();
    };
    cb.onBacklinkBadgeTap = [this, alive] {
        if (!alive.expired()) actions_.showBacklinks();
    };
    cb.onCoverImageRemove = [this, alive] {
        if (!alive.expired()) pane().part<EditorPaneCover>()->handleCoverImageRemove();
    };
    cb.onCoverImageImport = [this, alive](CoverImageSource source) -> QCoro::Task<std::optional<QString>> {
        if (alive.expired()) return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        return pane().part<EditorPaneCover>()->handleCoverImageImport(std::move(source));
    };
    cb.onFieldEditingStarted = [this, alive] {
        if (!alive.expired()) pane().controller()->suppressCaret(true);
    };
    cb.onFieldEditingEnded = [this, alive] {
        if (!alive.expired()) pane().controller()->suppressCaret(false);
    };
    cb.onRequestEditorFocus = [this, alive] {
        if (!alive.expired()) pane().controller()->requestFocus();
    };
    cb.onNoteKindChanged = [this, alive](NoteKind kind) {
        if (!alive.expired()) actions_.changeKind(kind);
    };
    cb.onHeaderMetaPinnedChanged = [this, alive] {
        if (alive.expired()) return;
        AppSettings next = pane().args().appSettings;
        next.headerMetaPinned = !pane().args().settings.headerMetaPinned;
        QCoro::connect(pane().handleSettingsChanged(std::move(next)), this, [] {});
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

void EditorPaneHeader::applyVirtualBlockLook() {
    using namespace tessik::detail_editor_pane_header;
    const AppSettings& s = pane().args().settings;
    if (NoteHeaderComponentBuilder* header = headerBuilder_.get()) {
        header->paperColorHex = pane().args().paperColorHex.isEmpty() ? s.editorPaperColorHex : pane().args().paperColorHex;
        header->fontColorHex = readableFontColorHex(header->paperColorHex, s.editorFontColorHex);
        header->fontFamily = headerFamily(s);
        const HeaderStyle style = pane().args().note ? HeaderStyleExtension::fromId(pane().args().note->meta().headerPresetId)
                                                   .value_or(HeaderStyle::defaultStyle)
                                             : HeaderStyle::defaultStyle;
        header->topMargin = pane().isFixedPageMode() ? 0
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

void EditorPaneHeader::followWindowWidth(qreal width) {
    if (!headerBuilder_) return;
    headerBuilder_->windowWidth = width;
    if (!pane().isFixedPageMode() && pane().args().note) {
        const HeaderStyle style =
            HeaderStyleExtension::fromId(pane().args().note->meta().headerPresetId).value_or(HeaderStyle::defaultStyle);
        headerBuilder_->topMargin =
            calculateHeaderTopMargin(HeaderDensityExtension::fromId(pane().args().settings.headerDensity), style, width);
    }
}

void EditorPaneHeader::refreshVirtualHeader() {
    RichDocEditor* item = pane().editorItem();
    if (!item || !item->state() || !item->state()->params().headerNode) return;
    RichDocEditorParams p = item->state()->params();
    p.headerNode = buildHeaderNode();
    item->setParams(std::move(p));
}

void EditorPaneHeader::linkIndexChanged() {
    // A note that links here, saved after this one opened, reaches the index
    // later (at once on a quiet machine, seconds later on a busy one).
    RichDocEditor* item = pane().editorItem();
    if (!item || !item->state()) return;
    const RichDocEditorParams& now = item->state()->params();
    if (!now.headerNode && !now.footerNode) return;
    RichDocEditorParams p = now;
    if (p.headerNode) p.headerNode = buildHeaderNode();
    if (p.footerNode) p.footerNode = buildFooterNode();
    item->setParams(std::move(p));
}

// ---- Header fields ------------------------------------------------------------

void EditorPaneHeader::setOptionalText(BoxedOptional<QString> NoteMeta::*field, const std::optional<QString>& text) {
    if (!pane().args().note) return;
    BoxedOptional<QString>& slot = pane().args().note->meta().*field;
    if (slot.value_or(QString()) == text.value_or(QString())) return;
    slot = tessik::detail_editor_pane_header::nonEmpty(text);
    pane().storeHeaderChange();
}

void EditorPaneHeader::handleSubtitleChanged(const std::optional<QString>& text) {
    setOptionalText(&NoteMeta::subtitle, text);
}

void EditorPaneHeader::handleAuthorLineChanged(const std::optional<QString>& text) {
    setOptionalText(&NoteMeta::authorLine, text);
}

void EditorPaneHeader::handleAbstractTextChanged(const std::optional<QString>& text) {
    setOptionalText(&NoteMeta::abstractText, text);
}

void EditorPaneHeader::handleTitleAlignChanged(const QString& align) {
    if (!pane().args().note) return;
    const std::optional<QString> next = align == u"left" || align.isEmpty() ? std::nullopt : std::optional(align);
    if (pane().args().note->meta().titleAlign == next) return;
    pane().args().note->meta().titleAlign = next;
    pane().storeHeaderChange();
}

void EditorPaneHeader::handleHeaderStyleChanged(HeaderStyle style) {
    if (!pane().args().note) return;
    const QString id = HeaderStyleExtension::id(style);
    if (pane().args().note->meta().headerPresetId == id) return;
    pane().args().note->meta().headerPresetId = id;
    pane().storeHeaderChange();
}

void EditorPaneHeader::handleDropCapChanged(bool enabled) {
    if (!pane().args().note || pane().args().note->meta().dropCapEnabled == enabled) return;
    pane().args().note->meta().dropCapEnabled = enabled;
    pane().args().note->markDirty();
    // The new editor starts from what the editor shows now: the pane's last
    // draft may predate the latest keystrokes when no draft was due yet.
    pane().controller()->forceEmitDraft();
    std::optional<Json> latest = pane().controller()->getCurrentDraftJson();
    const std::shared_ptr<const Json>& lastDraft = pane().part<EditorPaneSaveChain>()->lastDraftMap();
    if (!latest && lastDraft) latest = *lastDraft;
    if (latest) {
        pane().part<EditorPaneBinding>()->rebuildFromDraft(std::nullopt, std::move(latest));
    } else {
        pane().rebuildEditor();
    }
    if (pane().args().onContentChanged) pane().args().onContentChanged();
    pane().saveMetaDebounced();
}
