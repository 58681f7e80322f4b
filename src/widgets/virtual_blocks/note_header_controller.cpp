#include "widgets/virtual_blocks/note_header_controller.h"

#include "core/blocks/header_style.h"
#include "core/blocks/note_header_meta.h"
#include "core/tags/tag_service.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/frosted_menu.h"

#include <QtCore/QDebug>
#include <algorithm>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace detail_note_header_controller {

int idx(NoteHeaderField f) { return static_cast<int>(f); }

const NoteHeaderField kFieldOrder[] = {NoteHeaderField::title, NoteHeaderField::subtitle, NoteHeaderField::authorLine,
                                       NoteHeaderField::abstractText};

QCoro::Task<std::optional<QByteArray>> resolveSafely(
    std::function<QCoro::Task<std::optional<QByteArray>>(QString)> resolve, QString id) {
    try {
        auto bytes = co_await resolve(id);
        co_return bytes;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> pickSafely(std::function<QCoro::Task<std::optional<QString>>()> pick) {
    try {
        co_await pick();
    } catch (...) {
        qDebug() << "[NoteHeader] Pick cover image failed";
    }
}

QCoro::Task<void> importSafely(std::function<QCoro::Task<std::optional<QString>>(CoverImageSource)> import,
                               CoverImageSource source) {
    try {
        co_await import(std::move(source));
    } catch (const std::exception& e) {
        qDebug() << "[NoteHeader] Import cover image failed: " << e.what();
    } catch (...) {
        qDebug() << "[NoteHeader] Import cover image failed: unknown error";
    }
}

QVariantMap action(const QString& id, const QString& icon, const QString& tooltip, double opacity) {
    return {{"id", id}, {"icon", icon}, {"tooltip", tooltip}, {"opacity", opacity}};
}

}  // namespace detail_note_header_controller

namespace dnhc = detail_note_header_controller;

NoteHeaderController::NoteHeaderController(const NoteHeaderComponentBuilder* builder, NoteHeaderViewModel vm,
                                           std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock,
                                           QObject* parent)
    : QObject(parent), vm_(std::move(vm)), timers_(timers), cover_(std::move(timers), std::move(clock)) {
    registerWith(builder);
    tagUpdateSubscription_ = connect(&TagServiceV2::instance(), &TagServiceV2::updates, this,
                                     [this](const TagUpdateEvent& e) {
                                         if (e.type == TagUpdateType::styleUpdated) Q_EMIT changed();
                                     });
    fields_[dnhc::idx(NoteHeaderField::title)].pending = vm_.fields.title;
    fields_[dnhc::idx(NoteHeaderField::subtitle)].pending = vm_.fields.subtitle.value_or(QString());
    fields_[dnhc::idx(NoteHeaderField::authorLine)].pending = vm_.fields.authorLine.value_or(QString());
    fields_[dnhc::idx(NoteHeaderField::abstractText)].pending = vm_.fields.abstractText.value_or(QString());
    cover_.onChanged = [this] {
        coverImage_ = cover_.status() == CoverImageLoader::Status::loaded ? QImage::fromData(cover_.bytes()) : QImage();
        Q_EMIT coverChanged();
    };
    updateCoverLoad();
}

NoteHeaderController::~NoteHeaderController() {
    dispose();
    cover_.onChanged = nullptr;
    // The view goes first, so that none of its bindings sees this state half gone.
    delete item_.data();
}

void NoteHeaderController::registerWith(const NoteHeaderComponentBuilder* builder) {
    auto old = builder_.lock();
    if (old.get() != builder) {
        if (old && old->state() == this) old->setState(nullptr);
        builder_ = builder ? builder->weak_from_this() : std::weak_ptr<const NoteHeaderComponentBuilder>();
    }
    if (builder) {
        builder->setState(this);
        callbacks_ = builder->callbacks;
        metaPinned_ = builder->headerMetaPinned;
        windowWidth_ = builder->windowWidth;
        fontColorHex_ = builder->fontColorHex;
    }
}

void NoteHeaderController::update(const NoteHeaderComponentBuilder* builder, NoteHeaderViewModel vm) {
    registerWith(builder);
    const NoteHeaderViewModel old = std::move(vm_);
    vm_ = std::move(vm);
    if (old.fields.title != vm_.fields.title && !fieldHasFocus(NoteHeaderField::title)) {
        setFieldText(NoteHeaderField::title, vm_.fields.title);
        defaultTitleSelected_ = false;
    }
    for (auto f : {NoteHeaderField::subtitle, NoteHeaderField::authorLine, NoteHeaderField::abstractText}) {
        const auto before = f == NoteHeaderField::subtitle     ? old.fields.subtitle
                            : f == NoteHeaderField::authorLine ? old.fields.authorLine
                                                               : old.fields.abstractText;
        const auto now = viewModelValue(f);
        if (before != now && !fieldHasFocus(f)) setFieldText(f, now.value_or(QString()));
    }
    updateCoverLoad();
    Q_EMIT changed();
    Q_EMIT heightMayHaveChanged();
}

void NoteHeaderController::dispose() {
    if (disposed_) return;
    if (auto b = builder_.lock(); b && b->state() == this) b->setState(nullptr);
    for (auto f : dnhc::kFieldOrder) {
        if (fieldHasFocus(f)) commitField(f);
    }
    disposed_ = true;
    for (auto& field : fields_) {
        if (field.text) disconnect(field.text, nullptr, this, nullptr);
    }
    removeCoverTimer_.reset();
    disconnect(tagUpdateSubscription_);
    if (item_) item_->deleteLater();
}

void NoteHeaderController::release() {
    released_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!released_) return;
        dispose();
        deleteLater();
    });
}

