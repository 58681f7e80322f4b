#include "widgets/blocks/qvnote_list_task_builders.h"

#include "core/blocks/block_kinds.h"
#include "core/blocks/block_side_data.h"
#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/editor.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace blocks {

namespace detail_qvnote_list_task_builders {

constexpr qreal kMinBox = 28;
constexpr qreal kMarkerGap = 6;
constexpr qreal kTaskTrailingGap = 8;
constexpr char16_t kEventGlyph = 0xE878;  // Material Icons "event"

QFont dueChipFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(std::max(10, int(std::lround((base.pixelSize() > 0 ? base.pixelSize() : 16) * 0.75))));
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

QFont iconFont(int pixelSize) {
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    return f;
}

// The inner text: no marker of the framework's own, no padding or indent.
std::shared_ptr<docedit::TextViewModel> plainTextModel(const docedit::TextViewModel& vm) {
    auto inner = std::make_shared<docedit::TextViewModel>();
    inner->nodeId = vm.nodeId;
    inner->node = vm.node;
    inner->style = vm.style;
    inner->style.padding = QMarginsF(0, 0, 0, 0);
    inner->style.backgroundColor = Qt::transparent;
    inner->text = vm.text;
    return inner;
}

}  // namespace detail_qvnote_list_task_builders

bool ListItemViewModel::equals(const docedit::ViewModel& o) const {
    auto l = dynamic_cast<const ListItemViewModel*>(&o);
    return l && TextViewModel::equals(o) && ordered == l->ordered && overrides == l->overrides && style == l->style;
}

bool TaskViewModel::equals(const docedit::ViewModel& o) const {
    auto t = dynamic_cast<const TaskViewModel*>(&o);
    return t && TextViewModel::equals(o) && reminder == t->reminder;
}

qreal bulletSize(qreal lineHeight) { return std::clamp(lineHeight * 0.21, 3.0, 32.0); }
qreal checkboxSize(qreal lineHeight) { return std::clamp(lineHeight * 0.78, 16.0, 72.0); }

bool reachesListBuilders(const docedit::ViewModel& vm) {
    if (!vm.node) return true;
    const docedit::DocumentNode& n = *vm.node;
    if (dynamic_cast<const docedit::ImageNode*>(&n)) return false;
    static const QStringList kEarlierKinds{QStringLiteral("table"), QStringLiteral("collapsible"),
                                           QStringLiteral("noteHeader"), QStringLiteral("noteFooter")};
    if (kEarlierKinds.contains(n.kind())) return false;
    if (isRuleParagraph(n)) return false;
    return !(dynamic_cast<const docedit::ParagraphNode*>(&n) && qvBlockTypeOf(n) == QLatin1String("image_caption"));
}

// ---- Component ------------------------------------------------------------------

MarkedItemComponent::MarkedItemComponent(std::unique_ptr<docedit::Component> text, Kind kind,
                                         const docedit::TextViewModel& vm, BlockHostPtr host,
                                         const docedit::Stylesheet& stylesheet, QQuickItem* view)
    : FramedComponent(std::move(text), {}), kind_(kind), nodeId_(vm.nodeId), node_(vm.node), checked_(vm.checked),
      indent_(std::max(0, vm.indent)), host_(std::move(host)), view_(view) {
    // The marker takes the style of the item's first character: a heading's
    // size, the colour of coloured text, otherwise the body's.
    QTextCharFormat base;
    base.setFont(vm.style.font);
    base.setForeground(vm.style.color);
    const QTextCharFormat first = stylesheet.inlineStyler && !vm.text.isEmpty()
                                      ? stylesheet.inlineStyler(vm.text.attributionsAt(0), base)
                                      : base;
    font_ = first.font();
    font_.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    QColor own = first.foreground().style() != Qt::NoBrush ? first.foreground().color() : QColor();
    const bool plain = !own.isValid() || own == QColor(Qt::black) || own == QColor(Qt::white) || own.alpha() == 0;
    color_ = plain ? vm.style.color : own;
    const qreal size = font_.pixelSize() > 0 ? font_.pixelSize() : 16;
    lineHeight_ = size * (vm.style.lineHeight > 0 ? vm.style.lineHeight * 1.25 : 1.25);
    if (auto item = dynamic_cast<const ListItemViewModel*>(&vm)) {
        if (item->ordered) {
            markerText_ = orderedMarkerText(item->overrides.ordinal, vm.indent, NumeralStyle::arabic, host_->listStyle,
                                            item->overrides.ancestors);
            boxWidth_ = std::max(detail_qvnote_list_task_builders::kMinBox,
                                 QFontMetricsF(font_).horizontalAdvance(markerText_) + 6);
        } else {
            shape_ = bulletShapeForDepth(item->overrides.relativeDepth);
        }
    }
    if (kind_ == Kind::task) boxWidth_ = std::max(detail_qvnote_list_task_builders::kMinBox, checkboxSize(lineHeight_) + 6);
    if (auto task = dynamic_cast<const TaskViewModel*>(&vm); task && host_->editTaskReminder) {
        using namespace detail_qvnote_list_task_builders;
        hasDueChip_ = true;
        const qreal icon = std::round(lineHeight_ * 0.6);
        if (task->reminder && task->reminder->dueDateMs) {
            const QDateTime due = QDateTime::fromMSecsSinceEpoch(*task->reminder->dueDateMs);
            dueText_ = due.toString(QStringLiteral("MM-dd HH:mm"));
            overdue_ = !checked_ && due < QDateTime::currentDateTime();
            dueChipWidth_ = icon + 4 + QFontMetricsF(dueChipFont(font_)).horizontalAdvance(dueText_) + 10;
        } else {
            dueChipWidth_ = icon + 8;
        }
    }
}

