#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/framework/item_input_method.h"

#include "core/doc_editor/edit_requests.h"

#include <QtCore/QDateTime>
#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QCursor>
#include <QtGui/QStyleHints>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtQml/QQmlEngine>
#include <QtCore/QThread>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <mutex>
#include <utility>

namespace docedit {

DocumentEditorItem::DocumentEditorItem(QQuickItem* parent)
    : QQuickPaintedItem(parent),
      inputMethod_(std::make_unique<ItemInputMethod>()),
      fallback_(fallbackComponentBuilder()),
      stylesheet_(defaultStylesheet()) {
    setFlag(ItemAcceptsInputMethod, true);
    setFlag(ItemIsFocusScope, true);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setFillColor(Qt::white);
    builders_ = defaultComponentBuilders();
    appendDefaultKeyboardActions(keyActions_);
}

DocumentEditorItem::~DocumentEditorItem() {
    for (const auto& c : std::as_const(connections_)) disconnect(c);
}

namespace detail_document_editor_item {
// How far a block may paint past its own rectangle (a caret, raised runs,
// a rounded background): a repainted band reaches that far, and a clipped
// paint draws every block that could reach into it.
constexpr qreal kPaintOverflow = 12;

// Focus that comes without a click (a new note, a tab brought forward) still
// needs a caret, or the first keys go nowhere: the end of the first block.
static void caretIfNone(Editor& editor) {
    if (editor.composer().selection()) return;
    if (const NodePtr first = editor.document().firstNode()) {
        editor.composer().setSelection(DocumentSelection::collapsed({first->id(), first->endPosition()}));
    }
}
}  // namespace detail_document_editor_item

// Registered as the application object comes up, before any engine imports
// "Tessik": an engine that imported the module without the type keeps
// failing to find it.
void DocumentEditorItem::registerQmlType() {
    static std::once_flag registered;
    std::call_once(registered, [] { qmlRegisterType<DocumentEditorItem>("Tessik", 1, 0, "DocumentEditorItem"); });
}

static void registerDocumentEditorItemAtStartup() { DocumentEditorItem::registerQmlType(); }
Q_COREAPP_STARTUP_FUNCTION(registerDocumentEditorItemAtStartup)

ImeInputClient* DocumentEditorItem::ime() const { return inputMethod_->client(); }

void DocumentEditorItem::setEditor(Editor* editor) {
    for (const auto& c : std::as_const(connections_)) disconnect(c);
    connections_.clear();
    inputMethod_->setEditor(editor);
    editor_ = editor;
    entries_.clear();
    withComponentDirty_ = true;
    topsDirty_ = true;
    contentY_ = 0;
    if (editor_) {
        connections_ << connect(&editor_->document(), &Document::changed, this,
                                &DocumentEditorItem::onDocumentChanged);
        connections_ << connect(&editor_->composer(), &DocumentComposer::selectionChanged, this,
                                &DocumentEditorItem::onSelectionChanged);
        connections_ << connect(&editor_->composer(), &DocumentComposer::composingRegionChanged, this,
                                [this] {
                                    const auto& now = editor_->composer().composingRegion();
                                    repaintRangeBlocks(shownComposing_);
                                    repaintRangeBlocks(now);
                                    shownComposing_ = now;
                                });
        connections_ << connect(editor_, &QObject::destroyed, this, [this] { setEditor(nullptr); });
        rebuildEntries();
        if (hasKeyboardFocus()) detail_document_editor_item::caretIfNone(*editor_);
        shownSelection_ = editor_->composer().selection();
        shownComposing_ = editor_->composer().composingRegion();
    }
    Q_EMIT viewportChanged();
    Q_EMIT cursorRectangleChanged();
    repaintAll();
}

void DocumentEditorItem::setComponentBuilders(QList<BuilderPtr> builders) {
    builders_ = std::move(builders);
    for (auto& e : entries_) e.checkedRevision = kUnchecked;
    repaintAll();
}

void DocumentEditorItem::setStylesheet(Stylesheet stylesheet) {
    stylesheet_ = std::move(stylesheet);
    for (auto& e : entries_) e.checkedRevision = kUnchecked;
    topsDirty_ = true;
    repaintAll();
}

void DocumentEditorItem::invalidateComponents() {
    for (auto& e : entries_) {
        e.component.reset();
        e.measured = false;
    }
    topsDirty_ = true;
    repaintAll();
}

void DocumentEditorItem::remeasureComponent(const QString& nodeId) {
    for (auto& e : entries_) {
        if (e.node && e.node->id() == nodeId) e.measured = false;
    }
    topsDirty_ = true;
    // A live item mostly changes height as the window polishes it, after the
    // frame's layout: laid out again in that same polish, or the frame draws
    // the text below at the old height, under the item, until something else
    // changes.
    polish();
    repaintAll();
}

void DocumentEditorItem::setCaretHidden(bool hidden) {
    if (caretHidden_ == hidden) return;
    caretHidden_ = hidden;
    repaintAll();
}

void DocumentEditorItem::setInputRole(const QString& role) {
    if (role == inputRole_) return;
    inputRole_ = role;
    Q_EMIT inputRoleChanged();
}

qreal DocumentEditorItem::contentWidth() const {
    return std::max<qreal>(40, width() - stylesheet_.documentPadding.left() - stylesheet_.documentPadding.right());
}

qreal DocumentEditorItem::estimateHeight(const NodePtr& node) const {
    // One line per this many characters of the current width; exactness is
    // not needed, the guess is replaced once the node scrolls into view.
    const qreal lineHeight = 22.4 + 8;
    if (auto t = asText(node)) {
        const qreal charsPerLine = std::max<qreal>(10, contentWidth() / 8.5);
        const int lines = std::max(1, int(std::ceil(t->text().length() / charsPerLine)));
        return lines * 22.4 + 8;
    }
    if (nodeAs<ImageNode>(node)) return 168;
    return lineHeight;
}

void DocumentEditorItem::rebuildEntries() {
    if (!editor_) return;
    const auto& nodes = editor_->document().nodes();
    QHash<QString, int> old;
    old.reserve(entries_.size());
    for (int i = 0; i < entryCount(); ++i) old.insert(entries_[i].node->id(), i);
    std::vector<Entry> next;
    next.reserve(nodes.size());
    for (const auto& n : nodes) {
        const int o = old.value(n->id(), -1);
        if (o >= 0) {
            Entry e = std::move(entries_[o]);
            if (e.node != n) e.checkedRevision = kUnchecked;
            e.node = n;
            next.push_back(std::move(e));
        } else {
            Entry e;
            e.node = n;
            e.height = estimateHeight(n);
            next.push_back(std::move(e));
        }
    }
    entries_ = std::move(next);
    withComponentDirty_ = true;
    topsDirty_ = true;
}

void DocumentEditorItem::onDocumentChanged(const DocumentChangeLog& changes) {
    bool structural = false;
    for (const auto& c : changes) structural = structural || c.type != DocumentChange::Type::NodeChanged;
    if (structural) {
        rebuildEntries();
        if (hasKeyboardFocus()) detail_document_editor_item::caretIfNone(*editor_);
        repaintAll();
    } else {
        const auto& doc = editor_->document();
        for (const auto& c : changes) {
            const int i = doc.indexOf(c.nodeId);
            if (i < 0 || i >= entryCount()) continue;
            entries_[i].node = doc.nodeAt(i);
            entries_[i].checkedRevision = kUnchecked;
            // Nothing moves unless the block's height changes, which its
            // layout finds (and then repaints everything).
            repaintEntry(i);
        }
        // The layout before the frame re-checks the blocks on screen; one
        // whose look depends on another block's text repaints itself there.
        polish();
    }
    Q_EMIT viewportChanged();
}

void DocumentEditorItem::onSelectionChanged(const QString& reason) {
    if (reason == reason::kUserInteraction) scrollToCaret();
    Q_EMIT cursorRectangleChanged();
    if (hasKeyboardFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (!editor_) return repaintAll();
    const auto& now = editor_->composer().selection();
    repaintSelectionBlocks(shownSelection_);
    repaintSelectionBlocks(now);
    shownSelection_ = now;
}

QRect DocumentEditorItem::pendingRepaintRect() const {
    if (pending_ == Pending::Nothing) return {};
    if (pending_ == Pending::All) return contentsBoundingRect().toAlignedRect();
    return pendingRect_;
}

void DocumentEditorItem::repaintAll() {
    pending_ = Pending::All;
    pendingRect_ = QRect();
    const QRect all = contentsBoundingRect().toAlignedRect();
    QQuickPaintedItem::update(all.isEmpty() ? QRect() : all);
}

void DocumentEditorItem::repaintBand(qreal docTop, qreal docBottom) {
    if (pending_ == Pending::All) return;
    const qreal m = detail_document_editor_item::kPaintOverflow;
    const qreal top = documentToItem(QPointF(0, docTop)).y() - m;
    const qreal bottom = documentToItem(QPointF(0, docBottom)).y() + m;
    repaintRect(QRectF(0, top, width(), bottom - top).toAlignedRect());
}

void DocumentEditorItem::repaintRect(const QRect& itemRect) {
    if (pending_ == Pending::All) return;
    const QRect r = itemRect & contentsBoundingRect().toAlignedRect();
    // Off screen: nothing to repaint (an empty rectangle would repaint all).
    if (r.isEmpty()) return;
    pending_ = Pending::Rect;
    pendingRect_ |= r;
    QQuickPaintedItem::update(r);
}

void DocumentEditorItem::update(const QRect& rect) {
    if (rect.isNull()) return repaintAll();
    repaintRect(rect);
}

void DocumentEditorItem::repaintEntry(int index) {
    if (index < 0 || index >= entryCount()) return repaintAll();
    ensureTops();
    repaintBand(tops_[index], tops_[index] + entries_[index].height);
}

namespace detail_document_editor_item {
// The blocks from one position's block to the other's, as entry indexes.
static std::optional<std::pair<int, int>> blockSpan(const Document& doc, const QString& a, const QString& b) {
    const int i = doc.indexOf(a);
    const int j = doc.indexOf(b);
    if (i < 0 || j < 0) return std::nullopt;
    return std::make_pair(std::min(i, j), std::max(i, j));
}
}  // namespace detail_document_editor_item

void DocumentEditorItem::repaintRangeBlocks(const std::optional<DocumentRange>& range) {
    if (!range || !editor_) return;
    const auto span = detail_document_editor_item::blockSpan(editor_->document(), range->start.nodeId, range->end.nodeId);
    if (!span || span->second >= entryCount()) return repaintAll();
    ensureTops();
    repaintBand(tops_[span->first], tops_[span->second] + entries_[span->second].height);
}

void DocumentEditorItem::repaintSelectionBlocks(const std::optional<DocumentSelection>& sel) {
    if (sel) repaintRangeBlocks(DocumentRange{sel->base, sel->extent});
}

void DocumentEditorItem::repaintAfterInput(quint64 revisionBefore, const std::optional<DocumentSelection>& selectionBefore) {
    if (editor_ && (editor_->document().revision() != revisionBefore || editor_->composer().selection() != selectionBefore))
        return;
    repaintAll();
}

QSGNode* DocumentEditorItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) {
    // A new node starts from an empty texture, which a band would leave
    // mostly unpainted.
    if (!oldNode && pending_ == Pending::Rect) repaintAll();
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}

void DocumentEditorItem::ensureTops() const {
    if (!topsDirty_ && tops_.size() == entryCount() + 1) return;
    tops_.resize(entryCount() + 1);
    qreal y = 0;
    for (int i = 0; i < entryCount(); ++i) {
        tops_[i] = y;
        y += entries_[i].height;
    }
    tops_[entryCount()] = y;
    topsDirty_ = false;
}

int DocumentEditorItem::indexAtY(qreal docY) const {
    ensureTops();
    if (entries_.empty()) return -1;
    auto it = std::upper_bound(tops_.begin(), tops_.end() - 1, docY);
    return std::clamp(int(it - tops_.begin()) - 1, 0, entryCount() - 1);
}

DocumentEditorItem::Entry* DocumentEditorItem::realize(int index) {
    if (!editor_ || index < 0 || index >= entryCount()) return nullptr;
    // Overlays painted on the render thread get what the GUI thread laid out.
    if (QThread::currentThread() != thread()) return entries_[index].component ? &entries_[index] : nullptr;
    const Document& doc = editor_->document();
    Entry& e = entries_[index];
    if (e.checkedRevision != doc.revision() || !e.viewModel) {
        ViewModelPtr vm;
        const ComponentBuilder* owner = nullptr;
        for (const auto& b : std::as_const(builders_)) {
            vm = b->createViewModel(doc, index, e.node);
            if (vm) {
                owner = b.get();
                break;
            }
        }
        if (!vm) {
            vm = fallback_->createViewModel(doc, index, e.node);
            owner = fallback_.get();
        }
        vm->style = stylesheet_.styleFor(doc, index);
        for (const auto& b : std::as_const(builders_)) b->adjustViewModel(doc, *vm);
        if (!e.viewModel || !e.viewModel->equals(*vm)) {
            // A component may write what it still holds as it goes (a table's
            // open cell): the view model is then made again from the new node.
            const quint64 revision = doc.revision();
            e.component.reset();
            if (doc.revision() != revision) return realize(index);
            e.viewModel = vm;
            e.builder = owner;
            repaintEntry(index);
        } else if (e.viewModel->node != vm->node) {
            e.viewModel = vm;
            if (e.component && e.component->takeViewModel(*vm)) e.measured = false;
            repaintEntry(index);
        }
        e.checkedRevision = doc.revision();
    }
    if (!e.component) {
        ComponentContext ctx{doc, stylesheet_, this};
        for (const auto& b : std::as_const(builders_)) {
            e.component = b->createComponent(ctx, *e.viewModel);
            if (e.component) break;
        }
        if (!e.component) e.component = fallback_->createComponent(ctx, *e.viewModel);
        e.measured = false;
        // Components are made only here: list the entry for the live-item pass.
        if (!withComponentDirty_ && !std::binary_search(withComponent_.begin(), withComponent_.end(), index))
            withComponent_.insert(std::upper_bound(withComponent_.begin(), withComponent_.end(), index), index);
    }
    if (!e.measured) {
        ensureTops();
        // A live item lays itself out where it stands (its visible part may depend on it).
        if (auto* child = e.component->item()) child->setPosition(documentToItem(QPointF(0, tops_[index])));
        const qreal oldHeight = e.height;
        const qreal top = tops_[index];
        e.height = e.component->layout(contentWidth());
        e.measured = true;
        if (e.height != oldHeight) {
            topsDirty_ = true;
            repaintAll();
            // A node above the viewport that changes height must not move what is shown.
            if (top + oldHeight <= contentY_) contentY_ = std::max<qreal>(0, contentY_ + e.height - oldHeight);
            announceMovedContent();
        }
    }
    if (auto* child = e.component->item()) {
        ensureTops();
        const QPointF p = documentToItem(QPointF(0, tops_[index]));
        child->setParentItem(this);
        child->setPosition(p);
        child->setWidth(contentWidth());
        child->setHeight(e.height);
    }
    return &e;
}

void DocumentEditorItem::announceMovedContent() {
    // What stands over the text (the caret bar, a table's overlay) and the
    // content height follow the viewport signal; a header that grows once its
    // item is polished moves the body without a scroll or a selection change.
    if (heightsMovedQueued_ || QThread::currentThread() != thread()) return;
    heightsMovedQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            heightsMovedQueued_ = false;
            Q_EMIT viewportChanged();
        },
        Qt::QueuedConnection);
}