void NoteHeaderController::setItem(QQuickItem* item) {
    item_ = item;
    if (item) item->setParent(this);
}

void NoteHeaderController::afterFrame(std::function<void()> fn) {
    QTimer::singleShot(0, this, [this, fn = std::move(fn)] {
        if (!disposed_) fn();
    });
}

// ---- fields ----

void NoteHeaderController::registerField(int field, QQuickItem* textItem, QQuickItem* hitTarget) {
    if (field < 0 || field > 3 || !textItem) return;
    Field& f = fields_[field];
    if (f.text) disconnect(f.text, nullptr, this, nullptr);
    f.text = textItem;
    f.hit = hitTarget;
    textItem->setProperty("text", f.pending);
    connect(textItem, &QQuickItem::activeFocusChanged, this, [this, field] { fieldFocusChanged(field); });
}

std::optional<QString> NoteHeaderController::viewModelValue(NoteHeaderField field) const {
    switch (field) {
    case NoteHeaderField::title: return vm_.fields.title;
    case NoteHeaderField::subtitle: return vm_.fields.subtitle;
    case NoteHeaderField::authorLine: return vm_.fields.authorLine;
    case NoteHeaderField::abstractText: return vm_.fields.abstractText;
    }
    return std::nullopt;
}

QString NoteHeaderController::fieldText(int field) const {
    if (field < 0 || field > 3) return {};
    const Field& f = fields_[field];
    return f.text ? f.text->property("text").toString() : f.pending;
}

void NoteHeaderController::setFieldText(NoteHeaderField field, const QString& text) {
    Field& f = fields_[dnhc::idx(field)];
    f.pending = text;
    if (f.text) {
        f.text->setProperty("text", text);
        f.text->setProperty("cursorPosition", static_cast<int>(text.size()));
    }
}

bool NoteHeaderController::fieldHasFocus(NoteHeaderField field) const {
    const Field& f = fields_[dnhc::idx(field)];
    return f.text && f.text->hasActiveFocus();
}

void NoteHeaderController::focusField(NoteHeaderField field) {
    if (auto* t = fields_[dnhc::idx(field)].text.data()) t->forceActiveFocus(Qt::OtherFocusReason);
}

void NoteHeaderController::syncSuppressState() {
    bool any = false;
    for (auto f : dnhc::kFieldOrder) any = any || fieldHasFocus(f);
    const auto& cb = any ? callbacks_.onFieldEditingStarted : callbacks_.onFieldEditingEnded;
    if (cb) cb();
}

void NoteHeaderController::fieldFocusChanged(int field) {
    if (disposed_ || field < 0 || field > 3) return;
    const auto f = static_cast<NoteHeaderField>(field);
    syncSuppressState();
    if (!fieldHasFocus(f)) commitField(f);
    Q_EMIT changed();
}

