#include "widgets/ink_canvas/ink_text_edit_overlay.h"

#include "config/qv_config.h"
#include "core/ink/ink_canvas_surface.h"
#include "core/ink/ink_entity_painter.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/canvas/canvas_node_renderers.h"
#include "widgets/ink_canvas/canvas_ink_renderer.h"
#include "widgets/ink_canvas/ink_popover_source.h"
#include "widgets/material_icons.h"

#include <QtGui/QCursor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include <cmath>

namespace tessik::detail_ink_text_edit_overlay {

constexpr double kRowHeight = 33;
constexpr double kHeaderHeight = 26;
constexpr double kSearchHeight = 30;

double rowHeight(const InkFontPanelRow& r) {
    switch (r.kind) {
        case InkFontPanelRow::Kind::divider: return 1;
        case InkFontPanelRow::Kind::header: return kHeaderHeight;
        default: return kRowHeight;
    }
}

QString menuLabel(const QString& id) {
    if (id == u"cut") return bilingual(QStringLiteral("Cut"), QStringLiteral("剪切"));
    if (id == u"copy") return bilingual(QStringLiteral("Copy"), QStringLiteral("复制"));
    if (id == u"paste") return bilingual(QStringLiteral("Paste"), QStringLiteral("粘贴"));
    return bilingual(QStringLiteral("Select All"), QStringLiteral("全选"));
}

void glyph(QPainter* p, const QRectF& r, const QString& name, double px, const QColor& color) {
    const QString g = material_icons::glyph(name);
    if (g.isEmpty()) return;
    QFont f(material_icons::fontFamily());
    f.setPixelSize(int(std::lround(px)));
    p->setFont(f);
    p->setPen(color);
    p->drawText(r, Qt::AlignCenter, g);
}

QFont familyFont(const std::optional<QString>& family, double px, int weight) {
    QFont f;
    if (family && !family->isEmpty()) f.setFamily(*family);
    f.setPixelSize(int(std::lround(px)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

}  // namespace tessik::detail_ink_text_edit_overlay

namespace teo_detail = tessik::detail_ink_text_edit_overlay;

InkTextEditOverlay::InkTextEditOverlay(CanvasInkRenderer* canvas, InkCanvasSurface& surface, QQuickItem* layer)
    : QQuickPaintedItem(layer), canvas_(canvas), s_(surface) {
    setObjectName(QStringLiteral("inkTextOverlay"));
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptTouchEvents(true);
    setAcceptHoverEvents(true);
    setZ(2);
}

InkTextEditOverlay::~InkTextEditOverlay() {
    // Their last change signals find nothing to report to.
    if (holder_) holder_->disconnect(this);
    if (searchRoot_) searchRoot_->disconnect(this);
    delete holder_.data();
    delete searchRoot_.data();
}

QSizeF InkTextEditOverlay::canvasSize() const { return s_.canvasSize(); }
QColor InkTextEditOverlay::paper() const { return canvas_->paperColor(); }
QColor InkTextEditOverlay::ink() const { return canvas_->inkColor(); }
QColor InkTextEditOverlay::accent() const { return canvasAccentFor(paper()); }

std::optional<QPointF> InkTextEditOverlay::toCanvas(const QPointF& local) const {
    return s_.viewport().matrix().unmap(local);
}

QQuickItem* InkTextEditOverlay::make(const QByteArray& source, const char* name) {
    QQuickItem* context = ink_popover::engineItem(canvas_);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) return nullptr;
    QQmlComponent component(engine);
    component.setData(source, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/%1.qml").arg(QLatin1String(name))));
    auto* item = qobject_cast<QQuickItem*>(component.create(qmlContext(context)));
    if (!item) {
        qWarning("[InkCanvas] %s: %s", name, qPrintable(component.errorString()));
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void InkTextEditOverlay::dropField() {
    if (!holder_) return;
    const bool hadFocus = field_ && field_->hasActiveFocus();
    // Possibly from inside the field's own key handler: gone after it returns.
    holder_->setVisible(false);
    holder_->setParentItem(nullptr);
    holder_->deleteLater();
    holder_ = nullptr;
    field_ = nullptr;
    fieldFor_ = -1;
    if (hadFocus) canvas_->forceActiveFocus(Qt::OtherFocusReason);
}

void InkTextEditOverlay::dropSearch() {
    if (!searchRoot_) return;
    const bool hadFocus = search_ && search_->hasActiveFocus();
    searchRoot_->setVisible(false);
    searchRoot_->setParentItem(nullptr);
    searchRoot_->deleteLater();
    searchRoot_ = nullptr;
    search_ = nullptr;
    if (hadFocus) focusField();
}

void InkTextEditOverlay::focusField() {
    if (field_) field_->forceActiveFocus(Qt::OtherFocusReason);
}

void InkTextEditOverlay::sync() {
    const InkCanvasTextEdit& t = s_.textEdit();
    const bool shown = t.editing() && s_.editing() && s_.tool() == InkTool::text;
    setVisible(shown);
    if (!shown) {
        dropSearch();
        dropField();
        dragLast_.reset();
        fontScroll_ = 0;
        update();
        return;
    }
    if (!holder_ || fieldFor_ != t.draft()->id()) {
        dropField();
        holder_ = make("import QtQuick\nimport Tessik\nInkTextEditField {}\n", "text_edit_field");
        if (holder_) {
            holder_->setParentItem(parentItem());
            holder_->setZ(1);
            field_ = holder_->property("edit").value<QQuickItem*>();
            fieldFor_ = t.draft()->id();
            connect(holder_, SIGNAL(fieldEdited()), this, SLOT(fieldEdited()));
            connect(holder_, SIGNAL(commitRequested()), this, SLOT(commitRequested()));
            connect(holder_, SIGNAL(cancelRequested()), this, SLOT(cancelRequested()));
            fontScroll_ = 0;
        }
    }
    placeField();
    if (t.fontPanelOpen()) {
        if (!searchRoot_) {
            searchRoot_ = make("import QtQuick\nimport Tessik\nInkFontSearchField {}\n", "font_search_field");
            if (searchRoot_) {
                searchRoot_->setParentItem(this);
                search_ = searchRoot_->property("input").value<QQuickItem*>();
                connect(searchRoot_, SIGNAL(edited(QString)), this, SLOT(searchEdited(QString)));
            }
        }
        placeSearch();
    } else {
        dropSearch();
    }
    update();
}

void InkTextEditOverlay::placeField() {
    if (!holder_ || !field_) return;
    const InkCanvasTextEdit& t = s_.textEdit();
    const TextBoxEntity& d = *t.draft();
    const InkViewMatrix m = s_.viewport().matrix();
    const InkRect& b = d.bbox();
    const QPointF centre = m.map(QPointF((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    // Scaled and turned about its centre, as the box is painted.
    holder_->setSize(QSizeF(b.width(), b.height()));
    holder_->setPosition(centre - QPointF(b.width() / 2, b.height() / 2));
    holder_->setScale(m.scale);
    holder_->setRotation(d.rotation() * 180.0 / M_PI);
    holder_->setProperty("fontFamily", d.fontFamily().value_or(QString()));
    holder_->setProperty("fontPixelSize", d.fontSize());
    holder_->setProperty("fontWeight", int(resolveInkFontWeight(d.fontWeight())));
    holder_->setProperty("italic", d.italic());
    holder_->setProperty("textAlign", d.textAlign());
    holder_->setProperty("textColor", QColor::fromRgba(d.color()));
    holder_->setProperty("inkColor", ink());
    holder_->setProperty("accentColor", accent());
    holder_->setProperty("hintText", bilingual(QStringLiteral("Type text…"), QStringLiteral("输入文字…")));
    // The menu's actions change the text here; typing changes it there.
    const InkTextField& f = t.field();
    if (field_->property("text").toString() != f.text ||
        (f.selectionValid() && (field_->property("selectionStart").toInt() != std::min(f.selectionStart, f.selectionEnd) ||
                                field_->property("selectionEnd").toInt() != std::max(f.selectionStart, f.selectionEnd)))) {
        pushing_ = true;
        if (field_->property("text").toString() != f.text) field_->setProperty("text", f.text);
        if (f.hasSelection()) {
            QMetaObject::invokeMethod(field_, "select", Q_ARG(int, std::min(f.selectionStart, f.selectionEnd)),
                                      Q_ARG(int, std::max(f.selectionStart, f.selectionEnd)));
        } else {
            field_->setProperty("cursorPosition", std::clamp(f.caret, 0, int(f.text.size())));
        }
        pushing_ = false;
    }
    if (!field_->hasActiveFocus() && !(search_ && search_->hasActiveFocus())) focusField();
}

void InkTextEditOverlay::placeSearch() {
    if (!searchRoot_) return;
    const QRectF panel = s_.textEdit().fontPanelRect(canvasSize());
    const InkViewMatrix m = s_.viewport().matrix();
    searchRoot_->setTransformOrigin(QQuickItem::TopLeft);
    searchRoot_->setPosition(m.map(panel.topLeft() + QPointF(10, 8)));
    searchRoot_->setSize(QSizeF(panel.width() - 20, teo_detail::kSearchHeight));
    searchRoot_->setScale(m.scale);
    searchRoot_->setProperty("inkColor", ink());
    searchRoot_->setProperty("paperColor", paper());
    searchRoot_->setProperty("hintText", bilingual(QStringLiteral("Search fonts..."), QStringLiteral("搜索字体...")));
    searchRoot_->setProperty("glyphFamily", material_icons::fontFamily());
    searchRoot_->setProperty("searchGlyph", material_icons::glyph(QStringLiteral("search")));
    if (search_ && search_->property("text").toString().trimmed() != s_.textEdit().fontPanelQuery())
        search_->setProperty("text", s_.textEdit().fontPanelQuery());
}

// ---- The field's reports --------------------------------------------------------------------

void InkTextEditOverlay::fieldEdited() {
    if (pushing_ || !field_ || !s_.textEdit().editing()) return;
    InkTextField f;
    f.text = field_->property("text").toString();
    f.selectionStart = field_->property("selectionStart").toInt();
    f.selectionEnd = field_->property("selectionEnd").toInt();
    f.caret = field_->property("cursorPosition").toInt();
    s_.textEdit().setField(f);
}

void InkTextEditOverlay::commitRequested() {
    fieldEdited();
    s_.textEdit().commit();
}

void InkTextEditOverlay::cancelRequested() { s_.textEdit().cancel(); }

void InkTextEditOverlay::searchEdited(const QString& text) {
    fontScroll_ = 0;
    s_.textEdit().setFontPanelQuery(text);
}

// ---- Layout ---------------------------------------------------------------------------------

QList<InkTextEditOverlay::Control> InkTextEditOverlay::toolbarControls() const {
    const InkCanvasTextEdit& t = s_.textEdit();
    if (!t.editing()) return {};
    const QRectF bar = t.toolbarRect(canvasSize());
    const TextBoxEntity& d = *t.draft();
    QList<Control> out;
    const double top = bar.top() + (bar.height() - 28) / 2;
    // Everything but the font button has its width; the button takes the rest.
    const double fixed = 9 + 72 + 9 + 56 + 9 + 84;
    QFont f = teo_detail::familyFont(d.fontFamily(), 12, 500);
    const double label = std::min(96.0, QFontMetricsF(f).horizontalAdvance(ink_text_toolbar::familyLabel(d)));
    const double fontWidth = std::min(8 + label + 2 + 16 + 8, bar.width() - 12 - fixed);
    double x = bar.left() + 6;
    out << Control{QStringLiteral("font"), QRectF(x, top, fontWidth, 28)};
    x += fontWidth + 9;
    out << Control{QStringLiteral("minus"), QRectF(x, top, 22, 28), d.fontSize() > ink_text_toolbar::kMinSize};
    out << Control{QStringLiteral("size"), QRectF(x + 22, top, 28, 28), false};
    out << Control{QStringLiteral("plus"), QRectF(x + 50, top, 22, 28), d.fontSize() < ink_text_toolbar::kMaxSize};
    x += 72 + 9;
    for (const char* id : {"bold", "italic"}) {
        out << Control{QString::fromLatin1(id), QRectF(x, top, 28, 28)};
        x += 28;
    }
    x += 9;
    for (const char* id : {"alignLeft", "alignCenter", "alignRight"}) {
        out << Control{QString::fromLatin1(id), QRectF(x, top, 28, 28)};
        x += 28;
    }
    return out;
}

QRectF InkTextEditOverlay::listRect() const {
    const QRectF panel = s_.textEdit().fontPanelRect(canvasSize());
    const double top = panel.top() + 8 + teo_detail::kSearchHeight + 4;
    return QRectF(panel.left(), top, panel.width(), panel.bottom() - top - 1);
}

double InkTextEditOverlay::listContentHeight() const {
    const InkCanvasTextEdit& t = s_.textEdit();
    if (!t.editing()) return 0;
    double h = 6;
    for (const InkFontPanelRow& r : inkFontPanelRows(t.fontPanelQuery(), t.draft()->fontFamily())) h += teo_detail::rowHeight(r);
    return h;
}

QList<InkTextEditOverlay::Control> InkTextEditOverlay::fontRows() const {
    const InkCanvasTextEdit& t = s_.textEdit();
    if (!t.editing() || !t.fontPanelOpen()) return {};
    const QRectF list = listRect();
    QList<Control> out;
    double y = list.top() - fontScroll_;
    for (const InkFontPanelRow& r : inkFontPanelRows(t.fontPanelQuery(), t.draft()->fontFamily())) {
        const double h = teo_detail::rowHeight(r);
        const QRectF rect(list.left(), y, list.width(), h);
        y += h;
        if (r.kind != InkFontPanelRow::Kind::defaultFont && r.kind != InkFontPanelRow::Kind::family) continue;
        const QRectF shown = rect.intersected(list);
        if (shown.height() < h / 2) continue;
        out << Control{r.family ? QStringLiteral("font:") + *r.family : QStringLiteral("default"), shown};
    }
    return out;
}

QList<InkTextEditOverlay::Control> InkTextEditOverlay::menuRows() const {
    const InkCanvasTextEdit& t = s_.textEdit();
    if (!t.contextMenuAt()) return {};
    const QRectF menu = t.contextMenuRect(canvasSize());
    QList<Control> out;
    double y = menu.top() + 4;
    const bool on[] = {t.canCut(), t.canCopy(), true, t.canSelectAll()};
    int i = 0;
    for (const char* id : {"cut", "copy", "paste", "selectAll"}) {
        out << Control{QString::fromLatin1(id), QRectF(menu.left(), y, menu.width(), teo_detail::kRowHeight), on[i++]};
        y += teo_detail::kRowHeight;
    }
    return out;
}

// ---- Hit testing and input ------------------------------------------------------------------

bool InkTextEditOverlay::contains(const QPointF& local) const {
    const InkCanvasTextEdit& t = s_.textEdit();
    if (!isVisible() || !t.editing()) return false;
    const std::optional<QPointF> c = toCanvas(local);
    if (!c) return false;
    const QSizeF canvas = canvasSize();
    if (t.toolbarRect(canvas).contains(*c)) return true;
    if (t.fontPanelOpen() && t.fontPanelRect(canvas).contains(*c)) return true;
    if (t.contextMenuAt() && t.contextMenuRect(canvas).contains(*c)) return true;
    const std::optional<InkTextDragKind> hit = t.hit(*c);
    if (!hit) return false;
    if (*hit != InkTextDragKind::body) return true;
    // The move border: the box outside the edit field's frame.
    const InkRect& b = t.draft()->bbox();
    const QPointF centre((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    const QPointF u = InkCanvasTextEdit::rotatePoint(*c, centre, -t.draft()->rotation());
    const QRectF inner(b.left + InkCanvasTextEdit::kFieldInset, b.top + InkCanvasTextEdit::kFieldInset,
                       b.width() - 2 * InkCanvasTextEdit::kFieldInset, b.height() - 2 * InkCanvasTextEdit::kFieldInset);
    return !inner.contains(u);
}

bool InkTextEditOverlay::press(const QPointF& local, bool primary, bool secondary) {
    InkCanvasTextEdit& t = s_.textEdit();
    const std::optional<QPointF> c = toCanvas(local);
    if (!c || !t.editing()) return false;
    const QSizeF canvas = canvasSize();
    for (const QList<Control>& list : {toolbarControls(), fontRows(), menuRows()})
        for (const Control& k : list)
            if (k.rect.contains(*c)) {
                if (primary && k.enabled) pressedControl_ = k.id;
                return true;
            }
    if (t.toolbarRect(canvas).contains(*c) || (t.fontPanelOpen() && t.fontPanelRect(canvas).contains(*c)) ||
        (t.contextMenuAt() && t.contextMenuRect(canvas).contains(*c)))
        return true;
    const std::optional<InkTextDragKind> hit = t.hit(*c);
    if (!hit) return false;
    if (*hit == InkTextDragKind::body && secondary) {
        const InkRect& b = t.draft()->bbox();
        const QPointF centre((b.left + b.right) / 2, (b.top + b.bottom) / 2);
        t.openContextMenu(InkCanvasTextEdit::rotatePoint(*c, centre, -t.draft()->rotation()));
        return true;
    }
    if (!primary) return true;
    t.closeContextMenu();
    t.dragStart(*hit);
    dragLast_ = *c;
    return true;
}

void InkTextEditOverlay::moveTo(const QPointF& local) {
    if (!dragLast_) return;
    const std::optional<QPointF> c = toCanvas(local);
    if (!c) return;
    s_.textEdit().dragUpdate(*c - *dragLast_);
    dragLast_ = *c;
}

void InkTextEditOverlay::release() {
    if (dragLast_) {
        dragLast_.reset();
        s_.textEdit().dragEnd();
    }
}

void InkTextEditOverlay::runControl(const QString& id) {
    InkCanvasTextEdit& t = s_.textEdit();
    if (!t.editing()) return;
    const TextBoxEntity d = *t.draft();
    if (id == u"font") {
        t.toggleFontPanel();
        fontScroll_ = 0;
    } else if (id == u"minus" || id == u"plus") {
        if (TextBoxPtr next = ink_text_toolbar::step(d, id == u"plus" ? 2 : -2)) t.replaceDraft(next);
    } else if (id == u"bold") {
        t.replaceDraft(ink_text_toolbar::toggleBold(d));
    } else if (id == u"italic") {
        t.replaceDraft(ink_text_toolbar::toggleItalic(d));
    } else if (id.startsWith(u"align")) {
        t.replaceDraft(ink_text_toolbar::align(d, id == u"alignLeft" ? 0 : id == u"alignCenter" ? 1 : 2));
    } else if (id == u"default") {
        t.chooseFont(std::nullopt);
        focusField();
    } else if (id.startsWith(u"font:")) {
        t.chooseFont(id.mid(5));
        focusField();
    } else if (id == u"cut") {
        t.cut(Clipboard::instance());
    } else if (id == u"copy") {
        t.copy(Clipboard::instance());
    } else if (id == u"paste") {
        t.paste(Clipboard::instance().text());
    } else if (id == u"selectAll") {
        t.selectAll();
    }
    // Back to typing after any of them.
    if (!(id == u"font" && t.fontPanelOpen())) focusField();
}

void InkTextEditOverlay::mousePressEvent(QMouseEvent* e) {
    if (!press(e->position(), e->button() == Qt::LeftButton && e->buttons() == Qt::LeftButton,
               e->buttons() & Qt::RightButton)) {
        e->ignore();
        return;
    }
    e->accept();
    setKeepMouseGrab(true);
    update();
}

void InkTextEditOverlay::mouseMoveEvent(QMouseEvent* e) { moveTo(e->position()); }

void InkTextEditOverlay::mouseReleaseEvent(QMouseEvent* e) {
    setKeepMouseGrab(false);
    release();
    if (pressedControl_) {
        const QString id = *pressedControl_;
        pressedControl_.reset();
        const std::optional<QPointF> c = toCanvas(e->position());
        bool over = false;
        for (const QList<Control>& list : {toolbarControls(), fontRows(), menuRows()})
            for (const Control& k : list) over = over || (k.id == id && c && k.rect.contains(*c));
        if (over) runControl(id);
    }
}

void InkTextEditOverlay::mouseUngrabEvent() {
    pressedControl_.reset();
    release();
}

void InkTextEditOverlay::touchEvent(QTouchEvent* e) {
    if (e->points().isEmpty()) return;
    const QEventPoint& pt = e->points().first();
    switch (pt.state()) {
        case QEventPoint::Pressed:
            if (!press(pt.position(), true, false)) {
                e->ignore();
                return;
            }
            setKeepTouchGrab(true);
            break;
        case QEventPoint::Updated: moveTo(pt.position()); break;
        case QEventPoint::Released: {
            setKeepTouchGrab(false);
            release();
            if (pressedControl_) {
                const QString id = *pressedControl_;
                pressedControl_.reset();
                runControl(id);
            }
            break;
        }
        default: break;
    }
    e->accept();
}

void InkTextEditOverlay::wheelEvent(QWheelEvent* e) {
    const InkCanvasTextEdit& t = s_.textEdit();
    const std::optional<QPointF> c = toCanvas(e->position());
    if (!c || !t.fontPanelOpen() || !t.fontPanelRect(canvasSize()).contains(*c)) {
        e->ignore();
        return;
    }
    const double room = std::max(0.0, listContentHeight() - listRect().height());
    fontScroll_ = std::clamp(fontScroll_ - e->angleDelta().y() / 120.0 * 3 * teo_detail::kRowHeight, 0.0, room);
    e->accept();
    update();
}

void InkTextEditOverlay::hoverMoveEvent(QHoverEvent* e) {
    using K = InkTextDragKind;
    const std::optional<QPointF> c = toCanvas(e->position());
    const std::optional<K> hit = c ? s_.textEdit().hit(*c) : std::nullopt;
    // Cursors that do not turn with the box.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (hit) {
        switch (*hit) {
            case K::topLeft:
            case K::bottomRight: shape = Qt::SizeFDiagCursor; break;
            case K::topRight:
            case K::bottomLeft: shape = Qt::SizeBDiagCursor; break;
            case K::top:
            case K::bottom: shape = Qt::SizeVerCursor; break;
            case K::left:
            case K::right: shape = Qt::SizeHorCursor; break;
            case K::body: shape = Qt::SizeAllCursor; break;
            case K::rotate: shape = Qt::OpenHandCursor; break;
        }
    }
    if (c) {
        const QSizeF canvas = canvasSize();
        const InkCanvasTextEdit& t = s_.textEdit();
        if (t.toolbarRect(canvas).contains(*c) || (t.fontPanelOpen() && t.fontPanelRect(canvas).contains(*c)) ||
            (t.contextMenuAt() && t.contextMenuRect(canvas).contains(*c)))
            shape = Qt::ArrowCursor;
    }
    setCursor(shape);
}

// ---- Painting -------------------------------------------------------------------------------

void InkTextEditOverlay::paint(QPainter* p) {
    using namespace teo_detail;
    const InkCanvasTextEdit& t = s_.textEdit();
    if (!t.editing()) return;
    const TextBoxEntity& d = *t.draft();
    const QColor paperC = paper(), inkC = ink(), acc = accent();
    const QSizeF canvas = canvasSize();
    const InkViewMatrix m = s_.viewport().matrix();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->translate(m.tx, m.ty);
    p->scale(m.scale, m.scale);

    // Handles and the tether.
    const auto handles = t.handles();
    p->setPen(QPen(QVwithOpacity(inkC, 0.55), 1));
    p->drawLine(t.tetherStart(), handles.last().second);
    for (const auto& [kind, at] : handles) {
        p->setPen(QPen(QVwithOpacity(acc, 0.55), 1.5));
        p->setBrush(paperC);
        if (kind == InkTextDragKind::rotate) {
            p->drawEllipse(at, 5, 5);
        } else {
            p->save();
            p->translate(at);
            p->rotate(d.rotation() * 180.0 / M_PI);
            p->drawRoundedRect(QRectF(-4.5, -4.5, 9, 9), 2, 2);
            p->restore();
        }
    }

    // The toolbar on its frosted panel.
    const QRectF bar = t.toolbarRect(canvas);
    p->setPen(QPen(QVwithOpacity(inkC, 0.10), 1));
    p->setBrush(QVwithOpacity(paperC, 0.92));
    p->drawRoundedRect(bar, 8, 8);
    const QList<Control> controls = toolbarControls();
    const double dividerXs[] = {controls[0].rect.right() + 4.5, controls[3].rect.right() + 4.5, controls[5].rect.right() + 4.5};
    for (double x : dividerXs) p->fillRect(QRectF(x - 0.5, bar.center().y() - 9, 1, 18), QVwithOpacity(inkC, 0.18));
    for (const Control& k : controls) {
        const QRectF r = k.rect;
        if (k.id == u"font") {
            if (t.fontPanelOpen()) {
                p->setPen(Qt::NoPen);
                p->setBrush(QVwithOpacity(inkC, 0.10));
                p->drawRoundedRect(r, 6, 6);
            }
            p->setFont(familyFont(d.fontFamily(), 12, 500));
            p->setPen(inkC);
            const QRectF text(r.left() + 8, r.top(), r.width() - 8 - 8 - 18, r.height());
            p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetricsF(p->font()).elidedText(ink_text_toolbar::familyLabel(d), Qt::ElideRight, text.width()));
            glyph(p, QRectF(r.right() - 8 - 16, r.top(), 16, r.height()),
                  t.fontPanelOpen() ? QStringLiteral("arrow_drop_up") : QStringLiteral("arrow_drop_down"), 16, inkC);
            continue;
        }
        if (k.id == u"size") {
            QFont f;
            f.setPixelSize(12);
            f.setWeight(QFont::DemiBold);
            p->setFont(f);
            p->setPen(QVwithOpacity(inkC, 0.85));
            p->drawText(r, Qt::AlignCenter, ink_text_toolbar::sizeLabel(d));
            continue;
        }
        if (k.id == u"minus" || k.id == u"plus") {
            glyph(p, r, k.id == u"minus" ? QStringLiteral("remove") : QStringLiteral("add"), 14,
                  QVwithOpacity(inkC, k.enabled ? 0.85 : 0.3));
            continue;
        }
        const bool on = k.id == u"bold"          ? ink_text_toolbar::boldOn(d)
                        : k.id == u"italic"      ? d.italic()
                        : k.id == u"alignLeft"   ? d.textAlign() == 0
                        : k.id == u"alignCenter" ? d.textAlign() == 1
                                                 : d.textAlign() == 2;
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(QVwithOpacity(inkC, 0.12));
            p->drawRoundedRect(r, 6, 6);
        }
        const QString name = k.id == u"bold"          ? QStringLiteral("format_bold")
                             : k.id == u"italic"      ? QStringLiteral("format_italic")
                             : k.id == u"alignLeft"   ? QStringLiteral("format_align_left")
                             : k.id == u"alignCenter" ? QStringLiteral("format_align_center")
                                                      : QStringLiteral("format_align_right");
        glyph(p, r, name, 16, on ? inkC : QVwithOpacity(inkC, 0.70));
    }

    // The font panel.
    if (t.fontPanelOpen()) {
        const QRectF panel = t.fontPanelRect(canvas);
        p->setPen(Qt::NoPen);
        p->setBrush(QVwithOpacity(inkC, 0.08));
        p->drawRoundedRect(panel.translated(0, 3), 10, 10);
        p->setPen(QPen(QVwithOpacity(inkC, 0.14), 1));
        p->setBrush(paperC);
        p->drawRoundedRect(panel, 10, 10);
        const QRectF list = listRect();
        const QList<InkFontPanelRow> rows = inkFontPanelRows(t.fontPanelQuery(), d.fontFamily());
        p->save();
        p->setClipRect(list);
        if (rows.isEmpty()) {
            QFont f;
            f.setPixelSize(12);
            p->setFont(f);
            p->setPen(QVwithOpacity(inkC, 0.5));
            p->drawText(list.adjusted(24, 24, -24, -24), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                        bilingual(QStringLiteral("No matching fonts"), QStringLiteral("没有匹配的字体")));
        }
        double y = list.top() - fontScroll_;
        for (const InkFontPanelRow& r : rows) {
            const double h = rowHeight(r);
            const QRectF rect(list.left(), y, list.width(), h);
            y += h;
            if (!rect.intersects(list)) continue;
            switch (r.kind) {
                case InkFontPanelRow::Kind::divider: p->fillRect(rect, QVwithOpacity(inkC, 0.08)); break;
                case InkFontPanelRow::Kind::header: {
                    QFont f;
                    f.setPixelSize(10);
                    f.setWeight(QFont::DemiBold);
                    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
                    p->setFont(f);
                    p->setPen(QVwithOpacity(inkC, 0.45));
                    p->drawText(rect.adjusted(12, 10, -12, -2), Qt::AlignLeft | Qt::AlignVCenter, r.label);
                    break;
                }
                default: {
                    p->setFont(familyFont(r.family, 13, r.chosen ? 600 : 400));
                    p->setPen(inkC);
                    const QRectF text = rect.adjusted(14, 8, r.chosen ? -14 - 15 - 6 : -14, -8);
                    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                                QFontMetricsF(p->font()).elidedText(r.label, Qt::ElideRight, text.width()));
                    if (r.chosen)
                        glyph(p, QRectF(rect.right() - 14 - 15, rect.top(), 15, rect.height()), QStringLiteral("check"), 15,
                              QVwithOpacity(inkC, 0.7));
                }
            }
        }
        p->restore();
    }

    // The text menu.
    if (t.contextMenuAt()) {
        const QRectF menu = t.contextMenuRect(canvas);
        p->setPen(Qt::NoPen);
        p->setBrush(QVwithOpacity(inkC, 0.06));
        p->drawRoundedRect(menu.translated(0, 2), 7, 7);
        p->setPen(QPen(QVwithOpacity(inkC, 0.12), 1));
        p->setBrush(paperC);
        p->drawRoundedRect(menu, 7, 7);
        QFont f;
        f.setPixelSize(13);
        f.setWeight(QFont::Medium);
        p->setFont(f);
        for (const Control& k : menuRows()) {
            p->setPen(k.enabled ? inkC : QVwithOpacity(inkC, 0.32));
            p->drawText(k.rect.adjusted(14, 8, -14, -8), Qt::AlignLeft | Qt::AlignVCenter, menuLabel(k.id));
        }
    }
    p->restore();
}

// ---- Item map -------------------------------------------------------------------------------

QVariantList InkTextEditOverlay::itemMapParts() const {
    const InkCanvasTextEdit& t = s_.textEdit();
    QVariantList parts;
    if (!isVisible() || !t.editing()) return parts;
    const InkViewMatrix m = s_.viewport().matrix();
    auto add = [&](const QString& name, const QRectF& canvasRect, const QString& kind, const QString& text) {
        const QPointF a = m.map(canvasRect.topLeft()), b = m.map(canvasRect.bottomRight());
        QVariantMap v;
        v.insert(QStringLiteral("name"), name);
        v.insert(QStringLiteral("x"), a.x());
        v.insert(QStringLiteral("y"), a.y());
        v.insert(QStringLiteral("width"), b.x() - a.x());
        v.insert(QStringLiteral("height"), b.y() - a.y());
        v.insert(QStringLiteral("kind"), kind);
        v.insert(QStringLiteral("text"), text);
        parts << v;
    };
    const TextBoxEntity& d = *t.draft();
    const InkRect& b = d.bbox();
    add(QStringLiteral("inkTextBox"), QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom)),
        t.original() ? QStringLiteral("stored") : QStringLiteral("new"), t.field().text);
    const QSizeF canvas = canvasSize();
    const TextBoxEntity& dd = d;
    add(QStringLiteral("inkTextToolbar"), t.toolbarRect(canvas), QString(),
        QStringLiteral("%1 %2 %3%4 align %5")
            .arg(ink_text_toolbar::familyLabel(dd), ink_text_toolbar::sizeLabel(dd),
                 ink_text_toolbar::boldOn(dd) ? QStringLiteral("bold") : QStringLiteral("regular"),
                 dd.italic() ? QStringLiteral(" italic") : QString())
            .arg(dd.textAlign()));
    for (const Control& k : toolbarControls())
        if (k.id != u"size") add(QStringLiteral("inkTextTool_") + k.id, k.rect, k.enabled ? QStringLiteral("idle") : QStringLiteral("disabled"), QString());
    for (const auto& [kind, at] : t.handles())
        add(QStringLiteral("inkTextHandle_%1").arg(int(kind)), QRectF(at - QPointF(4, 4), QSizeF(8, 8)), QString(), QString());
    if (t.fontPanelOpen()) {
        add(QStringLiteral("inkFontPanel"), t.fontPanelRect(canvas), QString(),
            inkFontPanelRows(t.fontPanelQuery(), d.fontFamily()).isEmpty()
                ? bilingual(QStringLiteral("No matching fonts"), QStringLiteral("没有匹配的字体"))
                : QString());
        for (const Control& k : fontRows()) add(QStringLiteral("inkFontRow_") + k.id.section(u':', -1), k.rect, QString(), k.id);
    }
    if (t.contextMenuAt())
        for (const Control& k : menuRows())
            add(QStringLiteral("inkTextMenu_") + k.id, k.rect, k.enabled ? QStringLiteral("idle") : QStringLiteral("disabled"),
                teo_detail::menuLabel(k.id));
    return parts;
}