void DocumentEditorItem::updateLayout() {
    if (!editor_) return;
    const qreal w = contentWidth();
    if (w != laidWidth_) {
        for (auto& e : entries_) e.measured = false;
        laidWidth_ = w;
    }
    if (entries_.empty()) return;
    // Laying out the viewport replaces estimated heights, which can push a
    // position that was just revealed out of view again; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        const qreal top = contentY_ - stylesheet_.documentPadding.top();
        const qreal bottom = contentY_ + height();
        int i = indexAtY(std::max<qreal>(0, top));
        ensureTops();
        qreal y = tops_[i];
        for (; i < entryCount() && y < bottom; ++i) {
            realize(i);
            y += entries_[i].height;
        }
        ensureTops();
        // Live items of components laid out earlier follow the scroll too.
        if (withComponentDirty_) {
            withComponent_.clear();
            for (int k = 0; k < entryCount(); ++k)
                if (entries_[k].component) withComponent_.push_back(k);
            withComponentDirty_ = false;
        }
        for (const int k : withComponent_) {
            if (!entries_[k].component) continue;
            if (auto* child = entries_[k].component->item()) child->setPosition(documentToItem(QPointF(0, tops_[k])));
        }
        if (!pendingReveal_) break;
        const qreal before = contentY_;
        if (auto r = rectForPosition(*pendingReveal_)) ensureVisible(*r);
        if (qFuzzyCompare(before + 1, contentY_ + 1)) break;
    }
    pendingReveal_.reset();
}