void NoteHeaderController::commitField(NoteHeaderField field) {
    const QString text = fieldText(dnhc::idx(field));
    if (field == NoteHeaderField::title) {
        if (auto t = note_header_fields::titleToCommit(text, vm_.fields.title); t && callbacks_.onTitleChanged) {
            callbacks_.onTitleChanged(*t);
        }
        return;
    }
    const auto commit = note_header_fields::optionalFieldToCommit(text, viewModelValue(field));
    if (!commit.send) return;
    const auto& cb = field == NoteHeaderField::subtitle     ? callbacks_.onSubtitleChanged
                     : field == NoteHeaderField::authorLine ? callbacks_.onAuthorLineChanged
                                                            : callbacks_.onAbstractTextChanged;
    if (cb) cb(commit.value);
}

namespace detail_note_header_controller {
// The topmost item at a window point that takes mouse presses, in paint
// order (children with a negative z paint below their parent).
QQuickItem* topPressTarget(QQuickItem* item, const QPointF& scenePosition) {
    if (!item || !item->isVisible() || !item->isEnabled()) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->z() < 0) continue;
        if (QQuickItem* hit = topPressTarget(*it, scenePosition)) return hit;
    }
    // An item that holds only a wheel or hover handler takes every button as
    // far as Qt is concerned; it says so when no press lands on it.
    const bool takesPresses = item->acceptedMouseButtons() != Qt::NoButton && !item->property("passesPresses").toBool();
    if (takesPresses && item->contains(item->mapFromScene(scenePosition))) return item;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->z() >= 0) continue;
        if (QQuickItem* hit = topPressTarget(*it, scenePosition)) return hit;
    }
    return nullptr;
}
}  // namespace detail_note_header_controller

bool NoteHeaderController::ownsTapAt(const QPointF& scenePosition) const {
    if (!item_ || !item_->window()) return true;
    const QQuickItem* top = dnhc::topPressTarget(item_->window()->contentItem(), scenePosition);
    if (!top) return true;
    // The header's own field takes it, or what lies under the header does
    // (the editor surface): nothing covers the header there.
    for (const QQuickItem* i = top; i; i = i->parentItem()) {
        if (i == item_) return true;
    }
    for (const QQuickItem* i = item_->parentItem(); i; i = i->parentItem()) {
        if (i == top) return true;
    }
    return false;
}

void NoteHeaderController::fieldTapped(int field) {
    if (disposed_ || field < 0 || field > 3) return;
    if (callbacks_.onFieldEditingStarted) callbacks_.onFieldEditingStarted();
    if (field != dnhc::idx(NoteHeaderField::title) || defaultTitleSelected_) return;
    if (!note_header_fields::looksLikeDefaultDateTitle(fieldText(field))) return;
    defaultTitleSelected_ = true;
    afterFrame([this, shown = fieldText(field)] {
        auto* t = fields_[dnhc::idx(NoteHeaderField::title)].text.data();
        if (!t || !t->hasActiveFocus()) return;
        // Keys a busy application handled first are the user's title, not
        // something to type over.
        if (fieldText(0) != shown) return;
        QMetaObject::invokeMethod(t, "select", Q_ARG(int, 0), Q_ARG(int, static_cast<int>(shown.size())));
    });
}

void NoteHeaderController::hitTargetReleased(int field) {
    if (disposed_ || field < 0 || field > 3) return;
    if (callbacks_.onFieldEditingStarted) callbacks_.onFieldEditingStarted();
    afterFrame([this, field] {
        const auto f = static_cast<NoteHeaderField>(field);
        if (!fieldHasFocus(f)) focusField(f);
    });
}

void NoteHeaderController::submitField(int field) {
    if (disposed_ || field < 0 || field > 2) return;  // the abstract takes Enter as a line break
    commitField(static_cast<NoteHeaderField>(field));
    afterFrame([this] {
        if (callbacks_.onRequestEditorFocus) callbacks_.onRequestEditorFocus();
    });
}

bool NoteHeaderController::titleArrowDown() {
    auto* t = fields_[dnhc::idx(NoteHeaderField::title)].text.data();
    if (!t) return false;
    const int start = t->property("selectionStart").toInt();
    const int end = t->property("selectionEnd").toInt();
    const int caret = t->property("cursorPosition").toInt();
    if (start != end) return false;
    if (!note_header_fields::arrowDownLeavesTitle(fieldText(0), caret, caret)) return false;
    if (callbacks_.onRequestEditorFocus) callbacks_.onRequestEditorFocus();
    return true;
}