qreal MarkedItemComponent::indentWidth() const {
    const auto t = host_->typographyNow();
    const qreal unit = t && t->ruleUnitPx > 0 ? t->ruleUnitPx : 24;
    return unit * indent_;
}

qreal MarkedItemComponent::layout(qreal width) {
    using namespace detail_qvnote_list_task_builders;
    const qreal trailing = kind_ == Kind::task ? kTaskTrailingGap + (hasDueChip_ ? dueChipWidth_ + kMarkerGap : 0) : 0;
    setInsets(QMarginsF(indentWidth() + boxWidth_ + kMarkerGap, 0, trailing, 0));
    return FramedComponent::layout(width);
}

QRectF MarkedItemComponent::dueChipRect() const {
    if (!hasDueChip_) return {};
    const QRectF box = markerBox();
    const qreal h = std::min(box.height(), lineHeight_);
    return QRectF(width_ - detail_qvnote_list_task_builders::kTaskTrailingGap - dueChipWidth_, box.center().y() - h / 2,
                  dueChipWidth_, h);
}

QVariantList MarkedItemComponent::itemMapControls() const {
    if (!hasDueChip_) return {};
    const QRectF r = dueChipRect();
    return {QVariantMap{{QStringLiteral("name"), QStringLiteral("taskDueChip")},
                        {QStringLiteral("x"), r.x()},
                        {QStringLiteral("y"), r.y()},
                        {QStringLiteral("width"), r.width()},
                        {QStringLiteral("height"), r.height()},
                        {QStringLiteral("text"), dueText_}}};
}

QRectF MarkedItemComponent::markerBox() const {
    // As high as the text's first line, wherever the line sits.
    const QRectF first = inner_->rectForPosition(docedit::NodePosition::text(0));
    const qreal h = first.height() > 0 ? first.height() : lineHeight_;
    return QRectF(indentWidth(), insets_.top() + first.top(), boxWidth_, h);
}

QRectF MarkedItemComponent::checkboxRect() const {
    const QRectF box = markerBox();
    const qreal s = std::min(checkboxSize(lineHeight_), std::max<qreal>(12, box.height() - 2));
    return QRectF(box.right() - s, box.center().y() - s / 2, s, s);
}

