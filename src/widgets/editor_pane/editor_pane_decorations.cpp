#include "widgets/editor_pane/editor_pane_decorations.h"

#include "core/app_settings/note_style_resolver.h"
#include "core/decoration/decoration_clipboard.h"
#include "core/decoration/decoration_materializer.h"
#include "core/decoration/sticker_pack_registry.h"
#include "core/editor/editor_scroll_port.h"
#include "models/note_model.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/decorations/sticker_panel.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/snack_bar_host.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>

#include <algorithm>

namespace tessik::detail_editor_pane_decorations {

QString limitText(int cap) {
    return bilingual(QStringLiteral("Density limit reached (%1 items)").arg(cap),
                     QStringLiteral("已达密度上限（%1 张）").arg(cap));
}

}  // namespace tessik::detail_editor_pane_decorations

EditorPaneDecorations::EditorPaneDecorations(EditorPaneContext& pane)
    : EditorPanePart(pane, QStringLiteral("decorations")) {
    connect(&pane, &EditorPaneContext::metaChanged, this, &EditorPaneDecorations::decorationLayerChanged);
    connect(&pane, &EditorPaneContext::paperChanged, this, &EditorPaneDecorations::decorationLayerChanged);
    connect(&pane, &EditorPaneContext::loadedChanged, this, &EditorPaneDecorations::decorationLayerChanged);
    connect(&pane, &EditorPaneContext::noteSwitched, this, &EditorPaneDecorations::adoptNoteList);
    pane.registerOperation(PaneOperation::openStickerPanel, [this] { openStickerPanel(); },
                           [this] { return this->pane().isWysiwyg() && showsDecorations(); });
    adoptNoteList();
}

bool EditorPaneDecorations::showsDecorations() const {
    if (disposed_) return false;
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!note || !note->meta().styleOverride) return true;
    return note->meta().styleOverride->showDecorations.value_or(true);
}

DecorationLayerInputs EditorPaneDecorations::decorationLayerInputs() const {
    const EditorPaneArgs& args = pane().args();
    DecorationLayerInputs in;
    in.decorations = decorations_;
    in.paperColorHex = args.paperColorHex.isEmpty() ? args.settings.editorPaperColorHex : args.paperColorHex;
    in.scale = args.settings.editorFontSize / 16.5;
    in.noteId = pane().isPrimaryJsonNote() ? pane().noteId() : QString();
    return in;
}

std::optional<DecorationAnchorResolver> EditorPaneDecorations::decorationAnchorResolver() const {
    if (disposed_) return std::nullopt;
    const WysController* c = pane().controller();
    if (!c || !c->attachedState()) return std::nullopt;
    return DecorationAnchorResolver::forController(*c);
}

std::optional<QString> EditorPaneDecorations::decorationBlockTypeOf(const QString& blockId) const {
    if (disposed_) return std::nullopt;
    const WysController* c = pane().controller();
    return c ? c->blockTypeOf(blockId) : std::nullopt;
}

QQuickItem* EditorPaneDecorations::decorationViewport() const {
    if (disposed_) return nullptr;
    RichDocEditor* editor = pane().editorItem();
    return editor ? static_cast<QQuickItem*>(editor->surface()) : nullptr;
}

std::shared_ptr<const Clock> EditorPaneDecorations::decorationClock() const { return pane().clock(); }

void EditorPaneDecorations::buildingEditor(RichDocEditorParams& p) {
    std::weak_ptr<bool> alive = pane().aliveToken();
    // The pen's history first; then the decorations'; only then the text's.
    std::function<bool()> penUndo = p.interceptUndo;
    std::function<bool()> penRedo = p.interceptRedo;
    p.interceptUndo = [this, alive, penUndo] {
        if (penUndo && penUndo()) return true;
        return !alive.expired() && maybeHandleDecorationUndo();
    };
    p.interceptRedo = [this, alive, penRedo] {
        if (penRedo && penRedo()) return true;
        return !alive.expired() && maybeHandleDecorationRedo();
    };
    p.onOpenStickerPanel = [this, alive] {
        if (!alive.expired()) openStickerPanel();
    };
}

