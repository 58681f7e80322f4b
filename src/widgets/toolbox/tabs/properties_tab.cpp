#include "widgets/toolbox/tabs/properties_tab.h"

#include "core/blocks/note_header_meta.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "platform/clipboard.h"
#include "services/notifications/reminder_history_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/text_stats.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QThreadPool>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QLoggingCategory>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QCoro/QCoroTask>

#include <cmath>

namespace tessik::detail_properties_tab {

Q_LOGGING_CATEGORY(lcProperties, "tessik.properties_tab")

// A copy runs: the callback may hand this state new inputs, which would
// free the one running.
template <typename F, typename... Args>
void call(const F& f, Args&&... args) {
    const F copy = f;
    if (copy) copy(std::forward<Args>(args)...);
}


QString tenths(double q) { return QString::number(std::round(q * 10) / 10, 'f', 1); }

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString hhmm(const QDateTime& t) { return twoDigits(t.time().hour()) + QLatin1Char(':') + twoDigits(t.time().minute()); }

QString monthDayTime(const QDateTime& t) {
    return QStringLiteral("%1/%2 ").arg(t.date().month()).arg(t.date().day()) + hhmm(t);
}

QString kindIcon(NoteKind kind) {
    switch (kind) {
    case NoteKind::note: return QStringLiteral("article");
    case NoteKind::task: return QStringLiteral("check_circle");
    case NoteKind::project: return QStringLiteral("dashboard");
    case NoteKind::meeting: return QStringLiteral("forum");
    case NoteKind::reference: return QStringLiteral("menu_book");
    case NoteKind::journal: return QStringLiteral("edit_calendar");
    }
    return QStringLiteral("article");
}

}  // namespace tessik::detail_properties_tab

namespace dpt = tessik::detail_properties_tab;

// ---- Texts ------------------------------------------------------------------------

namespace properties_text {

int readingMinutes(int words) {
    const qint64 minutes = (qint64(words) + 249) / 250;
    return int(std::clamp<qint64>(minutes, 1, 999999));
}

NumberText fmtNum(qint64 n) {
    if (n < 1000) return {QString::number(n), QString()};
    if (n < 10000) return {dpt::tenths(n / 1000.0), QStringLiteral("k")};
    return {dpt::tenths(n / 10000.0), QStringLiteral("万")};
}

NumberText fmtSizeNum(std::optional<qint64> bytes) {
    if (!bytes || *bytes < 1) return {QStringLiteral("-"), QString()};
    if (*bytes < 1024) return {QString::number(*bytes), QStringLiteral("B")};
    if (*bytes < 1048576) return {dpt::tenths(*bytes / 1024.0), QStringLiteral("KB")};
    return {dpt::tenths(*bytes / 1048576.0), QStringLiteral("MB")};
}

QString relativeTime(const QDateTime& when, const QDateTime& now) {
    const qint64 minutes = when.msecsTo(now) / 60000;
    if (minutes < 1) return bilingual(QStringLiteral("Just now"), QStringLiteral("刚刚"));
    auto row = [](qint64 n, const char* en, const char16_t* zh) {
        return bilingual(QString::number(n) + QString::fromLatin1(en), QString::number(n) + QString::fromUtf16(zh));
    };
    if (minutes < 60) return row(minutes, " minutes ago", u" 分钟前");
    const qint64 hours = minutes / 60;
    if (hours < 24) return row(hours, " hours ago", u" 小时前");
    const qint64 days = hours / 24;
    if (days < 7) return row(days, " days ago", u" 天前");
    if (days < 30) return row(days / 7, " weeks ago", u" 周前");
    if (days < 365) return row(days / 30, " months ago", u" 个月前");
    return row(days / 365, " years ago", u" 年前");
}

QString fmtDateFull(const QDateTime& when) {
    const QDate d = when.date();
    return QStringLiteral("%1年%2月%3日 ").arg(d.year()).arg(d.month()).arg(d.day()) + dpt::hhmm(when);
}

QString historyLabel(const QString& action) {
    if (action == u"dismissed") return bilingual(QStringLiteral("Dismissed"), QStringLiteral("已完成"));
    if (action == u"snoozed") return bilingual(QStringLiteral("Snoozed"), QStringLiteral("已延后"));
    if (action == u"auto_advanced") return bilingual(QStringLiteral("Auto-advanced"), QStringLiteral("自动推进"));
    if (action == u"rescheduled") return bilingual(QStringLiteral("Reschedule"), QStringLiteral("改期"));
    return action;
}

QString historyIcon(const QString& action) {
    if (action == u"dismissed") return QStringLiteral("close");
    if (action == u"snoozed") return QStringLiteral("snooze");
    if (action == u"auto_advanced") return QStringLiteral("skip_next");
    if (action == u"rescheduled") return QStringLiteral("edit_calendar");
    return QStringLiteral("info");
}

QString dueText(const std::optional<QDateTime>& due, const QDateTime& now) {
    if (!due) return bilingual(QStringLiteral("Set due date"), QStringLiteral("设置截止日期"));
    const qint64 ms = now.msecsTo(*due);
    const qint64 minutes = std::abs(ms) / 60000;
    const QString n = QString::number(minutes);
    if (ms < 0) {
        if (minutes < 60) return bilingual(QStringLiteral("Overdue by %1 minutes").arg(n), QStringLiteral("已过期 %1 分钟").arg(n));
        const qint64 hours = minutes / 60;
        if (hours < 24) return bilingual(QStringLiteral("Overdue by %1 hours").arg(hours), QStringLiteral("已过期 %1 小时").arg(hours));
        const qint64 days = hours / 24;
        return bilingual(QStringLiteral("Overdue by %1 days").arg(days), QStringLiteral("已过期 %1 天").arg(days));
    }
    if (minutes < 60) return bilingual(QStringLiteral("Due in %1 minutes").arg(n), QStringLiteral("%1 分钟后到期").arg(n));
    // Today and tomorrow are the calendar's, not a count of hours.
    const qint64 days = now.date().daysTo(due->date());
    const QString at = dpt::hhmm(*due);
    if (days == 0) return bilingual(QStringLiteral("Due today at ") + at, QStringLiteral("今天 ") + at + QStringLiteral(" 到期"));
    if (days == 1) return bilingual(QStringLiteral("Due tomorrow at ") + at, QStringLiteral("明天 ") + at + QStringLiteral(" 到期"));
    if (days < 7) return bilingual(QStringLiteral("Due in %1 days").arg(days), QStringLiteral("%1 天后到期").arg(days));
    return dpt::monthDayTime(*due);
}

QString shownPath(const QString& file) {
    if (file.endsWith(QLatin1String(".md.enc"))) return file.chopped(7) + QStringLiteral(".json.enc");
    return file;
}

}  // namespace properties_text