void MarkedItemComponent::paintBehind(QPainter* painter, const docedit::PaintContext&) const {
    const QRectF box = markerBox();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (kind_) {
    case Kind::ordinal:
        painter->setFont(font_);
        painter->setPen(color_);
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, markerText_);
        break;
    case Kind::bullet: {
        const qreal s = bulletSize(box.height() > 0 ? std::min(box.height(), lineHeight_) : lineHeight_);
        const qreal stroke = std::clamp(s * 0.14, 1.0, 3.0);
        const QRectF r(box.right() - s, box.center().y() - s / 2, s, s);
        const QPen pen(color_, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        QPainterPath triangle;
        triangle.moveTo(r.topLeft());
        triangle.lineTo(r.bottomLeft());
        triangle.lineTo(r.right(), r.center().y());
        triangle.closeSubpath();
        switch (shape_) {
        case BulletShape::filledCircle:
            painter->setPen(Qt::NoPen);
            painter->setBrush(color_);
            painter->drawEllipse(r);
            break;
        case BulletShape::hollowCircle:
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
            break;
        case BulletShape::filledSquare:
            painter->fillRect(r, color_);
            break;
        case BulletShape::filledTriangle:
            painter->setPen(Qt::NoPen);
            painter->setBrush(color_);
            painter->drawPath(triangle);
            break;
        case BulletShape::hollowTriangle:
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(triangle);
            break;
        }
        break;
    }
    case Kind::task: {
        const QRectF r = checkboxRect();
        if (hovered_ || pressed_) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QVwithOpacity(color_, pressed_ ? 0.12 : 0.08));
            painter->drawEllipse(r.center(), 16, 16);
        }
        const QColor fill = QVwithOpacity(color_, 0.9);
        const QColor border = checked_ ? fill : QVwithOpacity(color_, hovered_ ? 0.75 : 0.55);
        painter->setPen(QPen(border, 2));
        painter->setBrush(checked_ ? QBrush(fill) : Qt::NoBrush);
        painter->drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
        if (checked_) {
            const QColor mark = QVrelativeLuminance(fill) > 0.55 ? Qt::black : Qt::white;
            painter->setPen(QPen(mark, std::max<qreal>(1.6, r.width() * 0.11), Qt::SolidLine, Qt::RoundCap,
                                 Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            QPainterPath tick;
            tick.moveTo(r.left() + r.width() * 0.24, r.top() + r.height() * 0.52);
            tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.70);
            tick.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.32);
            painter->drawPath(tick);
        }
        if (hasDueChip_) {
            using namespace detail_qvnote_list_task_builders;
            const QRectF chip = dueChipRect();
            const bool dated = !dueText_.isEmpty();
            const QColor ink = overdue_ ? QColor(0xD3, 0x2F, 0x2F) : color_;
            // An undated task shows its control faintly; it comes forward under the pointer.
            const qreal alpha = dated ? 0.8 : (dueHovered_ ? 0.6 : 0.22);
            if (dated || dueHovered_) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(QVwithOpacity(ink, duePressed_ ? 0.16 : (dueHovered_ ? 0.11 : 0.07)));
                painter->drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
            }
            const qreal icon = std::round(lineHeight_ * 0.6);
            painter->setPen(QVwithOpacity(ink, alpha));
            painter->setFont(iconFont(int(icon)));
            const QRectF iconBox(chip.left() + (dated ? 5 : 4), chip.top(), icon, chip.height());
            painter->drawText(iconBox, Qt::AlignCenter, QString(QChar(kEventGlyph)));
            if (dated) {
                painter->setFont(dueChipFont(font_));
                painter->drawText(QRectF(iconBox.right() + 4, chip.top(), chip.right() - iconBox.right() - 4, chip.height()),
                                  Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, dueText_);
            }
        }
        break;
    }
    }
    painter->restore();
}

bool MarkedItemComponent::pointerEvent(const docedit::ComponentPointerEvent& e) {
    using Type = docedit::ComponentPointerEvent::Type;
    if (kind_ != Kind::task) return FramedComponent::pointerEvent(e);
    const bool overDue = hasDueChip_ && dueChipRect().adjusted(-2, -2, 2, 2).contains(e.pos);
    const bool dueWas = dueHovered_;
    switch (e.type) {
    case Type::Move: dueHovered_ = overDue; break;
    case Type::Leave: dueHovered_ = duePressed_ = false; break;
    case Type::Press:
        if (overDue) {
            duePressed_ = true;
            return true;
        }
        break;
    case Type::Release:
        if (duePressed_) {
            duePressed_ = false;
            // Opened after the event: the dialog must not see this release.
            if (overDue) {
                QObject* context = view_ ? static_cast<QObject*>(view_) : QCoreApplication::instance();
                QMetaObject::invokeMethod(context, [host = host_, id = nodeId_] { host->editTaskReminder(id); },
                                          Qt::QueuedConnection);
            }
            return true;
        }
        break;
    }
    // The tap target is the box itself.
    const bool over = checkboxRect().adjusted(-2, -2, 2, 2).contains(e.pos);
    switch (e.type) {
    case Type::Move: {
        const bool checkWas = hovered_;
        hovered_ = over;
        return dueWas != dueHovered_ || checkWas != hovered_;
    }
    case Type::Leave: hovered_ = pressed_ = false; return false;
    case Type::Press:
        if (!over) return FramedComponent::pointerEvent(e);
        pressed_ = true;
        return true;
    case Type::Release: {
        const bool toggle = pressed_ && over;
        pressed_ = false;
        if (!toggle) return false;
        if (host_->setTaskChecked) {
            host_->setTaskChecked(nodeId_, !checked_);
        } else if (auto* item = qobject_cast<docedit::DocumentEditorItem*>(view_); item && item->editor()) {
            // A replacement with the same id: history and drafts see an ordinary edit.
            auto task = std::dynamic_pointer_cast<const docedit::TaskNode>(item->editor()->document().nodeById(nodeId_));
            if (task) {
                item->editor()->execute(docedit::request<docedit::ReplaceNodeRequest>(
                    nodeId_, std::make_shared<docedit::TaskNode>(task->id(), task->text(), !task->isComplete(),
                                                                 task->indent(), task->metadata())));
            }
        }
        return true;
    }
    }
    return false;
}