int DocumentEditorItem::laidOutNodeCount() const {
    int n = 0;
    for (const auto& e : entries_) n += e.measured ? 1 : 0;
    return n;
}

qreal DocumentEditorItem::contentHeight() const {
    ensureTops();
    return stylesheet_.documentPadding.top() + (tops_.isEmpty() ? 0 : tops_.last()) +
           stylesheet_.documentPadding.bottom();
}

void DocumentEditorItem::setContentY(qreal y) {
    const qreal maxY = std::max<qreal>(0, contentHeight() - height());
    y = std::clamp(y, 0.0, maxY);
    if (qFuzzyCompare(y + 1, contentY_ + 1)) return;
    contentY_ = y;
    Q_EMIT viewportChanged();
    Q_EMIT cursorRectangleChanged();
    repaintAll();
}

QPointF DocumentEditorItem::documentToItem(const QPointF& p) const {
    return QPointF(p.x() + stylesheet_.documentPadding.left(), p.y() + stylesheet_.documentPadding.top() - contentY_);
}

QPointF DocumentEditorItem::itemToDocument(const QPointF& p) const {
    return QPointF(p.x() - stylesheet_.documentPadding.left(), p.y() - stylesheet_.documentPadding.top() + contentY_);
}

std::optional<QRectF> DocumentEditorItem::rectForPosition(const DocumentPosition& p) {
    if (!editor_) return std::nullopt;
    const int i = editor_->document().indexOf(p.nodeId);
    Entry* e = realize(i);
    if (!e) return std::nullopt;
    ensureTops();
    return e->component->rectForPosition(p.position).translated(0, tops_[i]);
}

