#include "ui/topic/topic_board.h"

#include "core/ai/ai_service.h"
#include "core/ai/topic/topic_insight_service.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>

#include <algorithm>

namespace topic_board {

QString Lane::label() const { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

const QList<Lane>& lanes() {
    static const QList<Lane> table{
        {TopicRole::task, "Tasks", "任务", "task_alt", 0xFFFF5252},
        {TopicRole::project, "Projects", "项目", "folder_special", 0xFF673AB7},
        {TopicRole::idea, "Ideas", "灵感", "lightbulb", 0xFFFFC107},
        {TopicRole::diary, "Diary", "日记", "book", 0xFF009688},
        {TopicRole::reference, "Reference", "参考", "menu_book", 0xFF3F51B5},
        {TopicRole::other, "Other", "其他", "folder_open", 0xFF607D8B},
    };
    return table;
}

const Lane& laneOf(TopicRole role) {
    for (const Lane& l : lanes()) {
        if (l.role == role) return l;
    }
    return lanes().last();
}

QList<Topic> topicIndex(const QList<std::shared_ptr<NoteEntry>>& notes) {
    QList<Topic> out;
    QHash<QString, int> at;
    for (const auto& n : notes) {
        for (const QString& raw : n->tags()) {
            const QString tag = raw.trimmed();
            if (tag.isEmpty()) continue;
            auto it = at.find(tag);
            if (it == at.end()) {
                it = at.insert(tag, int(out.size()));
                out.append({tag, {}});
            }
            // A note naming a tag twice is one note of the topic.
            if (out[*it].notes.isEmpty() || out[*it].notes.last() != n) out[*it].notes.append(n);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Topic& a, const Topic& b) { return a.notes.size() > b.notes.size(); });
    return out;
}

QString currentTopic(const QList<Topic>& index, const QStringList& selectedTags) {
    for (const QString& s : selectedTags) {
        if (std::any_of(index.begin(), index.end(), [&](const Topic& t) { return t.tag == s; })) return s;
    }
    return index.isEmpty() ? QString() : index.first().tag;
}

QList<Topic> dock(const QList<Topic>& index, int topN) { return topN > 0 ? index.mid(0, topN) : index; }

QList<std::shared_ptr<NoteEntry>> notesOf(const QList<Topic>& index, const QString& topic) {
    for (const Topic& t : index) {
        if (t.tag != topic) continue;
        auto notes = t.notes;
        std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a->updatedMs() > b->updatedMs(); });
        return notes;
    }
    return {};
}

QString topNLabel(int n) {
    return n == 0 ? bilingual(QStringLiteral("All"), QStringLiteral("全部")) : QStringLiteral("Top %1").arg(n);
}

}  // namespace topic_board

int TopicBoardRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QHash<int, QByteArray> TopicBoardRows::roleNames() const {
    return {{kindRole, "kind"},           {laneRole, "lane"},           {roleRole, "role"},
            {labelRole, "label"},         {iconRole, "icon"},           {colorRole, "color"},
            {noteCountRole, "noteCount"}, {noteIndexRole, "noteIndex"}, {lastRole, "last"},
            {fileRole, "file"},           {titleRole, "title"},         {detailRole, "detail"},
            {roleIconRole, "roleIcon"},   {roleColorRole, "roleColor"}};
}

QVariant TopicBoardRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    if (role == kindRole) {
        if (row.lane == -2) return QStringLiteral("top");
        return row.lane < 0 ? QStringLiteral("plain") : row.note < 0 ? QStringLiteral("lane") : QStringLiteral("note");
    }
    if (role == noteIndexRole) return row.note;
    // A row leaves out what is not its own as an empty value of the role's type.
    const auto none = [role]() -> QVariant {
        switch (role) {
        case laneRole:
        case noteCountRole: return 0;
        case lastRole: return false;
        case colorRole:
        case roleColorRole: return QColor();
        default: return QString();
        }
    };
    if (row.lane >= 0) {
        const topic_board::LaneNotes& lane = lanes_[row.lane];
        const topic_board::Lane& look = topic_board::laneOf(lane.role);
        switch (role) {
        case laneRole: return row.lane;
        case roleRole: return topicRoleName(lane.role);
        case labelRole: return look.label();
        case iconRole: return QString::fromLatin1(look.icon);
        case colorRole: return QColor::fromRgba(look.color);
        case noteCountRole: return int(lane.notes.size());
        case lastRole: return row.note == lane.notes.size() - 1;
        default: break;
        }
    }
    if (!row.entry) return none();
    const NoteEntry& n = *row.entry;
    switch (role) {
    case fileRole: return n.file();
    case titleRole:
        return n.title().isEmpty() ? bilingual(QStringLiteral("(Untitled)"), QStringLiteral("(无标题)")) : n.title();
    case detailRole: {
        QStringList others;
        for (const QString& t : n.tags()) {
            if (others.size() < 3 && t.trimmed() != topic_ && !t.trimmed().isEmpty()) others << t.trimmed();
        }
        const QString date = n.updated().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        return others.isEmpty() ? date : date + QStringLiteral("  ·  ") + others.join(QStringLiteral(", "));
    }
    case roleIconRole:
    case roleColorRole: {
        const topic_board::Lane& look = topic_board::laneOf(AiTopicService::instance().classify(n).role);
        return role == roleIconRole ? QVariant(QString::fromLatin1(look.icon)) : QVariant(QColor::fromRgba(look.color));
    }
    default: return none();
    }
}