void EditorPaneDecorations::editorBuilt() {
    disconnect(viewport_);
    // The editor's own notifier: the controller attaches to it only once the
    // document has loaded.
    if (RichDocEditor* editor = pane().editorItem(); editor && editor->state()) {
        viewport_ = connect(editor->state()->viewPorts().viewportChangeCounter(), &ChangeNotifier::changed, this,
                            &EditorPaneDecorations::decorationLayerChanged);
    }
    if (WysController* c = pane().controller()) {
        std::weak_ptr<bool> alive = pane().aliveToken();
        c->pasteHook = [this, alive]() -> QCoro::Task<bool> {
            if (alive.expired()) return []() -> QCoro::Task<bool> { co_return false; }();
            return decorationPasteHook();
        };
    }
    // The restore may have read the stored list into the metadata.
    adoptNoteList();
    emit decorationLayerChanged();
}

void EditorPaneDecorations::adoptNoteList() {
    const std::shared_ptr<NoteEntry> note = pane().note();
    const QString file = note ? note->file() : QString();
    if (file != listFile_) {
        // Undo never reaches a note no longer shown.
        undo_.clear();
        dragStart_.clear();
        transformStart_.reset();
        listFile_ = file;
    } else if (!dragStart_.isEmpty() || transformStart_) {
        // A gesture under way keeps its list.
        return;
    }
    QList<Decoration> list = note ? note->meta().decorations.value_or(QList<Decoration>()) : QList<Decoration>();
    decorations_ = std::move(list);
    emit decorationLayerChanged();
    // Once per note shown, after its list is on screen.
    if (!decorations_.isEmpty() && pane().isPrimaryJsonNote() && repairedFile_ != file) {
        repairedFile_ = file;
        auto run = repairAfterLoad();
        Q_UNUSED(run)
    }
}

void EditorPaneDecorations::takePendingEdits() {
    // A sticky note being typed into is committed to the note still shown.
    emit decorationCommitRequested();
    if (transformStart_) {
        if (std::optional<qsizetype> at = indexOf(transformStart_->id)) onTransformEnd(decorations_.at(*at));
    }
}

void EditorPaneDecorations::disposing() {
    disposed_ = true;
    disconnect(viewport_);
    disconnect(&pane(), nullptr, this, nullptr);
    if (WysController* c = pane().controller()) c->pasteHook = nullptr;
    emit decorationLayerChanged();
}

std::optional<qsizetype> EditorPaneDecorations::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < decorations_.size(); ++i) {
        if (decorations_.at(i).id == id) return i;
    }
    return std::nullopt;
}

void EditorPaneDecorations::setList(QList<Decoration> list) {
    decorations_ = std::move(list);
    emit decorationLayerChanged();
}

void EditorPaneDecorations::persist() {
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!note) return;
    note->meta().decorations = decorations_;
    pane().flushMetaChange();
    // The user's own pictures are copied into the vault, for other machines;
    // one whose copy failed before is tried again on the next save.
    bool uncopied = false;
    for (const Decoration& d : decorations_) {
        const std::optional<QString> h = d.extraText("sha256");
        uncopied = uncopied || (d.resourceId.startsWith(QLatin1String("user-")) && !(h && DecorationMaterializer::isValidSha256Hex(*h)));
    }
    if (uncopied && pane().args().appSettings.enableDecorationSync) QCoro::connect(materializeUserStickers(), this, [] {});
}

void EditorPaneDecorations::snack(const QString& text, int ms) {
    const EditorPaneArgs& args = pane().args();
    if (args.snackBarHost) args.snackBarHost->showSnackBar(text, std::chrono::milliseconds(ms));
    else if (args.showSnack) args.showSnack(text);
}

// ---- Edits the layer reports ------------------------------------------------

void EditorPaneDecorations::onDragStart(const Decoration& d) { dragStart_.insert(d.id, d); }

void EditorPaneDecorations::onDragUpdate(const Decoration& d, QPointF delta) {
    if (!pane().isMounted()) return;
    const std::optional<qsizetype> at = indexOf(d.id);
    if (!at) return;
    QList<Decoration> list = decorations_;
    const Decoration& cur = list.at(*at);
    const DecorationAnchor moved = cur.anchor.copyWith({.dx = cur.anchor.dx + delta.x(), .dy = cur.anchor.dy + delta.y()});
    list[*at] = cur.copyWith({.anchor = moved});
    setList(std::move(list));
    // Every update is kept: the save chain's debounce makes few writes of many.
    persist();
}

