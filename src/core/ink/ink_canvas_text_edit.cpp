#include "core/ink/ink_canvas_text_edit.h"

#include "config/qv_config.h"
#include "core/ink/ink_canvas_surface.h"
#include "core/ink/ink_entity_painter.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"

#include <QtGui/QFont>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

double inkTextLayoutHeight(const QString& typed, const TextBoxEntity& style, double width) {
    QFont font;
    if (style.fontFamily() && !style.fontFamily()->isEmpty()) font.setFamily(*style.fontFamily());
    font.setPixelSize(std::max(1, int(std::lround(style.fontSize()))));
    font.setWeight(resolveInkFontWeight(style.fontWeight()));
    font.setItalic(style.italic());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    QString text = typed;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines) * InkCanvasTextEdit::kLineHeight * style.fontSize();
}

namespace tessik::detail_ink_canvas_text_edit {

double explicitLinesHeight(const QString& text, const TextBoxEntity& style, double) {
    return double(text.count(QLatin1Char('\n')) + 1) * InkCanvasTextEdit::kLineHeight * style.fontSize();
}

QPointF centreOf(const InkRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace tessik::detail_ink_canvas_text_edit

namespace text_edit_detail = tessik::detail_ink_canvas_text_edit;

// ---- Fonts ----------------------------------------------------------------------------------

const QStringList& inkFontFamilies() {
    static const QStringList families = {
        // Monospace
        "Cascadia Code", "Consolas", "JetBrains Mono", "Fira Code", "Source Code Pro", "MesloLGS NF", "SF Mono",
        "Ubuntu Mono", "DejaVu Sans Mono", "Monaco", "Menlo", "Courier New",
        // Chinese (Simplified)
        "Microsoft YaHei UI", "Microsoft YaHei", "SimSun", "SimHei", "NSimSun", "FangSong", "KaiTi", "DengXian",
        "PingFang SC", "Hiragino Sans GB", "Noto Sans CJK SC", "Noto Serif CJK SC", "Source Han Sans CN",
        "Source Han Serif CN", "WenQuanYi Zen Hei",
        // Japanese
        "Yu Gothic UI", "Yu Gothic", "Meiryo UI", "Meiryo", "MS Gothic", "MS Mincho", "Noto Sans CJK JP",
        "Noto Serif CJK JP", "Source Han Sans JP", "Source Han Serif JP",
        // Korean
        "Malgun Gothic", "Gulim", "Batang", "Noto Sans CJK KR", "Noto Serif CJK KR", "Source Han Sans KR",
        "Source Han Serif KR",
        // Western
        "Segoe UI", "Segoe UI Variable", "Arial", "Tahoma", "Verdana", "Calibri", "Cambria", "Times New Roman",
        "Georgia", "Inter", "Roboto", "Open Sans", "Noto Sans", "Noto Serif", "SF Pro Text", "Helvetica Neue",
        "Helvetica"};
    return families;
}

const QList<InkFontGroup>& inkFontGroups() {
    static const QList<InkFontGroup> groups = {{QStringLiteral("monospace"), 0, 11},
                                               {QStringLiteral("cjk_sc"), 12, 26},
                                               {QStringLiteral("cjk_jp"), 27, 36},
                                               {QStringLiteral("cjk_kr"), 37, 43},
                                               {QStringLiteral("western"), 44, 60}};
    return groups;
}

QString inkFontGroupLabel(const QString& key) {
    if (key == u"monospace") return bilingual(QStringLiteral("Monospace"), QStringLiteral("等宽字体"));
    if (key == u"cjk_sc") return bilingual(QStringLiteral("Chinese (Simplified)"), QStringLiteral("中文（简体）"));
    if (key == u"cjk_jp") return bilingual(QStringLiteral("Japanese"), QStringLiteral("日文"));
    if (key == u"cjk_kr") return bilingual(QStringLiteral("Korean"), QStringLiteral("韩文"));
    if (key == u"western") return bilingual(QStringLiteral("Western"), QStringLiteral("西文"));
    return key;
}

QList<InkFontPanelRow> inkFontPanelRows(const QString& query, const std::optional<QString>& chosen) {
    using K = InkFontPanelRow::Kind;
    const QString q = query.trimmed().toLower();
    const QString c = chosen.value_or(QString());
    QList<InkFontPanelRow> rows;
    const QString def = QVConfig::defaultFont();
    if (q.isEmpty() || def.toLower().contains(q)) {
        rows << InkFontPanelRow{K::defaultFont, def, std::nullopt, c.isEmpty()};
        rows << InkFontPanelRow{K::divider, {}, std::nullopt, false};
    }
    const QStringList& all = inkFontFamilies();
    for (const InkFontGroup& g : inkFontGroups()) {
        QList<InkFontPanelRow> mine;
        for (int i = g.first; i <= std::min(g.last, int(all.size()) - 1); ++i)
            if (q.isEmpty() || all[i].toLower().contains(q)) mine << InkFontPanelRow{K::family, all[i], all[i], all[i] == c};
        if (mine.isEmpty()) continue;
        rows << InkFontPanelRow{K::header, inkFontGroupLabel(g.key), std::nullopt, false};
        rows << mine;
    }
    // A lone default row is still a row; a lone divider is not.
    const bool any = std::any_of(rows.begin(), rows.end(), [](const InkFontPanelRow& r) { return r.kind != K::divider; });
    return any ? rows : QList<InkFontPanelRow>{};
}

// ---- Toolbar --------------------------------------------------------------------------------

namespace ink_text_toolbar {

TextBoxPtr step(const TextBoxEntity& box, double by) {
    const double next = std::clamp(box.fontSize() + by, kMinSize, kMaxSize);
    if (next == box.fontSize()) return nullptr;
    return box.copyWith({.fontSize = next});
}

bool boldOn(const TextBoxEntity& box) { return box.fontWeight() >= 600; }

TextBoxPtr toggleBold(const TextBoxEntity& box) { return box.copyWith({.fontWeight = boldOn(box) ? 400 : 700}); }

TextBoxPtr toggleItalic(const TextBoxEntity& box) { return box.copyWith({.italic = !box.italic()}); }

TextBoxPtr align(const TextBoxEntity& box, int textAlign) { return box.copyWith({.textAlign = textAlign}); }

QString familyLabel(const TextBoxEntity& box) {
    return box.fontFamily() && !box.fontFamily()->isEmpty() ? *box.fontFamily() : QVConfig::defaultFont();
}

QString sizeLabel(const TextBoxEntity& box) { return QString::number(std::lround(box.fontSize())); }

}  // namespace ink_text_toolbar

// ---- The edit -------------------------------------------------------------------------------

InkCanvasTextEdit::InkCanvasTextEdit(InkCanvasSurface& surface) : s_(surface) {
    measureHeight = text_edit_detail::explicitLinesHeight;
}

void InkCanvasTextEdit::changed() { s_.requestRebuild(); }

QRectF InkCanvasTextEdit::newBoxRect(double sizePreference, const QPointF& at) {
    const double s = std::clamp(sizePreference, 8.0, 96.0);
    const double w = std::clamp(16 * s, 240.0, 520.0);
    const double h = std::clamp(1.25 * s + 31, 56.0, 140.0);
    return {at, QSizeF(w, h)};
}

TextBoxPtr InkCanvasTextEdit::hitTest(const QPointF& p) const {
    const int layer = s_.effectiveActiveLayerId();
    const InkEntityList& all = s_.extraEntities();
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        auto box = std::dynamic_pointer_cast<const TextBoxEntity>(all[i]);
        if (!box || box->layerId() != layer) continue;
        const InkRect& b = box->bbox();
        if (p.x() >= b.left && p.x() < b.right && p.y() >= b.top && p.y() < b.bottom) return box;
    }
    return nullptr;
}

QString InkCanvasTextEdit::tap(const QPointF& p) {
    if (s_.readOnly() || !s_.editing()) return {};
    if (s_.isActiveLayerLocked())
        return bilingual(QStringLiteral("This layer is locked. Unlock it to draw or edit."),
                         QStringLiteral("图层已锁定，请先解锁后再绘制或编辑。"));
    if (TextBoxPtr hit = hitTest(p)) {
        commit();
        enter(hit);
        return {};
    }
    commit();
    const bool known = s_.hasPrefs(InkTool::text);
    const InkToolPrefs prefs = s_.prefsOf(InkTool::text);
    const QRectF r = newBoxRect(known ? prefs.width : 18, p);
    TextBoxEntity::Fields f;
    f.fontSize = std::clamp(known ? prefs.width : 18.0, 8.0, 96.0);
    f.bbox = InkRect{r.left(), r.top(), r.right(), r.bottom()};
    auto draft = std::make_shared<const TextBoxEntity>(s_.allocateStrokeId(), s_.effectiveActiveLayerId(),
                                                       known ? prefs.color : 0xFF111111u, f);
    enter(nullptr, draft);
    return {};
}

void InkCanvasTextEdit::enter(TextBoxPtr stored, TextBoxPtr draft) {
    draft_ = stored ? stored : std::move(draft);
    original_ = std::move(stored);
    resetEphemeral();
    dragEnd();
    field_ = InkTextField{};
    if (draft_) {
        field_.text = draft_->text();
        field_.caret = int(field_.text.size());
        field_.selectionStart = field_.selectionEnd = field_.caret;
    }
    changed();
}

void InkCanvasTextEdit::resetEphemeral() {
    menuAt_.reset();
    fontPanelOpen_ = false;
    fontQuery_.clear();
}

void InkCanvasTextEdit::commit() {
    if (!draft_) return;
    const QString t = field_.text;
    const TextBoxPtr stored = original_;
    TextBoxPtr entity = draft_->copyWith({.text = t});
    draft_.reset();
    original_.reset();
    resetEphemeral();
    dragEnd();
    // An empty new box and an unchanged stored one leave nothing behind.
    if ((!stored && t.isEmpty()) || (stored && *entity == *stored)) {
        changed();
        return;
    }
    InkEntityList next;
    for (const InkEntityPtr& e : s_.extraEntities()) {
        if (stored && e && e->kind() == InkEntityKind::textBox && e->id() == stored->id()) continue;
        next << e;
    }
    InkEntityList added, removed;
    if (stored) removed << stored;
    if (!t.isEmpty()) {
        next << entity;
        added << entity;
    }
    s_.commitDrawingChange(s_.strokes(), next, removed, added, {});
}

void InkCanvasTextEdit::cancel() {
    if (!draft_) return;
    draft_.reset();
    original_.reset();
    resetEphemeral();
    dragEnd();
    changed();
}

void InkCanvasTextEdit::setField(const InkTextField& field) {
    if (!draft_) return;
    const bool textChanged = field.text != field_.text;
    field_ = field;
    if (textChanged) autoGrow();
}

void InkCanvasTextEdit::replaceDraft(TextBoxPtr next) {
    if (!draft_ || !next) return;
    draft_ = std::move(next);
    changed();
    autoGrow();
}

void InkCanvasTextEdit::autoGrow() {
    if (!draft_ || field_.text.isEmpty() || !measureHeight) return;
    const InkRect& b = draft_->bbox();
    const double w = b.width() - kWidthAllowance;
    if (w <= 0) return;
    const double h = measureHeight(field_.text, *draft_, w) + kHeightAllowance;
    if (h <= b.height() + 0.5) return;
    draft_ = draft_->copyWith({.bbox = InkRect{b.left, b.top, b.right, b.top + h}});
    changed();
}

// ---- Menu and font panel --------------------------------------------------------------------

void InkCanvasTextEdit::openContextMenu(const QPointF& at) {
    if (!draft_) return;
    menuAt_ = at;
    fontPanelOpen_ = false;
    fontQuery_.clear();
    changed();
}

void InkCanvasTextEdit::closeContextMenu() {
    if (!menuAt_) return;
    menuAt_.reset();
    changed();
}

void InkCanvasTextEdit::toggleFontPanel() {
    if (!draft_) return;
    fontPanelOpen_ = !fontPanelOpen_;
    if (!fontPanelOpen_) fontQuery_.clear();
    changed();
}

void InkCanvasTextEdit::closeFontPanel() {
    if (!fontPanelOpen_ && fontQuery_.isEmpty()) return;
    fontPanelOpen_ = false;
    fontQuery_.clear();
    changed();
}

void InkCanvasTextEdit::setFontPanelQuery(const QString& typed) {
    const QString q = typed.trimmed();
    if (q == fontQuery_) return;
    fontQuery_ = q;
    changed();
}

void InkCanvasTextEdit::chooseFont(const std::optional<QString>& family) {
    if (!draft_) return;
    draft_ = draft_->copyWith({.fontFamily = std::optional<std::optional<QString>>(family)});
    fontPanelOpen_ = false;
    fontQuery_.clear();
    changed();
    autoGrow();
}

void InkCanvasTextEdit::cut(Clipboard& clipboard) {
    if (field_.hasSelection()) {
        const int a = std::min(field_.selectionStart, field_.selectionEnd);
        const int b = std::max(field_.selectionStart, field_.selectionEnd);
        clipboard.setText(field_.text.mid(a, b - a));
        InkTextField next = field_;
        next.text.remove(a, b - a);
        next.caret = next.selectionStart = next.selectionEnd = a;
        setField(next);
    }
    closeContextMenu();
}

void InkCanvasTextEdit::copy(Clipboard& clipboard) {
    if (field_.hasSelection()) {
        const int a = std::min(field_.selectionStart, field_.selectionEnd);
        const int b = std::max(field_.selectionStart, field_.selectionEnd);
        clipboard.setText(field_.text.mid(a, b - a));
    }
    closeContextMenu();
}

void InkCanvasTextEdit::paste(const QString& clip) {
    if (!draft_) return;
    if (!clip.isEmpty()) {
        InkTextField next = field_;
        if (field_.selectionValid()) {
            const int a = std::clamp(std::min(field_.selectionStart, field_.selectionEnd), 0, int(field_.text.size()));
            const int b = std::clamp(std::max(field_.selectionStart, field_.selectionEnd), 0, int(field_.text.size()));
            next.text.replace(a, b - a, clip);
            next.caret = a + int(clip.size());
        } else {
            next.text += clip;
            next.caret = int(next.text.size());
        }
        next.selectionStart = next.selectionEnd = next.caret;
        setField(next);
    }
    closeContextMenu();
}

void InkCanvasTextEdit::selectAll() {
    field_.selectionStart = 0;
    field_.selectionEnd = field_.caret = int(field_.text.size());
    menuAt_.reset();
    changed();
}

// ---- Placement ------------------------------------------------------------------------------

bool InkCanvasTextEdit::toolbarAbove() const { return draft_ && draft_->bbox().top - 42 >= 8; }

QRectF InkCanvasTextEdit::toolbarRect(const QSizeF& canvas) const {
    if (!draft_) return {};
    const InkRect& b = draft_->bbox();
    const double left = std::clamp((b.left + b.right) / 2 - kToolbarWidth / 2, 8.0, std::max(8.0, canvas.width() - 368));
    const double top = toolbarAbove() ? b.top - 42 : b.bottom + 6;
    return {left, top, kToolbarWidth, kToolbarHeight};
}

QRectF InkCanvasTextEdit::fontPanelRect(const QSizeF& canvas) const {
    const QRectF bar = toolbarRect(canvas);
    if (bar.isNull()) return {};
    const double w = kFontPanelSize.width(), h = kFontPanelSize.height();
    double left = bar.left();
    if (left + w + 8 > canvas.width()) left = std::max(8.0, canvas.width() - 288);
    left = std::max(8.0, left);
    double top = bar.top() + 36 + 4;
    if (top + h + 8 > canvas.height()) {
        top = bar.top() - h - 4;
        if (top < 8) top = std::max(8.0, canvas.height() - 328);
    }
    return {left, top, w, h};
}

QRectF InkCanvasTextEdit::contextMenuRect(const QSizeF& canvas) const {
    if (!menuAt_) return {};
    const double left = std::clamp(menuAt_->x(), 8.0, std::max(8.0, canvas.width() - 208));
    const double top = std::clamp(menuAt_->y(), 8.0, std::max(8.0, canvas.height() - 228));
    // Four rows of 13-px text with 8 above and below, and 4 at either end.
    return {left, top, kMenuWidth, 4 * 33.0 + 8};
}

// ---- Handles --------------------------------------------------------------------------------

QPointF InkCanvasTextEdit::rotatePoint(const QPointF& p, const QPointF& c, double a) {
    if (a == 0) return p;
    const double cs = std::cos(a), sn = std::sin(a);
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    return {c.x() + dx * cs - dy * sn, c.y() + dx * sn + dy * cs};
}

QPointF InkCanvasTextEdit::inverseRotateDelta(const QPointF& v, double a) {
    if (a == 0) return v;
    const double cs = std::cos(-a), sn = std::sin(-a);
    return {v.x() * cs - v.y() * sn, v.x() * sn + v.y() * cs};
}

QList<QPair<InkTextDragKind, QPointF>> InkCanvasTextEdit::handles() const {
    using K = InkTextDragKind;
    if (!draft_) return {};
    const InkRect& b = draft_->bbox();
    const QPointF c = text_edit_detail::centreOf(b);
    const double a = draft_->rotation();
    const double mx = c.x(), my = c.y();
    const QList<QPair<K, QPointF>> raw = {{K::topLeft, {b.left, b.top}},     {K::top, {mx, b.top}},
                                          {K::topRight, {b.right, b.top}},   {K::right, {b.right, my}},
                                          {K::bottomRight, {b.right, b.bottom}}, {K::bottom, {mx, b.bottom}},
                                          {K::bottomLeft, {b.left, b.bottom}}, {K::left, {b.left, my}},
                                          {K::rotate, {mx, b.top - (toolbarAbove() ? 66 : 24)}}};
    QList<QPair<K, QPointF>> out;
    for (const auto& [k, p] : raw) out << qMakePair(k, rotatePoint(p, c, a));
    return out;
}

QPointF InkCanvasTextEdit::tetherStart() const {
    if (!draft_) return {};
    const InkRect& b = draft_->bbox();
    const QPointF c = text_edit_detail::centreOf(b);
    return rotatePoint(QPointF(c.x(), b.top), c, draft_->rotation());
}

std::optional<InkTextDragKind> InkCanvasTextEdit::hit(const QPointF& p) const {
    if (!draft_) return std::nullopt;
    // The knob above the rest, then the handles from the last drawn.
    const auto hs = handles();
    for (qsizetype i = hs.size() - 1; i >= 0; --i) {
        const QPointF d = p - hs[i].second;
        if (std::abs(d.x()) <= kHandleHit / 2 && std::abs(d.y()) <= kHandleHit / 2) return hs[i].first;
    }
    const InkRect& b = draft_->bbox();
    const QPointF c = text_edit_detail::centreOf(b);
    const QPointF local = rotatePoint(p, c, -draft_->rotation());
    if (local.x() >= b.left && local.x() <= b.right && local.y() >= b.top && local.y() <= b.bottom)
        return InkTextDragKind::body;
    return std::nullopt;
}

void InkCanvasTextEdit::dragStart(InkTextDragKind kind) {
    if (!draft_) return;
    dragKind_ = kind;
    dragStartRect_ = draft_->bbox();
    dragStartRotation_ = draft_->rotation();
    dragDx_ = dragDy_ = 0;
    if (kind == InkTextDragKind::rotate) {
        dragPivot_ = text_edit_detail::centreOf(draft_->bbox());
        const auto hs = handles();
        dragHandleStart_ = hs.last().second;
    }
    if (kind == InkTextDragKind::body) menuAt_.reset();
}

void InkCanvasTextEdit::dragUpdate(const QPointF& delta) {
    using K = InkTextDragKind;
    if (!dragKind_ || !dragStartRect_ || !draft_) return;
    dragDx_ += delta.x();
    dragDy_ += delta.y();
    const double r = dragStartRotation_.value_or(0);
    const InkRect& s = *dragStartRect_;
    const QPointF sum(dragDx_, dragDy_);
    if (*dragKind_ == K::rotate) {
        const QPointF pivot = dragPivot_.value_or(text_edit_detail::centreOf(s));
        const QPointF start = dragHandleStart_.value_or(
            rotatePoint(QPointF(text_edit_detail::centreOf(s).x(), s.top - 24), pivot, r));
        const QPointF now = start + sum;
        const double angle = std::atan2(now.y() - pivot.y(), now.x() - pivot.x()) -
                             std::atan2(start.y() - pivot.y(), start.x() - pivot.x()) + r;
        draft_ = draft_->copyWith({.rotation = angle});
        changed();
        return;
    }
    InkRect next = s;
    if (*dragKind_ == K::body) {
        next = InkRect{s.left + sum.x(), s.top + sum.y(), s.right + sum.x(), s.bottom + sum.y()};
    } else {
        const QPointF l = inverseRotateDelta(sum, r);
        const K k = *dragKind_;
        if (k == K::topLeft || k == K::bottomLeft || k == K::left) next.left += l.x();
        if (k == K::topRight || k == K::right || k == K::bottomRight) next.right += l.x();
        if (k == K::topLeft || k == K::top || k == K::topRight) next.top += l.y();
        if (k == K::bottomRight || k == K::bottom || k == K::bottomLeft) next.bottom += l.y();
        // Too small: the last size that fitted stays, so no edge crosses another.
        if (next.width() < kMinBoxWidth || next.height() < kMinBoxHeight) return;
    }
    draft_ = draft_->copyWith({.bbox = next});
    changed();
}

void InkCanvasTextEdit::dragEnd() {
    dragKind_.reset();
    dragStartRect_.reset();
    dragStartRotation_.reset();
    dragPivot_.reset();
    dragHandleStart_.reset();
    dragDx_ = dragDy_ = 0;
}