std::optional<DocumentPosition> DocumentEditorItem::positionAt(const QPointF& docPoint) {
    if (!editor_ || entries_.empty()) return std::nullopt;
    const int i = indexAtY(docPoint.y());
    Entry* e = realize(i);
    if (!e) return std::nullopt;
    ensureTops();
    return DocumentPosition{e->node->id(), e->component->positionAt(docPoint - QPointF(0, tops_[i]))};
}

std::optional<DocumentPosition> DocumentEditorItem::pressPositionAt(const QPointF& docPoint) {
    std::optional<DocumentPosition> p = positionAt(docPoint);
    if (!p) return p;
    const Document& doc = editor_->document();
    const int at = doc.indexOf(p->nodeId);
    const Entry* e = realize(at);
    if (!e || !e->component->item()) return p;
    // A live block's items take the presses on them; one that reaches the
    // view fell beside them (a table's margin), and a caret on the block
    // itself would take no text: the nearest text on that side has it.
    const bool below = p->position == NodePosition::downstream();
    for (const int step : {below ? 1 : -1, below ? -1 : 1}) {
        for (int i = at + step; i >= 0 && i < doc.nodeCount(); i += step) {
            const Entry* t = realize(i);
            if (!t || t->height <= 0 || !t->node->isTextNode()) continue;
            return DocumentPosition{t->node->id(), step > 0 ? t->node->beginningPosition() : t->node->endPosition()};
        }
    }
    return p;
}