void EditorPaneDecorations::onDragEnd(const Decoration& d) {
    if (!dragStart_.contains(d.id)) return;
    const std::optional<Decoration> start = dragStart_.take(d.id);
    const std::optional<qsizetype> at = indexOf(d.id);
    if (!at) return;
    Decoration cur = decorations_.at(*at);
    const std::optional<DecorationAnchorResolver> resolver = decorationAnchorResolver();
    std::optional<QPointF> point;
    if (cur.anchor.rel == AnchorRelation::free) point = QPointF(cur.anchor.dx, cur.anchor.dy);
    else if (resolver) point = resolver->viewportPointFromAnchor(cur.anchor);
    if (point && resolver) {
        const DecorationAnchor next = resolver->anchorFromViewportPoint(*point);
        if (next.blockId && next != cur.anchor) {
            cur = cur.copyWith({.anchor = next});
            QList<Decoration> list = decorations_;
            list[*at] = cur;
            setList(std::move(list));
            persist();
        }
    }
    // One whole drag is one step.
    if (*start != cur) undo_.push(DecorationChange{*start, cur});
}

void EditorPaneDecorations::onTransformUpdate(const Decoration& d, const DecorationTransform& t) {
    if (!pane().isMounted()) return;
    const std::optional<qsizetype> at = indexOf(d.id);
    if (!at) return;
    const Decoration& cur = decorations_.at(*at);
    const Decoration next = cur.copyWith({.transform = t});
    if (next == cur) return;
    if (!transformStart_) transformStart_ = cur;
    QList<Decoration> list = decorations_;
    list[*at] = next;
    setList(std::move(list));
}

void EditorPaneDecorations::onTransformEnd(const Decoration& d) {
    const std::optional<Decoration> start = std::exchange(transformStart_, std::nullopt);
    if (!start) return;
    // The list's own copy: the layer may hand one from before its last update.
    const std::optional<qsizetype> at = indexOf(d.id);
    const Decoration end = at ? decorations_.at(*at) : d;
    if (*start == end) return;
    undo_.push(DecorationChange{*start, end});
    persist();
}

void EditorPaneDecorations::onExtrasUpdate(const Decoration& d, const Json& extras, std::optional<DecorationTransform> t) {
    if (!pane().isMounted()) return;
    const std::optional<qsizetype> at = indexOf(d.id);
    if (!at) return;
    const Decoration& cur = decorations_.at(*at);
    Decoration::Changes c;
    if (!extras.is_object() || extras.empty()) c.clearExtras = true;
    else c.extras = extras;
    if (t) c.transform = *t;
    const Decoration next = cur.copyWith(c);
    if (next == cur) return;
    undo_.push(DecorationChange{cur, next});
    QList<Decoration> list = decorations_;
    list[*at] = next;
    setList(std::move(list));
    persist();
}

void EditorPaneDecorations::onDelete(const Decoration& d) {
    if (!pane().isMounted()) return;
    QList<Decoration> list = decorations_;
    list.removeIf([&d](const Decoration& e) { return e.id == d.id; });
    setList(std::move(list));
    undo_.push(DecorationChange{d, std::nullopt});
    persist();
}

void EditorPaneDecorations::onPaste(const Decoration& d) {
    if (!pane().isMounted()) return;
    // Microseconds from a millisecond clock: two pastes in one millisecond
    // still differ.
    const qint64 micros = std::max(pane().clock()->nowMs() * 1000, lastPasteMicros_ + 1);
    lastPasteMicros_ = micros;
    const Decoration pasted = DecorationClipboard::placedPaste(d, micros);
    QList<Decoration> list = decorations_;
    list << pasted;
    setList(std::move(list));
    undo_.push(DecorationChange{std::nullopt, pasted});
    persist();
}