void NoteHeaderController::focusTitleAtEnd() {
    if (callbacks_.onFieldEditingStarted) callbacks_.onFieldEditingStarted();
    afterFrame([this] {
        auto* t = fields_[dnhc::idx(NoteHeaderField::title)].text.data();
        if (!t) return;
        t->forceActiveFocus(Qt::OtherFocusReason);
        t->setProperty("cursorPosition", static_cast<int>(fieldText(0).size()));
    });
}

bool NoteHeaderController::focusFieldAt(const QPointF& scenePosition) {
    for (auto f : dnhc::kFieldOrder) {
        const Field& field = fields_[dnhc::idx(f)];
        const bool enlarged = f == NoteHeaderField::subtitle || f == NoteHeaderField::authorLine;
        QQuickItem* box = enlarged ? field.hit.data() : field.text.data();
        if (!box || !box->isVisible() || box->width() <= 0 || box->height() <= 0) continue;
        const QPointF p = box->mapFromScene(scenePosition);
        if (p.x() < 0 || p.y() < 0 || p.x() >= box->width() || p.y() >= box->height()) continue;
        activeField_ = f;
        if (callbacks_.onFieldEditingStarted) callbacks_.onFieldEditingStarted();
        if (!fieldHasFocus(f)) focusField(f);
        return true;
    }
    return false;
}

QQuickItem* NoteHeaderController::focusedField() const {
    for (auto f : dnhc::kFieldOrder) {
        if (fieldHasFocus(f)) return fields_[dnhc::idx(f)].text;
    }
    return nullptr;
}

QQuickItem* NoteHeaderController::titleItem() const {
    auto* t = fields_[dnhc::idx(NoteHeaderField::title)].text.data();
    return t && t->width() > 0 && t->height() > 0 ? t : nullptr;
}

bool NoteHeaderController::activeFieldHasSelection() const {
    if (!activeField_) return false;
    auto* t = fields_[dnhc::idx(*activeField_)].text.data();
    return t && note_header_fields::hasRangeSelection(t->property("selectionStart").toInt(),
                                                      t->property("selectionEnd").toInt());
}

void NoteHeaderController::activeFieldSelectAll() {
    if (!activeField_) return;
    auto* t = fields_[dnhc::idx(*activeField_)].text.data();
    const QString text = fieldText(dnhc::idx(*activeField_));
    if (!t || text.isEmpty()) return;
    QMetaObject::invokeMethod(t, "select", Q_ARG(int, 0), Q_ARG(int, static_cast<int>(text.size())));
    focusField(*activeField_);
}

QCoro::Task<void> NoteHeaderController::activeFieldCopy() {
    if (!activeField_) co_return;
    auto* t = fields_[dnhc::idx(*activeField_)].text.data();
    if (!t) co_return;
    const auto selected = note_header_fields::selectedText(fieldText(dnhc::idx(*activeField_)),
                                                           t->property("selectionStart").toInt(),
                                                           t->property("selectionEnd").toInt());
    if (selected) Clipboard::instance().setText(*selected);
}

QCoro::Task<void> NoteHeaderController::activeFieldCut() {
    if (!activeField_) co_return;
    const NoteHeaderField field = *activeField_;
    QPointer<QQuickItem> t = fields_[dnhc::idx(field)].text.data();
    if (!t) co_return;
    const int start = t->property("selectionStart").toInt();
    const int end = t->property("selectionEnd").toInt();
    const auto selected = note_header_fields::selectedText(fieldText(dnhc::idx(field)), start, end);
    if (!selected) co_return;
    Clipboard::instance().setText(*selected);
    // The field is read again after the clipboard: its text may have moved on.
    if (disposed_ || !t) co_return;
    const auto cut = note_header_fields::cutFromField(fieldText(dnhc::idx(field)), start, end);
    if (!cut) co_return;
    t->setProperty("text", cut->text);
    t->setProperty("cursorPosition", cut->caret);
    focusField(field);
    commitField(field);
}