std::optional<QRectF> DocumentEditorItem::componentRect(const QString& nodeId) {
    if (!editor_) return std::nullopt;
    const int i = editor_->document().indexOf(nodeId);
    if (!realize(i)) return std::nullopt;
    ensureTops();
    return QRectF(0, tops_[i], contentWidth(), entries_[i].height);
}

std::optional<qreal> DocumentEditorItem::blockTop(const QString& nodeId) const {
    if (!editor_) return std::nullopt;
    const int i = editor_->document().indexOf(nodeId);
    if (i < 0 || i >= entryCount()) return std::nullopt;
    ensureTops();
    return tops_[i];
}

QVariantList DocumentEditorItem::itemMapParts() const {
    QVariantList parts;
    if (!editor_) return parts;
    ensureTops();
    const std::optional<DocumentSelection>& selection = editor_->composer().selection();
    const QString caretNode = hasKeyboardFocus() && selection ? selection->extent.nodeId : QString();
    for (int i = 0; i < entryCount(); ++i) {
        const Entry& e = entries_[size_t(i)];
        if (!e.measured || !e.node) continue;
        const QPointF at = documentToItem(QPointF(0, tops_[i]));
        QVariantMap part;
        part[QStringLiteral("name")] = QStringLiteral("editorBlock%1").arg(i);
        part[QStringLiteral("x")] = at.x();
        part[QStringLiteral("y")] = at.y();
        part[QStringLiteral("width")] = contentWidth();
        part[QStringLiteral("height")] = e.height;
        part[QStringLiteral("kind")] = e.node->kind();
        if (const AttributionPtr type = e.node->metaAttribution(QStringLiteral("blockType"))) {
            part[QStringLiteral("blockType")] = type->id();
        }
        if (e.node->isTextNode()) part[QStringLiteral("text")] = static_cast<const TextNode&>(*e.node).text().text();
        part[QStringLiteral("caret")] = e.node->id() == caretNode;
        parts.append(part);
        if (const QString shown = e.component ? e.component->shownText() : QString(); !shown.isEmpty()) {
            QVariantMap card = part;
            card[QStringLiteral("name")] = QStringLiteral("editorCardText");
            card[QStringLiteral("text")] = shown;
            card.remove(QStringLiteral("caret"));
            parts.append(card);
        }
        if (!e.component) continue;
        for (const QVariant& c : e.component->itemMapControls()) {
            QVariantMap control = c.toMap();
            control[QStringLiteral("x")] = at.x() + control.value(QStringLiteral("x")).toDouble();
            control[QStringLiteral("y")] = at.y() + control.value(QStringLiteral("y")).toDouble();
            parts.append(control);
        }
    }
    return parts;
}