namespace pt = properties_text;

// ---- The tab ------------------------------------------------------------------------

PropertiesTabState::PropertiesTabState(PropertiesTabInputs inputs, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)) {
    if (!inputs_.clock) inputs_.clock = Clock::system();
    if (inputs_.entry) titleText_ = inputs_.entry->title();
    loadFileStat();
}

QString PropertiesTabState::entryPath() const { return inputs_.entry ? inputs_.entry->file() : QString(); }

void PropertiesTabState::setInputs(PropertiesTabInputs inputs) {
    if (!inputs.clock) inputs.clock = inputs_.clock;
    const QString before = entryPath();
    inputs_ = std::move(inputs);
    const QString title = inputs_.entry ? inputs_.entry->title() : QString();
    if (entryPath() != before) {
        fileStat_.reset();
        loadFileStat();
        if (titleText_ != title) {
            titleText_ = title;
            Q_EMIT titleTextChanged();
        }
    } else if (!editingTitle_ && titleText_ != title) {
        titleText_ = title;
        Q_EMIT titleTextChanged();
    }
    Q_EMIT changed();
}

bool PropertiesTabState::dark() const { return QVrelativeLuminance(QVcolorFromHex(inputs_.paperColorHex)) < 0.5; }

QColor PropertiesTabState::paper() const { return QVcolorFromHex(inputs_.paperColorHex); }

QColor PropertiesTabState::ink() const {
    return dark() ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0, 0, 0, 0.87f);
}

QColor PropertiesTabState::accent() const { return QVgetHighContrastInkColor(paper()); }

QString PropertiesTabState::bilingualText(const QString& en, const QString& zh) const { return bilingual(en, zh); }

void PropertiesTabState::setTitleText(const QString& text) {
    if (text == titleText_) return;
    titleText_ = text;
    Q_EMIT titleTextChanged();
}

void PropertiesTabState::beginTitleEdit() {
    if (editingTitle_) return;
    editingTitle_ = true;
    Q_EMIT changed();
}