QCoro::Task<void> NoteHeaderController::activeFieldPaste() {
    if (!activeField_) co_return;
    const NoteHeaderField field = *activeField_;
    const QString pasted = Clipboard::instance().text();
    QPointer<QQuickItem> t = fields_[dnhc::idx(field)].text.data();
    if (pasted.isEmpty() || disposed_ || !t) co_return;
    const auto edit = note_header_fields::pasteIntoField(
        fieldText(dnhc::idx(field)), t->property("selectionStart").toInt(), t->property("selectionEnd").toInt(), pasted,
        field == NoteHeaderField::abstractText);
    t->setProperty("text", edit.text);
    t->setProperty("cursorPosition", edit.caret);
    focusField(field);
    commitField(field);
}

// ---- metadata line ----

void NoteHeaderController::setInteractive(bool on) {
    interactive_ = on;
    Q_EMIT changed();
}

void NoteHeaderController::setHovering(bool on) {
    if (hovering_ == on) return;
    hovering_ = on;
    Q_EMIT changed();
}

void NoteHeaderController::setActionsHovered(bool on) {
    if (actionsHovered_ == on) return;
    actionsHovered_ = on;
    Q_EMIT changed();
}

void NoteHeaderController::setFoldToggleHovered(bool on) {
    if (foldToggleHovered_ == on) return;
    foldToggleHovered_ = on;
    Q_EMIT changed();
}

bool NoteHeaderController::headerMetaPinned() const { return metaPinned_; }

bool NoteHeaderController::showMetadata() const {
    return note_header_meta::shouldShowMetadata(metaPinned_, hovering_, actionsHovered_);
}

bool NoteHeaderController::narrow() const { return note_header_meta::isNarrow(windowWidth_); }

int NoteHeaderController::layout() const {
    return static_cast<int>(HeaderStyleExtension::layout(vm_.fields.headerStyle));
}

bool NoteHeaderController::supportsSubtitle() const {
    return HeaderPresetRegistry::getMeta(vm_.fields.headerStyle).supportsSubtitle;
}
bool NoteHeaderController::supportsAuthorLine() const {
    return HeaderPresetRegistry::getMeta(vm_.fields.headerStyle).supportsAuthorLine;
}
bool NoteHeaderController::supportsAbstract() const {
    return HeaderPresetRegistry::getMeta(vm_.fields.headerStyle).supportsAbstract;
}
bool NoteHeaderController::supportsCoverImage() const {
    return HeaderPresetRegistry::getMeta(vm_.fields.headerStyle).supportsCoverImage;
}

QColor NoteHeaderController::paperColor() const { return QVcolorFromHex(vm_.paperColorHex); }

QColor NoteHeaderController::primaryInk() const {
    if (fontColorHex_ && !fontColorHex_->isEmpty()) return QVcolorFromHex(*fontColorHex_);
    return QVgetHighContrastInkColor(paperColor());
}

QColor NoteHeaderController::secondaryInk() const {
    if (fontColorHex_ && !fontColorHex_->isEmpty()) return QVwithOpacity(QVcolorFromHex(*fontColorHex_), 0.55);
    return QVgetSubtleInkColor(paperColor());
}

QColor NoteHeaderController::highContrastInk() const { return QVgetHighContrastInkColor(paperColor()); }

double NoteHeaderController::topPadding() const {
    // Lined paper rounds the margin to whole rule units (0 on plain paper).
    return headerTopPaddingForRuleUnit(vm_.topMargin, vm_.ruleUnit);
}

int NoteHeaderController::userTitleAlign() const {
    const QString a = vm_.fields.titleAlign.value_or(QString());
    if (a == QLatin1String("center")) return Qt::AlignHCenter;
    if (a == QLatin1String("right")) return Qt::AlignRight;
    if (a == QLatin1String("left")) return Qt::AlignLeft;
    return 0;
}

bool NoteHeaderController::titleDimmed() const {
    return note_header_fields::looksLikeDefaultDateTitle(fieldText(0)) && !fieldHasFocus(NoteHeaderField::title);
}

QVariantList NoteHeaderController::fieldAlwaysShown() const {
    QVariantList out;
    for (auto f : dnhc::kFieldOrder) {
        if (f == NoteHeaderField::subtitle || f == NoteHeaderField::authorLine) {
            out << (!viewModelValue(f).value_or(QString()).isEmpty() || fieldHasFocus(f));
        } else {
            out << true;
        }
    }
    return out;
}

QString NoteHeaderController::kindIcon() const { return note_header_meta::kindIconName(vm_.fields.kind); }
QString NoteHeaderController::kindName() const { return note_header_meta::kindDisplayName(vm_.fields.kind); }