Component* DocumentEditorItem::componentForNode(const QString& nodeId) {
    if (!editor_) return nullptr;
    Entry* e = realize(editor_->document().indexOf(nodeId));
    return e ? e->component.get() : nullptr;
}

void DocumentEditorItem::ensureVisible(const QRectF& r) {
    const qreal top = r.top() + stylesheet_.documentPadding.top();
    const qreal bottom = r.bottom() + stylesheet_.documentPadding.top();
    if (top < contentY_) {
        setContentY(top - 8);
    } else if (bottom > contentY_ + height()) {
        setContentY(bottom - height() + 8);
    }
}

void DocumentEditorItem::scrollToCaret() {
    if (!editor_) return;
    if (const auto& sel = editor_->composer().selection()) reveal(sel->extent);
}

void DocumentEditorItem::reveal(const DocumentPosition& p) {
    if (height() <= 0) return;
    if (auto r = rectForPosition(p)) ensureVisible(*r);
    pendingReveal_ = p;
    // The layout before the frame keeps it in view; a scroll repaints all.
    polish();
}

QRectF DocumentEditorItem::cursorRectangle() const {
    if (!editor_) return {};
    const auto& sel = editor_->composer().selection();
    if (!sel) return {};
    auto r = const_cast<DocumentEditorItem*>(this)->rectForPosition(sel->extent);
    if (!r) return {};
    return QRectF(documentToItem(r->topLeft()), r->size());
}

