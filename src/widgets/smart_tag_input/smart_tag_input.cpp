#include "widgets/smart_tag_input/smart_tag_input.h"

#include "core/tags/tag_service.h"

SmartTagInput::SmartTagInput(QObject* parent) : QObject(parent), timers_(TimerSource::system()) {}

SmartTagInput::~SmartTagInput() = default;

TagServiceV2& SmartTagInput::store() const { return store_ ? *store_ : TagServiceV2::instance(); }

void SmartTagInput::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    Q_EMIT textChanged();
    restartDebounce();
}

void SmartTagInput::setHintText(const QString& hint) {
    if (hint == hintText_) return;
    hintText_ = hint;
    Q_EMIT hintTextChanged();
}

void SmartTagInput::setExcludeTagIds(const QStringList& ids) {
    if (ids == exclude_) return;
    exclude_ = ids;
    Q_EMIT excludeTagIdsChanged();
}

void SmartTagInput::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    Q_EMIT matchesChanged();
}

void SmartTagInput::selectionMoved() { restartDebounce(); }

void SmartTagInput::restartDebounce() {
    pending_.reset();
    pending_ = timers_->startSingleShot(std::chrono::milliseconds(kDebounceMs), [this] {
        pending_.reset();
        updateMatches();
    });
}

void SmartTagInput::updateMatches() {
    if (text_.isEmpty()) {
        matches_.clear();
        highlight_ = -1;
        listShown_ = false;
        Q_EMIT matchesChanged();
        return;
    }
    const QSet<QString> excluded(exclude_.begin(), exclude_.end());
    matches_ = tag_match::findMatches(store().graph(), text_, excluded);
    highlight_ = matches_.isEmpty() ? -1 : 0;
    listShown_ = !matches_.isEmpty();
    Q_EMIT matchesChanged();
}

QVariantList SmartTagInput::matchRows() const {
    QVariantList out;
    const Brightness b = dark_ ? Brightness::dark : Brightness::light;
    for (const TagMatch& m : matches_) {
        QVariantMap row;
        row.insert(QStringLiteral("tagId"), m.tagId);
        row.insert(QStringLiteral("name"), m.name);
        row.insert(QStringLiteral("pathDisplay"), m.pathDisplay());
        row.insert(QStringLiteral("isExact"), m.isExact);
        row.insert(QStringLiteral("color"), store().getStyle(m.tagId).getPrimaryColor(b));
        out << row;
    }
    return out;
}

void SmartTagInput::arrowDown() {
    if (matches_.isEmpty()) return;
    highlight_ = std::min(highlight_ + 1, int(matches_.size()) - 1);
    Q_EMIT matchesChanged();
}

void SmartTagInput::arrowUp() {
    if (matches_.isEmpty()) return;
    highlight_ = std::max(highlight_ - 1, 0);
    Q_EMIT matchesChanged();
}

void SmartTagInput::submit() {
    if (highlight_ >= 0 && highlight_ < matches_.size()) {
        choose(highlight_);
        return;
    }
    const QString typed = text_.trimmed();
    if (!typed.isEmpty()) Q_EMIT createNew(typed);
}

void SmartTagInput::escape() {
    if (!listShown_) return;
    listShown_ = false;
    Q_EMIT matchesChanged();
}

void SmartTagInput::focusLost() { escape(); }

void SmartTagInput::choose(int index) {
    if (index < 0 || index >= matches_.size()) return;
    const QString id = matches_.at(index).tagId;
    setText(id);
    listShown_ = false;
    Q_EMIT matchesChanged();
    Q_EMIT tagSelected(id);
}