void PropertiesTabState::commitTitle() {
    const QString next = titleText_.trimmed();
    const QString current = inputs_.entry ? inputs_.entry->title() : QString();
    editingTitle_ = false;
    if (next != current) dpt::call(inputs_.onTitleChanged, next);
    Q_EMIT changed();
}

void PropertiesTabState::titleFocusLost() {
    // After Enter edit mode is over: the focus leaving is no second commit.
    if (editingTitle_) commitTitle();
}

QVariantList PropertiesTabState::kindEntries() const {
    QVariantList out;
    const NoteKind current = inputs_.entry ? inputs_.entry->meta().kind : NoteKind::note;
    for (NoteKind k : allNoteKinds()) {
        out.append(QVariantMap{{QStringLiteral("value"), noteKindName(k)},
                               {QStringLiteral("label"), note_header_meta::kindDisplayName(k)},
                               {QStringLiteral("icon"), dpt::kindIcon(k)},
                               {QStringLiteral("selected"), k == current}});
    }
    return out;
}

void PropertiesTabState::chooseKind(const QString& name) {
    const std::optional<NoteKind> kind = noteKindFromName(name);
    if (!kind || !inputs_.entry || *kind == inputs_.entry->meta().kind) return;
    dpt::call(inputs_.onKindChanged, *kind);
}

void PropertiesTabState::toggleState(const QString& key) {
    if (!inputs_.entry) return;
    NoteMeta& meta = inputs_.entry->meta();
    if (key == QLatin1String("pinned")) {
        inputs_.entry->setPinned(!meta.pinned);
        dpt::call(inputs_.onPinnedChanged);
    } else if (key == QLatin1String("hidden")) {
        meta.hidden = !meta.hidden;
        inputs_.entry->markDirty();
        dpt::call(inputs_.onHiddenChanged);
    }
    Q_EMIT changed();
}

void PropertiesTabState::addTag(const QString& tag) {
    if (!inputs_.entry) return;
    QStringList tags = inputs_.entry->tags();
    if (tags.contains(tag)) return;
    tags.append(tag);
    dpt::call(inputs_.onTagsChanged, tags);
}

void PropertiesTabState::removeTag(const QString& tag) {
    if (!inputs_.entry) return;
    QStringList tags = inputs_.entry->tags();
    if (!tags.removeOne(tag)) return;
    dpt::call(inputs_.onTagsChanged, tags);
}

void PropertiesTabState::pickCreatedDate() {
    dpt::call(inputs_.onPickCreatedDate);
}

void PropertiesTabState::toggleNoteLock() {
    dpt::call(inputs_.onToggleNoteLock);
}

void PropertiesTabState::openDueDate() {
    dpt::call(inputs_.onOpenDueDate);
}

void PropertiesTabState::openHistory() {
    dpt::call(inputs_.onOpenHistory);
}

void PropertiesTabState::copyPath() {
    Clipboard::instance().setText(pt::shownPath(entryPath()));
    const QString label = bilingual(QStringLiteral("Path"), QStringLiteral("路径"));
    dpt::call(inputs_.showSnack, bilingual(label + QStringLiteral(" copied"), label + QStringLiteral(" 已复制")));
}

void PropertiesTabState::showAddTagDialog() {
    if (addTagDialog_ || !inputs_.entry) return;
    QPointer<PropertiesTabState> self(this);
    auto* dialog = new AddTagDialogState(
        inputs_.entry->tags(), [self](const QString& tag) { if (self) self->addTag(tag); },
        AddTagDialogState::tagStoreLoader(inputs_.entry, this), this);
    addTagDialog_ = dialog;
    connect(dialog, &AddTagDialogState::closed, this, [this, dialog] {
        // Only this opening's dialog goes; a later one stays.
        if (addTagDialog_ == dialog) {
            addTagDialog_ = nullptr;
            Q_EMIT addTagDialogChanged();
        }
        dialog->deleteLater();
    });
    Q_EMIT addTagDialogChanged();
}

std::optional<PropertiesTabState::FileStat> PropertiesTabState::readFileStat(const QString& entryPath) {
    // A legacy Markdown entry keeps its text in the primary JSON beside it.
    QString derived = entryPath;
    derived.replace(QStringLiteral(".md.enc"), QStringLiteral(".json.enc"));
    derived.replace(QStringLiteral(".md"), QStringLiteral(".json"));
    auto facts = [](const QString& path) -> std::optional<FileStat> {
        const QFileInfo info(path);
        if (!info.exists() || info.size() < 1) return std::nullopt;
        return FileStat{info.size(), info.lastModified()};
    };
    if (derived != entryPath) {
        if (auto f = facts(derived)) return f;
    }
    return facts(entryPath);
}