std::optional<DocumentPosition> DocumentEditorItem::verticalStep(const DocumentPosition& p, bool up) const {
    auto* self = const_cast<DocumentEditorItem*>(this);
    if (!editor_) return std::nullopt;
    const Document& doc = editor_->document();
    const int i = doc.indexOf(p.nodeId);
    Entry* e = self->realize(i);
    if (!e) return std::nullopt;
    const qreal x = e->component->rectForPosition(p.position).x();
    auto inner = up ? e->component->positionAbove(p.position, x) : e->component->positionBelow(p.position, x);
    if (inner) return DocumentPosition{p.nodeId, *inner};
    Entry* next = self->realize(up ? i - 1 : i + 1);
    if (!next) return DocumentPosition{p.nodeId, up ? e->node->beginningPosition() : e->node->endPosition()};
    return DocumentPosition{next->node->id(), next->component->positionEntering(x, !up)};
}

std::optional<DocumentPosition> DocumentEditorItem::positionAbove(const DocumentPosition& p) const {
    return verticalStep(p, true);
}

std::optional<DocumentPosition> DocumentEditorItem::positionBelow(const DocumentPosition& p) const {
    return verticalStep(p, false);
}

std::optional<DocumentPosition> DocumentEditorItem::lineStart(const DocumentPosition& p) const {
    auto* self = const_cast<DocumentEditorItem*>(this);
    if (!editor_) return std::nullopt;
    Entry* e = self->realize(editor_->document().indexOf(p.nodeId));
    if (!e) return std::nullopt;
    auto r = e->component->lineStart(p.position);
    return r ? std::optional<DocumentPosition>(DocumentPosition{p.nodeId, *r}) : std::nullopt;
}

std::optional<DocumentPosition> DocumentEditorItem::lineEnd(const DocumentPosition& p) const {
    auto* self = const_cast<DocumentEditorItem*>(this);
    if (!editor_) return std::nullopt;
    Entry* e = self->realize(editor_->document().indexOf(p.nodeId));
    if (!e) return std::nullopt;
    auto r = e->component->lineEnd(p.position);
    return r ? std::optional<DocumentPosition>(DocumentPosition{p.nodeId, *r}) : std::nullopt;
}