void EditorPaneDecorations::onAnchorModeToggle(const Decoration& d, bool toFloating) {
    using namespace tessik::detail_editor_pane_decorations;
    if (!pane().isMounted()) return;
    const std::optional<qsizetype> at = indexOf(d.id);
    if (!at) return;
    const std::optional<DecorationAnchorResolver> resolver = decorationAnchorResolver();
    if (!resolver) return;
    Decoration next;
    if (toFloating) {
        const std::optional<QPointF> p = resolver->viewportPointFromAnchor(d.anchor);
        if (!p || d.anchor.rel == AnchorRelation::free) return;
        next = d.copyWithAnchorMode(p->x(), p->y());
    } else {
        if (d.anchor.rel != AnchorRelation::free) return;
        const DecorationAnchor a = resolver->anchorFromViewportPoint(QPointF(d.anchor.dx, d.anchor.dy));
        if (!a.blockId) return;
        next = d.copyWith({.anchor = a});
    }
    QList<Decoration> list = decorations_;
    list[*at] = next;
    setList(std::move(list));
    undo_.push(DecorationChange{d, next});
    persist();
    snack(toFloating ? bilingual(QStringLiteral("📍 Floating on page — stays in view"), QStringLiteral("📍 已设为浮动 — 固定在视口"))
                     : bilingual(QStringLiteral("📌 Anchored to text — scrolls with content"),
                                 QStringLiteral("📌 已跟随文本 — 随内容滚动")),
          3000);
}

void EditorPaneDecorations::onLayerOrderChange(const Decoration& d, DecorationZOrderOp op) {
    if (!pane().isMounted()) return;
    const std::optional<qsizetype> at = indexOf(d.id);
    if (!at) return;
    const Decoration& cur = decorations_.at(*at);
    const std::optional<int> z = resolveLayerZIndex(decorations_, op, cur);
    if (!z) return;
    DecorationTransform t = cur.transform;
    t.zIndex = *z;
    const Decoration next = cur.copyWith({.transform = t});
    if (next == cur) return;
    undo_.push(DecorationChange{cur, next});
    QList<Decoration> list = decorations_;
    list[*at] = next;
    setList(std::move(list));
    persist();
}

void EditorPaneDecorations::onTextOverlayActiveChanged(bool active) {
    WysController* c = pane().controller();
    if (!c) return;
    if (active) {
        c->suspendImeForOverlay();
        return;
    }
    pane().afterFrame([this] {
        if (pane().isMounted() && pane().controller()) pane().controller()->resumeImeAfterOverlay();
    });
}

void EditorPaneDecorations::onWheel(double dy) {
    RichDocEditor* editor = pane().editorItem();
    EditorScrollPort* port = editor && editor->state() ? editor->state()->viewPorts().scrollPort() : nullptr;
    if (!port || !port->hasPosition()) return;
    port->jumpTo(std::clamp(port->offset() + dy, 0.0, port->maxExtent()));
}

bool EditorPaneDecorations::onUndoKey(bool redo) {
    // As the editor's own keys: pen, then decorations, then the text.
    WysController* c = pane().controller();
    if (redo ? maybeHandleDecorationRedo() : maybeHandleDecorationUndo()) return true;
    if (!c) return false;
    if (redo) c->redo();
    else c->undo();
    return true;
}

bool EditorPaneDecorations::maybeHandleDecorationUndo() {
    const std::optional<DecorationChange> change = undo_.popForUndo();
    if (!change) return false;
    setList(applyDecorationUndo(decorations_, *change));
    persist();
    return true;
}

bool EditorPaneDecorations::maybeHandleDecorationRedo() {
    const std::optional<DecorationChange> change = undo_.popForRedo();
    if (!change) return false;
    setList(applyDecorationRedo(decorations_, *change));
    persist();
    return true;
}

// ---- Adding and pasting -------------------------------------------------------

std::optional<int> EditorPaneDecorations::capForDensity(const QString& density) {
    if (density == u"minimal") return 5;
    if (density == u"normal") return 20;
    return std::nullopt;
}

bool EditorPaneDecorations::ensureCanCreateDecoration() {
    using namespace tessik::detail_editor_pane_decorations;
    if (decorations_.size() < kPerNoteLimit) return true;
    if (pane().isMounted()) snack(limitText(kPerNoteLimit), 2000);
    return false;
}