void TopicBoardRows::setContent(const QList<std::shared_ptr<NoteEntry>>& plain,
                                const QList<topic_board::LaneNotes>& lanes, const QString& topic) {
    QList<Row> next;
    for (int i = 0; i < plain.size(); ++i) next.append({-1, i, plain[i]});
    if (!lanes.isEmpty()) next.append({-2, -1, nullptr});
    for (int l = 0; l < lanes.size(); ++l) {
        next.append({l, -1, nullptr});
        for (int i = 0; i < lanes[l].notes.size(); ++i) next.append({l, i, lanes[l].notes[i]});
    }
    bool same = next == rows_ && topic == topic_;
    for (int l = 0; same && l < lanes.size(); ++l) same = lanes[l].role == lanes_[l].role;
    if (same) {
        lanes_ = lanes;
        if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(next);
    lanes_ = lanes;
    topic_ = topic;
    endResetModel();
}

TopicBoardModel::TopicBoardModel(QObject* parent) : QObject(parent) {
    connect(&AiTopicService::instance(), &AiTopicService::classificationsChanged, this, &TopicBoardModel::rebuild);
}

TopicBoardModel::~TopicBoardModel() { *alive_ = false; }

void TopicBoardModel::setContent(QList<std::shared_ptr<NoteEntry>> notes, QStringList selectedTags, QDateTime now,
                                 Brightness brightness) {
    notes_ = std::move(notes);
    selected_ = std::move(selectedTags);
    now_ = std::move(now);
    brightness_ = brightness;
    rebuild();
}

void TopicBoardModel::reset() {
    topN_ = 12;
    insightOpen_ = false;
    insightLoading_ = false;
    insightTopic_.reset();
    insightOverview_.clear();
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
}

void TopicBoardModel::rebuild() {
    index_ = topic_board::topicIndex(notes_);
    topic_ = topic_board::currentTopic(index_, selected_);
    topicNotes_ = topic_board::notesOf(index_, topic_);
    const TagServiceV2& store = TagServiceV2::instance();
    dock_.clear();
    for (const topic_board::Topic& t : topic_board::dock(index_, topN_)) {
        const TagStyle style = store.getStyle(t.tag);
        const bool current = t.tag == topic_;
        dock_ << QVariantMap{{QStringLiteral("tag"), t.tag},
                             {QStringLiteral("count"), int(t.notes.size())},
                             {QStringLiteral("badge"), t.notes.size() > 99 ? QStringLiteral("99+") : QString::number(t.notes.size())},
                             {QStringLiteral("color"), style.getPrimaryColor(brightness_)},
                             {QStringLiteral("filled"), style.variant == PillVariant::filled || current},
                             {QStringLiteral("selected"), current}};
    }
    const TopicActivity activity = TopicInsightService::computeActivity(topicNotes_, now_.toMSecsSinceEpoch());
    activeCount_ = activity.activeThisWeek;
    newCount_ = activity.newThisWeek;
    const AiTopicService& topics = AiTopicService::instance();
    QHash<int, QList<std::shared_ptr<NoteEntry>>> byRole;
    for (const auto& n : topicNotes_) byRole[int(topics.classify(*n).role)] << n;
    lanes_.clear();
    for (const topic_board::Lane& lane : topic_board::lanes()) {
        auto notes = byRole.value(int(lane.role));
        if (!notes.isEmpty()) lanes_.append({lane.role, std::move(notes)});
    }
    rows_.setContent(untagged() ? notes_ : QList<std::shared_ptr<NoteEntry>>(), lanes_, topic_);
    if (!topicNotes_.isEmpty()) triggerBatchClassification();
    Q_EMIT changed();
}

void TopicBoardModel::triggerBatchClassification() {
    if (batchTriggered_ || !AiService::instance().provider()) return;
    batchTriggered_ = true;
    QList<std::shared_ptr<NoteEntry>> notes = topicNotes_;
    QStringList ids;
    for (const auto& n : notes) ids << n->id();
    // After the frame; each finished chunk re-groups the lanes through the change notifier.
    QTimer::singleShot(0, this, [notes = std::move(notes), ids = std::move(ids)] {
        QCoro::connect(AiTopicService::instance().classifyBatch(notes, ids), &AiTopicService::instance(), [] {});
    });
}

QVariantList TopicBoardModel::topNChoices() const {
    QVariantList out;
    for (int n : {6, 12, 20, 0}) {
        out << QVariantMap{{QStringLiteral("value"), n},
                           {QStringLiteral("label"), topic_board::topNLabel(n)},
                           {QStringLiteral("current"), n == topN_}};
    }
    return out;
}

QVariantList TopicBoardModel::classifyEntries() const {
    QVariantList out;
    for (const topic_board::Lane& lane : topic_board::lanes()) {
        out << QVariantMap{{QStringLiteral("role"), topicRoleName(lane.role)},
                           {QStringLiteral("label"), lane.label()},
                           {QStringLiteral("icon"), QString::fromLatin1(lane.icon)},
                           {QStringLiteral("color"), QColor::fromRgba(lane.color)}};
    }
    return out;
}

QString TopicBoardModel::insightText() const {
    if (insightTopic_ == topic_) return insightOverview_;
    if (auto cached = TopicInsightService::instance().cachedInsight(topic_)) return cached->overview;
    return QString();
}

bool TopicBoardModel::aiConfigured() const { return AiService::instance().provider() != nullptr; }

void TopicBoardModel::chipToggled(const QString& tag, bool selected) {
    if (!callbacks_.onTagSelected) return;
    callbacks_.onTagSelected(selected ? tag : QString());
}

void TopicBoardModel::setTopN(int n) {
    if (n != 0 && n != 6 && n != 12 && n != 20) return;
    topN_ = n;
    rebuild();
}

std::shared_ptr<NoteEntry> TopicBoardModel::noteByFile(const QString& file) const {
    for (const auto& n : notes_) {
        if (n->isFile(file)) return n;
    }
    return nullptr;
}

void TopicBoardModel::classify(const QString& file, const QString& role) {
    const auto note = noteByFile(file);
    const auto r = topicRoleFromName(role);
    if (!note || !r || !callbacks_.onClassify) return;
    callbacks_.onClassify(note->id(), *r);
}

void TopicBoardModel::openNote(const QString& file) {
    if (auto note = noteByFile(file); note && callbacks_.onOpen) callbacks_.onOpen(note);
}

void TopicBoardModel::toggleInsight() {
    insightOpen_ = !insightOpen_;
    Q_EMIT changed();
}

void TopicBoardModel::generateInsight() {
    if (insightLoading_) return;
    insightLoading_ = true;
    Q_EMIT changed();
    runInsight(topic_, topicNotes_);
}

QCoro::Task<void> TopicBoardModel::runInsight(QString topic, QList<std::shared_ptr<NoteEntry>> notes) {
    std::weak_ptr<bool> alive = alive_;
    QList<NoteDigest> digests;
    for (const auto& n : notes) digests << digestOf(*n, AiTopicService::instance().classify(*n).role);
    try {
        const TopicInsight insight = co_await TopicInsightService::instance().generateInsight(std::move(digests), topic);
        if (alive.expired()) co_return;
        insightTopic_ = insight.topic;
        insightOverview_ = insight.overview;
        insightLoading_ = false;
        Q_EMIT changed();
    } catch (...) {
        if (alive.expired()) co_return;
        insightLoading_ = false;
        Q_EMIT changed();
        const QString error = failureMessage(std::current_exception());
        if (callbacks_.onFailure) {
            callbacks_.onFailure(bilingual(QStringLiteral("AI insight failed: "), QStringLiteral("AI 洞察失败：")) + error);
        }
    }
}