void DocumentEditorItem::paint(QPainter* painter) {
    ++paints_;
    // What was asked for until now is what this paint covers; what the
    // layout below finds is for the next frame.
    pending_ = Pending::Nothing;
    pendingRect_ = QRect();
    if (!editor_) return;
    // The scene graph clips a paint to the dirty rectangle: blocks that
    // cannot reach it are not drawn at all.
    const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect() : QRectF(0, 0, width(), height());
    // On the render thread nothing is made: components with live items
    // belong to the GUI thread, which lays out before every frame.
    const bool guiThread = QThread::currentThread() == thread();
    if (guiThread) updateLayout();
    if (entries_.empty()) return;
    const Document& doc = editor_->document();
    const auto& composer = editor_->composer();
    std::optional<DocumentRange> range;
    int si = -1;
    int ei = -1;
    if (const auto& sel = composer.selection()) {
        range = normalize(doc, *sel);
        si = doc.indexOf(range->start.nodeId);
        ei = doc.indexOf(range->end.nodeId);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->translate(documentToItem(QPointF(0, 0)));
    const qreal visibleTop = contentY_ - stylesheet_.documentPadding.top();
    const qreal visibleBottom = visibleTop + height();
    ensureTops();
    const qreal clipTop = itemToDocument(clip.topLeft()).y() - detail_document_editor_item::kPaintOverflow;
    const qreal clipBottom = itemToDocument(clip.bottomLeft()).y() + detail_document_editor_item::kPaintOverflow;
    for (int i = indexAtY(std::max<qreal>(0, visibleTop)); i < entryCount() && tops_[i] < visibleBottom; ++i) {
        Entry* e = realize(i);
        if (e && (tops_[i] >= clipBottom || tops_[i] + e->height <= clipTop)) continue;
        if (!e) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    updateLayout();
                    repaintAll();
                },
                Qt::QueuedConnection);
            continue;
        }
        ensureTops();
        PaintContext ctx;
        ctx.stylesheet = &stylesheet_;
        ctx.paintCaret = hasKeyboardFocus() && !caretHidden_;
        const NodePtr& node = e->node;
        if (range && si >= 0 && ei >= 0 && i >= si && i <= ei && !range->isCollapsed()) {
            ctx.selection = std::make_pair(i == si ? range->start.position : node->beginningPosition(),
                                           i == ei ? range->end.position : node->endPosition());
        }
        if (const auto& sel = composer.selection(); sel && sel->extent.nodeId == node->id()) ctx.caret = sel->extent.position;
        if (const auto& reg = composer.composingRegion();
            reg && reg->start.nodeId == node->id() && reg->end.nodeId == node->id())
            ctx.composing = std::make_pair(reg->start.position.offset, reg->end.position.offset);
        painter->save();
        painter->translate(0, tops_[i]);
        e->component->paint(painter, ctx);
        painter->restore();
    }
    for (const auto& overlay : std::as_const(overlays_)) {
        overlay(painter, QRectF(0, visibleTop, contentWidth(), height()));
    }
    painter->restore();
}

// Only the item that holds the keyboard hears these: an item inside taking
// the keyboard is a focus-out here, though the scope keeps its active focus.
void DocumentEditorItem::focusInEvent(QFocusEvent* event) {
    QQuickPaintedItem::focusInEvent(event);
    if (editor_ && event->reason() != Qt::MouseFocusReason) detail_document_editor_item::caretIfNone(*editor_);
    repaintAll();
    Q_EMIT keyboardFocusChanged(true);
}

void DocumentEditorItem::focusOutEvent(QFocusEvent* event) {
    QQuickPaintedItem::focusOutEvent(event);
    repaintAll();
    Q_EMIT keyboardFocusChanged(false);
}

// Components with live items are made and placed on the GUI thread, before the
// scene is synchronised; painting may run on the render thread.
void DocumentEditorItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    // The base repaints on a new pixel ratio with a plain update(), which a
    // later band would narrow: all is asked for here too.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemVisibleHasChanged || change == ItemSceneChange)
        repaintAll();
    if (change != ItemSceneChange) return;
    QObject::disconnect(frameConnection_);
    if (value.window) {
        frameConnection_ = connect(value.window, &QQuickWindow::afterAnimating, this, [this] { updateLayout(); });
    }
}

void DocumentEditorItem::updatePolish() { updateLayout(); }

void DocumentEditorItem::setRenderScale(qreal scale) {
    if (!(scale > 0) || scale == renderScale_) return;
    renderScale_ = scale;
    updateTextureSize();
    repaintAll();
}

void DocumentEditorItem::updateTextureSize() {
    // The painter keeps item coordinates; only the texture grows.
    const QSize texture = renderScale_ == 1 ? QSize() : (size() * renderScale_).toSize();
    if (textureSize() != texture) setTextureSize(texture);
}

void DocumentEditorItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) updateTextureSize();
    Q_EMIT viewportChanged();
    repaintAll();
}

}  // namespace docedit