void EditorPaneDecorations::addDecorationFromSpec(const StickerSpec& spec) {
    using namespace tessik::detail_editor_pane_decorations;
    if (!pane().isMounted() || !pane().note()) return;
    if (!ensureCanCreateDecoration()) return;
    const EditorPaneArgs& args = pane().args();
    const ResolvedEditorStyle style =
        resolveNoteStyleFor(args.appSettings, args.note->meta().kind, args.note->meta().styleOverride);
    if (const std::optional<int> cap = capForDensity(style.decorationDensity); cap && decorations_.size() >= *cap) {
        snack(limitText(*cap), 2000);
        return;
    }
    Decoration d = buildDecorationFromSpec(spec);
    d.id = QStringLiteral("deco-%1-%2").arg(pane().clock()->nowMs()).arg(seq_++);
    const bool sticky = d.kind == DecorationKind::stickyNote;
    const double v = 200 + 24 * (decorations_.size() % 16);
    const std::optional<DecorationAnchorResolver> resolver = decorationAnchorResolver();
    d.anchor = resolver ? resolver->anchorFromViewportPoint(QPointF(v, v)) : DecorationAnchorResolver::freeAnchor(QPointF(v, v));
    const std::optional<QString> render = d.extraText("render");
    const bool full = sticky || render == u"tape" || render == u"asset";
    d.transform = DecorationTransform::make(1.0, 0.0, 0, full ? 1.0 : 0.85);
    QList<Decoration> list = decorations_;
    list << d;
    setList(std::move(list));
    undo_.push(DecorationChange{std::nullopt, d});
    persist();
}

QCoro::Task<void> EditorPaneDecorations::materializeUserStickers() {
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!note) co_return;
    const QString file = note->file();
    std::weak_ptr<bool> alive = pane().aliveToken();
    auto copying = DecorationMaterializer::materializeInsertedUserStickers(decorations_, pane().args().appSettings.enableDecorationSync);
    const MaterializeResult copied = co_await std::move(copying);
    if (alive.expired() || disposed_ || !copied.changed || !pane().note() || !pane().note()->isFile(file)) co_return;
    if (takeOverHashes(copied.decorations)) persist();
}

bool EditorPaneDecorations::takeOverHashes(const QList<Decoration>& copied) {
    // Only the hashes are taken over: the list may have changed while the copy ran.
    QHash<QString, QString> hashes;
    for (const Decoration& d : copied) {
        if (const std::optional<QString> h = d.extraText("sha256")) hashes.insert(d.id, *h);
    }
    QList<Decoration> list = decorations_;
    bool changed = false;
    for (Decoration& d : list) {
        const auto it = hashes.constFind(d.id);
        if (it == hashes.constEnd() || d.extraText("sha256") == *it) continue;
        Json extras = d.extras && d.extras->is_object() ? *d.extras : Json::object();
        extras["sha256"] = json::toStd(*it);
        d = d.copyWith({.extras = extras});
        changed = true;
    }
    if (!changed) return false;
    setList(std::move(list));
    if (const std::shared_ptr<NoteEntry> note = pane().note()) note->meta().decorations = decorations_;
    return true;
}

QCoro::Task<bool> EditorPaneDecorations::decorationPasteHook() {
    const std::optional<Decoration> d = DecorationClipboard::instance().tryPasteFromSystem();
    if (!d) co_return false;
    if (ensureCanCreateDecoration() && pane().isMounted()) onPaste(*d);
    co_return true;
}

void EditorPaneDecorations::applyExternalDecorations(const QList<Decoration>& list) {
    if (disposed_) return;
    dragStart_.clear();
    transformStart_.reset();
    undo_.clear();
    setList(list);
    if (const std::shared_ptr<NoteEntry> note = pane().note()) note->meta().decorations = list;
}

void EditorPaneDecorations::openStickerPanel() {
    if (disposed_ || !pane().isMounted() || !showsDecorations() || panelOpen_) return;
    QCoro::connect(runStickerPanel(), this, [] {});
}