void PropertiesTabState::loadFileStat() {
    const QString path = entryPath();
    const int serial = ++statSerial_;
    if (path.isEmpty()) return;
    auto* watcher = new QFutureWatcher<std::optional<FileStat>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, path] {
        watcher->deleteLater();
        // The tab moved to another note meanwhile: this answer is not its.
        if (serial != statSerial_) return;
        thread_hand_over::takenOver(watcher->future());
        fileStat_ = watcher->result();
        if (!fileStat_) qCInfo(dpt::lcProperties) << "Load stat failed:" << path;
        Q_EMIT changed();
        Q_EMIT fileStatLoaded();
    });
    watcher->setFuture(thread_hand_over::run(QThreadPool::globalInstance(), [path] { return readFileStat(path); }));
}

QVariantMap PropertiesTabState::view() const {
    QVariantMap m;
    if (!inputs_.entry) return m;
    const NoteEntry& e = *inputs_.entry;
    const NoteMeta& meta = e.meta();
    const QDateTime now = inputs_.clock->nowLocal();
    m[QStringLiteral("kind")] = noteKindName(meta.kind);
    m[QStringLiteral("kindLabel")] = note_header_meta::kindDisplayName(meta.kind);
    m[QStringLiteral("kindIcon")] = dpt::kindIcon(meta.kind);
    m[QStringLiteral("title")] = e.title();
    m[QStringLiteral("pinned")] = meta.pinned;
    m[QStringLiteral("hidden")] = meta.hidden;
    m[QStringLiteral("tags")] = e.tags();

    const bool task = meta.kind == NoteKind::task;
    m[QStringLiteral("isTask")] = task;
    if (task) {
        const std::optional<QDateTime> due =
            meta.dueDateMs ? std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(*meta.dueDateMs)) : std::nullopt;
        const qint64 nowMs = inputs_.clock->nowMs();
        m[QStringLiteral("dueText")] = pt::dueText(due, now);
        m[QStringLiteral("dueState")] = meta.isOverdue(nowMs) ? QStringLiteral("overdue")
                                        : meta.isDueSoon(nowMs) ? QStringLiteral("soon")
                                        : due ? QStringLiteral("later") : QStringLiteral("none");
    }

    // The note's last reminder actions, asked on every build.
    QVariantList history;
    if (meta.remindAtMs || meta.remindFiredMs) {
        for (const ReminderHistoryEntry& h : ReminderHistoryService::instance().getRecent(10, e.id())) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(h.actionAtMs);
            history << QVariantMap{{QStringLiteral("icon"), pt::historyIcon(h.action)},
                                   {QStringLiteral("label"), pt::historyLabel(h.action)},
                                   {QStringLiteral("time"), QStringLiteral("%1/%2 %3")
                                                                .arg(at.date().month())
                                                                .arg(at.date().day())
                                                                .arg(dpt::hhmm(at))}};
        }
    }
    m[QStringLiteral("reminderHistory")] = history;

    // Statistics, counted afresh on every build.
    QString text = inputs_.getPlainText ? inputs_.getPlainText() : e.text();
    if (!e.title().isEmpty()) text = e.title() + QLatin1Char('\n') + text;
    const int words = countWords(text);
    const pt::NumberText w = pt::fmtNum(words);
    const pt::NumberText c = pt::fmtNum(countCharacters(text));
    const pt::NumberText s = pt::fmtSizeNum(fileStat_ ? std::optional<qint64>(fileStat_->size) : std::nullopt);
    m[QStringLiteral("words")] = w.value;
    m[QStringLiteral("wordsUnit")] = w.unit;
    m[QStringLiteral("chars")] = c.value;
    m[QStringLiteral("charsUnit")] = c.unit;
    m[QStringLiteral("size")] = s.value;
    m[QStringLiteral("sizeUnit")] = s.unit;
    m[QStringLiteral("minutes")] = QString::number(pt::readingMinutes(words));

    // Timeline.
    std::optional<QDateTime> created, modified;
    if (meta.createdMs && *meta.createdMs >= 1) created = QDateTime::fromMSecsSinceEpoch(*meta.createdMs);
    if (meta.updatedMs && *meta.updatedMs >= 1) {
        modified = QDateTime::fromMSecsSinceEpoch(*meta.updatedMs);
    } else if (fileStat_) {
        modified = fileStat_->modified;
    }
    m[QStringLiteral("hasCreated")] = created.has_value();
    m[QStringLiteral("hasModified")] = modified.has_value();
    if (created) {
        m[QStringLiteral("created")] = pt::fmtDateFull(*created);
        m[QStringLiteral("createdAgo")] = pt::relativeTime(*created, now);
    }
    if (modified) {
        m[QStringLiteral("modified")] = pt::fmtDateFull(*modified);
        m[QStringLiteral("modifiedAgo")] = pt::relativeTime(*modified, now);
    }
    m[QStringLiteral("canPickCreated")] = bool(inputs_.onPickCreatedDate);

    m[QStringLiteral("enc")] = meta.enc;
    m[QStringLiteral("hasNp")] = meta.hasNp;
    m[QStringLiteral("canLock")] = bool(inputs_.onToggleNoteLock);
    m[QStringLiteral("alg")] = meta.enc ? meta.alg : QString();
    m[QStringLiteral("salt")] = meta.enc ? meta.salt.value_or(QString()) : QString();
    m[QStringLiteral("path")] = pt::shownPath(e.file());
    return m;
}