namespace detail_note_header_controller {

QVariantList tagChips(const QStringList& names, bool dark) {
    QVariantList out;
    for (const auto& name : names) {
        const TagStyle style = TagServiceV2::instance().getStyle(name);
        const QColor c = style.getPrimaryColor(dark ? Brightness::dark : Brightness::light);
        out << QVariantMap{{"name", name}, {"color", note_header_meta::tagDotColor(c, name, dark)}};
    }
    return out;
}

}  // namespace detail_note_header_controller

QVariantList NoteHeaderController::shownTags() const {
    const auto o = note_header_meta::tagListOverflow(vm_.fields.tags, narrow(), showAllTags_);
    return dnhc::tagChips(o.shown, !QVisLightColor(paperColor()));
}

int NoteHeaderController::overflowCount() const {
    return note_header_meta::tagListOverflow(vm_.fields.tags, narrow(), showAllTags_).hiddenCount;
}

QString NoteHeaderController::overflowTooltip() const {
    return note_header_meta::tagListOverflow(vm_.fields.tags, narrow(), showAllTags_).hiddenNames;
}

QVariantList NoteHeaderController::compactTags() const {
    const auto o = note_header_meta::compactTagListOverflow(vm_.fields.tags, showAllTags_);
    return dnhc::tagChips(o.shown, !QVisLightColor(paperColor()));
}

int NoteHeaderController::compactOverflowCount() const {
    return note_header_meta::compactTagListOverflow(vm_.fields.tags, showAllTags_).hiddenCount;
}

void NoteHeaderController::expandTags() {
    if (!interactive_ || showAllTags_) return;
    showAllTags_ = true;
    Q_EMIT changed();
    Q_EMIT heightMayHaveChanged();
}

void NoteHeaderController::tagsClicked(QQuickItem* anchor) {
    if (interactive_ && callbacks_.onTagsClicked) callbacks_.onTagsClicked(anchor);
}

void NoteHeaderController::toggleFold() {
    if (interactive_ && callbacks_.onHeaderMetaPinnedChanged) callbacks_.onHeaderMetaPinnedChanged();
}

QVariantList NoteHeaderController::actions() const {
    note_header_meta::ActionsAreaInput in;
    in.narrow = narrow();
    in.show = showMetadata();
    in.hovering = hovering_;
    in.actionsHovered = actionsHovered_;
    in.hasCreated = vm_.fields.createdMs.has_value();
    in.hasNp = vm_.fields.hasNp;
    in.pinned = vm_.fields.pinned;
    in.hidden = vm_.fields.hidden;
    in.backlinkCount = vm_.fields.backlinkCount;
    QVariantList out;
    for (auto a : note_header_meta::actionsArea(in)) {
        switch (a) {
        case note_header_meta::HeaderAction::date:
            out << dnhc::action("date", "calendar_today", note_header_meta::createdTooltip(*vm_.fields.createdMs), 0.5);
            break;
        case note_header_meta::HeaderAction::lockNote:
            out << dnhc::action("lockNote", "lock_open", bilingual(QStringLiteral("Lock Note"), QStringLiteral("锁定笔记")), 0.5);
            break;
        case note_header_meta::HeaderAction::pinNote:
            out << dnhc::action("pinNote", "push_pin", bilingual(QStringLiteral("Pin Note"), QStringLiteral("置顶笔记")), 0.5);
            break;
        case note_header_meta::HeaderAction::makeHidden:
            out << dnhc::action("makeHidden", "visibility", bilingual(QStringLiteral("Visible"), QStringLiteral("可见")), 0.5);
            break;
        case note_header_meta::HeaderAction::backlinkBadge:
            out << dnhc::action("backlinkBadge", "south_west", note_header_meta::backlinkTooltip(vm_.fields.backlinkCount),
                          0.6);
            break;
        case note_header_meta::HeaderAction::unlockNote:
            out << dnhc::action("unlockNote", "lock", bilingual(QStringLiteral("Unlock Note"), QStringLiteral("解锁笔记")), 0.6);
            break;
        case note_header_meta::HeaderAction::unpinNote:
            out << dnhc::action("unpinNote", "push_pin", bilingual(QStringLiteral("Unpin Note"), QStringLiteral("取消置顶")),
                          0.7);
            break;
        case note_header_meta::HeaderAction::hiddenMarker:
            out << dnhc::action("hiddenMarker", "visibility_off", bilingual(QStringLiteral("Hidden"), QStringLiteral("已隐藏")),
                          0.6);
            break;
        case note_header_meta::HeaderAction::more:
            out << dnhc::action("more", "more_horiz", bilingual(QStringLiteral("More"), QStringLiteral("更多")), 0.5);
            break;
        }
    }
    return out;
}