QCoro::Task<void> EditorPaneDecorations::runStickerPanel() {
    QQuickItem* context = pane().editorItem();
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!context || !note || panelOpen_) co_return;
    const EditorPaneArgs& args = pane().args();
    const ResolvedEditorStyle style = resolveNoteStyleFor(args.appSettings, note->meta().kind, note->meta().styleOverride);
    const QString paper = args.paperColorHex.isEmpty() ? args.settings.editorPaperColorHex : args.paperColorHex;
    const QString file = note->file();
    std::weak_ptr<bool> alive = pane().aliveToken();
    panelOpen_ = true;
    // A masked note shows no text, so none can be suggested from.
    std::optional<StickerPanelNote> about;
    if (!note->isMasked()) about = StickerPanelNote{pane().title(), pane().currentContent(), note->meta().kind};
    auto showing = showStickerPickerDialog(context, style.favoritePackIds, paper, std::move(about));
    const std::optional<StickerSpec> chosen = co_await std::move(showing);
    if (alive.expired()) co_return;
    panelOpen_ = false;
    // A choice made for one note never lands on another.
    if (!chosen || disposed_ || !pane().isMounted() || !pane().note() || !pane().note()->isFile(file)) co_return;
    addDecorationFromSpec(*chosen);
}

void EditorPaneDecorations::addSticker(const QString& resourceId) {
    if (std::optional<StickerSpec> s = StickerPackRegistry::instance().findSpecByResourceId(resourceId)) addDecorationFromSpec(*s);
}

// ---- The repair after loading ---------------------------------------------------

std::optional<QList<Decoration>> EditorPaneDecorations::freeOrphanedDecorations(QList<Decoration> list, const Json& doc) {
    QSet<QString> blocks;
    // Blocks that are no object: every anchored decoration is orphaned.
    if (const auto b = doc.find("blocks"); b != doc.end() && b->is_object()) {
        for (auto it = b->begin(); it != b->end(); ++it) blocks.insert(json::toQ(it.key()));
    }
    bool freed = false;
    for (Decoration& d : list) {
        if (d.anchor.rel == AnchorRelation::free || !d.anchor.blockId || blocks.contains(*d.anchor.blockId)) continue;
        d = d.copyWith({.anchor = DecorationAnchorResolver::freeAnchor(QPointF(d.anchor.dx, d.anchor.dy))});
        freed = true;
    }
    if (!freed) return std::nullopt;
    return list;
}

QCoro::Task<void> EditorPaneDecorations::repairAfterLoad() {
    const int ticket = ++repairTicket_;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::shared_ptr<NoteEntry> note = pane().note();
    const QString file = note ? note->file() : QString();
    const QString id = pane().noteId();
    auto stillHere = [this, alive, file, ticket] {
        return !alive.expired() && !disposed_ && ticket == repairTicket_ && pane().note() && pane().note()->isFile(file);
    };
    try {
        // The user's own stickers that lack a vault copy (placed before the
        // copy ran, or on a machine whose copy a key change made unreadable).
        bool filled = false;
        if (pane().args().appSettings.enableDecorationSync) {
            auto backfill = DecorationMaterializer::lazyBackfill(decorations_, true);
            const MaterializeResult copied = co_await std::move(backfill);
            if (!stillHere()) co_return;
            if (copied.changed) filled = takeOverHashes(copied.decorations);
        }
        std::optional<Json> stored = co_await NoteService::instance().tryReadPrimaryJson(id);
        if (!stillHere() || !stored || !stored->is_object()) co_return;
        const auto docIt = stored->find("doc");
        if (docIt == stored->end() || !docIt->is_object()) co_return;
        const Json doc = *docIt;
        // A gesture may be under way: the list as it is now, not at the start.
        std::optional<QList<Decoration>> list = freeOrphanedDecorations(decorations_, doc);
        if (!list && !filled) co_return;
        if (list) {
            setList(*list);
            note->meta().decorations = *list;
        }
        co_await NoteService::instance().writePrimaryJsonSilent(doc, note, id);
    } catch (...) {
        qDebug().noquote() << "[editor_pane] lazy decoration post-load pass failed:" << failureMessage(std::current_exception());
    }
}