// ---- Add-tag dialog --------------------------------------------------------------------

struct AddTagDialogState::Impl {
    QList<TagRecommendation> recommendations;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

AddTagDialogState::AddTagDialogState(QStringList existingTags, std::function<void(const QString&)> onAdd, Loader load,
                                     QObject* parent)
    : QObject(parent), existingTags_(std::move(existingTags)), onAdd_(std::move(onAdd)), impl_(std::make_unique<Impl>()) {
    if (!load) {
        loading_ = false;
        return;
    }
    std::weak_ptr<bool> alive = impl_->alive;
    load(
        [this, alive](QList<TagRecommendation> recs) {
            if (alive.expired() || !open_) return;
            impl_->recommendations = recs.mid(0, 5);
            loading_ = false;
            Q_EMIT changed();
        },
        [this, alive] {
            if (alive.expired() || !open_) return;
            loading_ = false;
            Q_EMIT changed();
        });
}

AddTagDialogState::~AddTagDialogState() = default;

int AddTagDialogState::recommendationCount() const { return int(impl_->recommendations.size()); }

QVariantList AddTagDialogState::recommendationsForView() const {
    QVariantList out;
    const Brightness brightness =
        QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
    for (const TagRecommendation& r : impl_->recommendations) {
        out.append(QVariantMap{
            {QStringLiteral("tagId"), r.tagId},
            {QStringLiteral("percent"), QString::number(qint64(std::trunc(r.confidence * 100))) + QLatin1Char('%')},
            {QStringLiteral("rule"), r.source == QLatin1String("rule")},
            {QStringLiteral("color"), TagServiceV2::instance().getStyle(r.tagId).getPrimaryColor(brightness)},
        });
    }
    return out;
}

void AddTagDialogState::submit(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    choose(trimmed);
}

void AddTagDialogState::choose(const QString& tag) {
    if (!open_) return;
    const std::function<void(const QString&)> add = onAdd_;
    close();
    if (add) add(tag);
}

void AddTagDialogState::cancel() { close(); }

void AddTagDialogState::close() {
    if (!open_) return;
    open_ = false;
    Q_EMIT changed();
    Q_EMIT closed();
}

AddTagDialogState::Loader AddTagDialogState::tagStoreLoader(std::shared_ptr<NoteEntry> entry, QObject* context) {
    QPointer<QObject> guard(context);
    return [entry, guard](std::function<void(QList<TagRecommendation>)> done, std::function<void()> failed) {
        if (!entry) {
            failed();
            return;
        }
        auto task = [](std::shared_ptr<NoteEntry> e, std::function<void(QList<TagRecommendation>)> done,
                       std::function<void()> failed) -> QCoro::Task<void> {
            try {
                QList<TagRecommendation> recs = co_await TagServiceV2::instance().getRecommendations(
                    e->text(), e->tags(), e->id(), e->title(), /*autoProcess=*/false);
                done(std::move(recs));
            } catch (...) {
                failed();
            }
        };
        if (guard) QCoro::connect(task(entry, std::move(done), std::move(failed)), guard.data(), [] {});
    };
}