void NoteHeaderController::triggerAction(const QString& id, QQuickItem* anchor) {
    if (!interactive_) return;
    auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    if (id == QLatin1String("date")) call(callbacks_.onPickDate);
    else if (id == QLatin1String("lockNote") || id == QLatin1String("unlockNote")) call(callbacks_.onToggleLock);
    else if (id == QLatin1String("pinNote") || id == QLatin1String("unpinNote")) call(callbacks_.onTogglePin);
    else if (id == QLatin1String("makeHidden") || id == QLatin1String("hiddenMarker")) call(callbacks_.onToggleHidden);
    else if (id == QLatin1String("backlinkBadge")) call(callbacks_.onBacklinkBadgeTap);
    else if (id == QLatin1String("more")) Q_EMIT narrowSheetRequested(anchor);
}

QVariantList NoteHeaderController::sheetRows() const {
    using C = note_header_meta::SheetRow::Callback;
    QVariantList out;
    for (const auto& r : note_header_meta::narrowActionsSheetRows(vm_.fields.hasNp, vm_.fields.createdMs,
                                                                  vm_.fields.pinned, vm_.fields.hidden)) {
        const char* cb = r.callback == C::toggleLock  ? "toggleLock"
                         : r.callback == C::pickDate  ? "pickDate"
                         : r.callback == C::togglePin ? "togglePin"
                                                      : "toggleHidden";
        out << QVariantMap{{"icon", r.icon}, {"text", r.text}, {"callback", QString::fromLatin1(cb)}};
    }
    return out;
}

void NoteHeaderController::sheetRowChosen(const QString& callback) {
    auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    if (callback == QLatin1String("toggleLock")) call(callbacks_.onToggleLock);
    else if (callback == QLatin1String("pickDate")) call(callbacks_.onPickDate);
    else if (callback == QLatin1String("togglePin")) call(callbacks_.onTogglePin);
    else if (callback == QLatin1String("toggleHidden")) call(callbacks_.onToggleHidden);
}

void NoteHeaderController::openKindMenu(QQuickItem* anchor) {
    if (!interactive_ || !anchor) return;
    QList<FrostedMenuEntry*> entries;
    for (NoteKind k : allNoteKinds()) {
        auto* e = new FrostedMenuEntry(this);
        e->value = noteKindName(k);
        e->label = note_header_meta::kindDisplayName(k);
        e->icon = note_header_meta::kindIconName(k);
        e->checked = k == vm_.fields.kind;
        entries << e;
    }
    FrostedMenuController::Options options;
    options.width = 200;
    QPointer<NoteHeaderController> self = this;
    showFrostedMenu(anchor, entries, QVgetHighContrastInkColor(paperColor()), paperColor(), options,
                    [self, entries](const QVariant& value) {
                        if (!self) return;
                        self->kindChosen(value.toString());
                        for (auto* e : entries) e->deleteLater();
                    });
    Q_EMIT kindMenuRequested(anchor);
}

void NoteHeaderController::kindChosen(const QString& kindName) {
    const auto kind = noteKindFromName(kindName);
    if (!kind || *kind == vm_.fields.kind) return;
    if (callbacks_.onNoteKindChanged) callbacks_.onNoteKindChanged(*kind);
}