Qt::CursorShape MarkedItemComponent::cursorAt(const QPointF& p) const {
    if (kind_ == Kind::task && checkboxRect().adjusted(-2, -2, 2, 2).contains(p)) return Qt::PointingHandCursor;
    if (kind_ == Kind::task && hasDueChip_ && dueChipRect().adjusted(-2, -2, 2, 2).contains(p)) return Qt::PointingHandCursor;
    return FramedComponent::cursorAt(p);
}

// ---- List builder -----------------------------------------------------------------

const QHash<QString, ListItemOverrides>& QVListItemComponentBuilder::overridesFor(const docedit::Document& doc) const {
    const quint64 gen = host_->listStartGeneration ? host_->listStartGeneration() : qvListStartNumbersGeneration();
    if (cachedDoc_ != &doc || cachedRevision_ != doc.revision() || cachedStartGeneration_ != gen) {
        auto start = host_->listStartNumber ? host_->listStartNumber
                                            : std::function<std::optional<qint64>(const QString&)>(qvGetListStartNumber);
        cached_ = computeListOverrides(doc.nodes(), host_->listBreak, host_->listStyle, start);
        cachedDoc_ = &doc;
        cachedRevision_ = doc.revision();
        cachedStartGeneration_ = gen;
    }
    return cached_;
}

docedit::ViewModelPtr QVListItemComponentBuilder::createViewModel(const docedit::Document& doc, int,
                                                                  const docedit::NodePtr& node) const {
    auto item = docedit::nodeAs<docedit::ListItemNode>(node);
    if (!item) return nullptr;
    auto vm = std::make_shared<ListItemViewModel>();
    vm->nodeId = item->id();
    vm->node = node;
    vm->text = item->text();
    vm->indent = item->indent();
    vm->ordered = item->type() == docedit::ListItemType::Ordered;
    vm->overrides = overridesFor(doc).value(item->id());
    vm->style = host_->listStyle;
    return vm;
}

void QVListItemComponentBuilder::adjustViewModel(const docedit::Document&, docedit::ViewModel& vm) const {
    if (reachesListBuilders(vm)) clearWidthAndPadding(vm);
}

std::unique_ptr<docedit::Component> QVListItemComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                                const docedit::ViewModel& vm) const {
    auto item = dynamic_cast<const ListItemViewModel*>(&vm);
    if (!item) return nullptr;
    auto inner = std::make_unique<docedit::TextComponent>(*detail_qvnote_list_task_builders::plainTextModel(*item),
                                                          ctx.stylesheet);
    return std::make_unique<MarkedItemComponent>(std::move(inner),
                                                 item->ordered ? MarkedItemComponent::Kind::ordinal
                                                               : MarkedItemComponent::Kind::bullet,
                                                 *item, host_, ctx.stylesheet, ctx.view);
}

// ---- Task builder -------------------------------------------------------------------

docedit::ViewModelPtr QVTaskComponentBuilder::createViewModel(const docedit::Document&, int,
                                                              const docedit::NodePtr& node) const {
    auto task = docedit::nodeAs<docedit::TaskNode>(node);
    if (!task) return nullptr;
    auto vm = std::make_shared<TaskViewModel>();
    vm->nodeId = task->id();
    vm->node = node;
    vm->text = task->text();
    vm->indent = task->indent();
    vm->checkbox = true;
    vm->checked = task->isComplete();
    vm->reminder = host_->taskReminder ? host_->taskReminder(task->id()) : qvGetTaskReminder(task->id());
    return vm;
}

void QVTaskComponentBuilder::adjustViewModel(const docedit::Document&, docedit::ViewModel& vm) const {
    if (reachesListBuilders(vm)) clearWidthAndPadding(vm);
}

std::unique_ptr<docedit::Component> QVTaskComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                            const docedit::ViewModel& vm) const {
    auto task = dynamic_cast<const TaskViewModel*>(&vm);
    if (!task) return nullptr;
    auto inner = std::make_unique<docedit::TextComponent>(*detail_qvnote_list_task_builders::plainTextModel(*task),
                                                          ctx.stylesheet);
    return std::make_unique<MarkedItemComponent>(std::move(inner), MarkedItemComponent::Kind::task, *task, host_,
                                                 ctx.stylesheet, ctx.view);
}

}  // namespace blocks