QVariantMap NoteHeaderController::texts() const {
    auto b = [](const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    return {
        {"untitled", b("Untitled Note", "未命名笔记")},
        {"subtitleHint", b("Enter subtitle text", "输入副标题文本")},
        {"authorHint", b("Enter author information", "输入作者信息")},
        {"abstractHint", b("Enter abstract content", "输入摘要内容")},
        {"abstractCaption", b("Abstract", "摘要")},
        {"addTag", b("Add Tag", "添加标签")},
        {"fold", metaPinned_ ? b("Collapse metadata", "折叠元数据") : b("Expand metadata", "展开元数据")},
        {"addCover", b("Add Cover", "添加封面")},
        {"pasteCover", b("Paste from Clipboard", "从剪贴板粘贴")},
        {"browseCover", b("Browse File", "选择文件")},
        {"changeCover", b("Change Cover", "更换封面")},
        {"removeCover", b("Remove Cover", "移除封面")},
        {"confirmRemove", b("Confirm Remove", "确认移除")},
    };
}

// ---- cover ----

void NoteHeaderController::updateCoverLoad() {
    const auto resolve = callbacks_.resolveResourceBytes;
    CoverImageLoader::Resolver resolver;
    if (resolve) {
        resolver = [this, resolve](const QString& id, CoverImageLoader::Reply reply) {
            QCoro::connect(dnhc::resolveSafely(resolve, id), this,
                           [reply](std::optional<QByteArray> bytes) { reply(std::move(bytes)); });
        };
    }
    cover_.update(vm_.fields.coverImageId, std::move(resolver));
}

void NoteHeaderController::setCallbacks(NoteHeaderCallbacks callbacks) {
    callbacks_ = std::move(callbacks);
    cover_.update(std::nullopt, {});
    updateCoverLoad();
    Q_EMIT changed();
}

void NoteHeaderController::setCoverHovered(bool on) {
    if (coverHovered_ == on) return;
    coverHovered_ = on;
    if (!on) {
        removeCoverTimer_.reset();
        confirmRemoveCover_ = false;
    }
    Q_EMIT changed();
}

void NoteHeaderController::coverPick() {
    if (!interactive_ || !callbacks_.onCoverImagePick) return;
    QCoro::connect(dnhc::pickSafely(callbacks_.onCoverImagePick), this, [] {});
}

void NoteHeaderController::coverRemove() {
    if (!interactive_) return;
    if (confirmRemoveCover_) {
        removeCoverTimer_.reset();
        confirmRemoveCover_ = false;
        Q_EMIT changed();
        if (callbacks_.onCoverImageRemove) callbacks_.onCoverImageRemove();
        return;
    }
    confirmRemoveCover_ = true;
    removeCoverTimer_ = timers_->startSingleShot(std::chrono::seconds(2), [this] {
        confirmRemoveCover_ = false;
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void NoteHeaderController::pasteFinished() {
    if (disposed_) return;
    pastingCover_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> NoteHeaderController::importCover(CoverImageSource source) {
    co_await dnhc::importSafely(callbacks_.onCoverImageImport, std::move(source));
}

void NoteHeaderController::coverPaste() {
    if (!interactive_ || !callbacks_.onCoverImageImport || pastingCover_) return;
    pastingCover_ = true;
    Q_EMIT changed();
    Clipboard& clipboard = Clipboard::instance();
    const QStringList formats = clipboard.formats();
    for (const char* mime : {"image/png", "image/jpeg"}) {
        if (!formats.contains(QLatin1String(mime))) continue;
        const QByteArray bytes = clipboard.data(QLatin1String(mime));
        // The busy overlay ends once the data is in hand; the import runs on.
        pasteFinished();
        if (!bytes.isEmpty()) QCoro::connect(importCover(CoverImageFromBytes{bytes}), this, [] {});
        return;
    }
    auto importAndFinish = [this](CoverImageSource source) {
        QCoro::connect(importCover(std::move(source)), this, [this] { pasteFinished(); });
    };
    if (formats.contains(QLatin1String("text/uri-list"))) {
        const QString list = QString::fromUtf8(clipboard.data(QStringLiteral("text/uri-list")));
        const QString first = list.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts).value(0);
        const QString path = first.isEmpty() ? QString() : QUrl(first.trimmed()).toLocalFile();
        if (!path.isEmpty() && note_header_meta::isImagePath(path)) {
            importAndFinish(CoverImageFromPath{path});
            return;
        }
    }
    if (formats.contains(QLatin1String("text/plain"))) {
        const QString text = clipboard.text().trimmed();
        if (!text.isEmpty()) {
            if (note_header_meta::isImageUrl(text)) {
                importAndFinish(CoverImageFromUrl{text});
                return;
            }
            if (note_header_meta::isImagePath(text)) {
                importAndFinish(CoverImageFromPath{text});
                return;
            }
        }
    }
    qDebug() << "[NoteHeader] No image found in clipboard";
    pasteFinished();
}
