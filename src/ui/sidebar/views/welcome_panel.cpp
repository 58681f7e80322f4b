#include "ui/sidebar/views/welcome_panel.h"

#include "core/ai/ai_service.h"
#include "core/app_settings/settings_service.h"
#include "models/note_model.h"
#include "utils/bilingual.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QElapsedTimer>

#include <algorithm>

namespace tessik::detail_welcome_panel {

struct Line {
    const char* en;
    const char* zh;
};

// Four lines per list, in rotation order.
const Line kMoments[5][4] = {
    {{"Quiet hours — ideas grow in stillness", "夜已深，灵感在安静中生长"},
     {"The house is quiet now", "安静的夜晚，适合和自己对话"},
     {"Still hours, honest thoughts", "夜色正好，思绪慢慢沉淀"},
     {"Late nights hold the truest words", "深夜的笔触，往往最真实"}},
    {{"Morning clarity — your freshest thoughts", "清晨的思绪，往往最清澈"},
     {"Ideas wake with you", "早晨醒来，想法也跟着醒了"},
     {"Morning light is best for thinking", "早晨的光线最适合思考"},
     {"The day is still young", "今天还很长，慢慢开始"}},
    {{"The day pauses around noon", "停一停，给思维留一点空白"},
     {"Slow down — good ideas need room", "慢下来，好想法需要空间"},
     {"A quiet moment before the afternoon", "午后阳光正暖，不急"},
     {"Take it easy — inspiration finds you when you rest", "放松片刻，灵感会自己找上门"}},
    {{"Afternoon flow — a good time to write", "午后正好，适合沉浸创作"},
     {"Afternoons are for thinking out loud", "午后的笔，写得最稳"},
     {"Write quietly — time will wait for you", "安静地写，时间会等你"},
     {"Ideas often grow further by afternoon", "想到哪里，写到哪里"}},
    {{"Reflect on the day — capture what matters", "回顾今天，把想法留住"},
     {"The day is ending — your thoughts are still here", "一天将尽，值得记录的都还在"},
     {"Evening thoughts run calm and clear", "晚间的思考，沉稳而清晰"},
     {"Some thoughts only come at this hour", "这一天，留下些什么都好"}},
};

constexpr qint64 kDayMs = 86400LL * 1000;

// Midnight of the key's date part, or none.
std::optional<QDateTime> keyDate(const QString& key) {
    const qsizetype cut = key.indexOf(QLatin1Char('_'));
    const QDate d = QDate::fromString(cut < 0 ? key : key.left(cut), Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    return QDateTime(d, QTime(0, 0));
}

QString text(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace tessik::detail_welcome_panel

namespace dwp = tessik::detail_welcome_panel;

namespace welcome {

QString greeting(int hour) {
    if (hour < 6) return dwp::text("Still up?", "夜深了");
    if (hour < 12) return dwp::text("Good Morning", "清晨");
    if (hour < 14) return dwp::text("Hello there", "中午");
    if (hour < 18) return dwp::text("Good Afternoon", "午后");
    return dwp::text("Good Evening", "入夜");
}

MomentList momentListAt(int hour) {
    if (hour < 6) return MomentList::lateNight;
    if (hour < 11) return MomentList::morning;
    if (hour < 14) return MomentList::noon;
    if (hour < 18) return MomentList::afternoon;
    return MomentList::evening;
}

QString momentIcon(MomentList list) {
    switch (list) {
    case MomentList::lateNight: return QStringLiteral("dark_mode");
    case MomentList::morning: return QStringLiteral("wb_sunny");
    case MomentList::noon: return QStringLiteral("local_cafe");
    case MomentList::afternoon: return QStringLiteral("edit_note");
    case MomentList::evening: return QStringLiteral("menu_book");
    }
    return QStringLiteral("wb_sunny");
}

QString aiPeriodWord(int hour) {
    if (hour < 6) return QStringLiteral("late_night");
    if (hour < 12) return QStringLiteral("morning");
    if (hour < 14) return QStringLiteral("noon");
    if (hour < 18) return QStringLiteral("afternoon");
    return QStringLiteral("evening");
}

QString periodName(const QString& word) {
    if (word == QLatin1String("late_night")) return dwp::text("Late Night", "深夜");
    if (word == QLatin1String("morning")) return dwp::text("Morning", "早晨");
    if (word == QLatin1String("noon")) return dwp::text("Noon", "中午");
    if (word == QLatin1String("afternoon")) return dwp::text("Afternoon", "下午");
    if (word == QLatin1String("evening")) return dwp::text("Evening", "傍晚");
    return word;
}

QString momentText(MomentList list, int index) {
    const dwp::Line& l = dwp::kMoments[int(list)][((index % 4) + 4) % 4];
    return dwp::text(l.en, l.zh);
}

QString builtInMoment(const QDateTime& now) {
    const QDateTime newYear(QDate(now.date().year(), 1, 1), QTime(0, 0));
    const qint64 days = newYear.msecsTo(now) / dwp::kDayMs;
    return momentText(momentListAt(now.time().hour()), int(days % 4));
}

QString cacheKey(const QDateTime& now) {
    return now.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_') + aiPeriodWord(now.time().hour());
}

QList<std::pair<QString, QString>> prune(const QList<std::pair<QString, QString>>& entries, const QDateTime& now) {
    const QDateTime threshold = now.addMSecs(-7 * dwp::kDayMs);
    QList<std::pair<QString, QString>> out;
    for (const auto& e : entries) {
        const auto at = dwp::keyDate(e.first);
        if (at && *at > threshold) out << e;
    }
    return out;
}

MomentCache& MomentCache::instance() {
    static MomentCache cache;
    return cache;
}

QCoro::Task<void> MomentCache::ensureLoaded(SettingsService& store, QDateTime now) {
    if (state_ == State::done) co_return;
    if (state_ == State::loading) {
        co_await qCoro(this, &MomentCache::loaded);
        co_return;
    }
    state_ = State::loading;
    QList<std::pair<QString, QString>> read;
    try {
        const Json ui = co_await store.loadUiAndEditor();
        const auto it = ui.is_object() ? ui.find("welcomePanelAiCache") : ui.end();
        if (ui.is_object() && it != ui.end() && it->is_object()) {
            for (const auto& [key, value] : it->items()) {
                if (value.is_string()) read.append({json::toQ(key), json::toQ(value.get<std::string>())});
            }
        }
    } catch (...) {
        // Unreadable settings: the built-in lines serve.
    }
    entries_ = prune(read, now);
    state_ = State::done;
    Q_EMIT loaded();
}

std::optional<QString> MomentCache::line(const QString& key) const {
    for (const auto& e : entries_) {
        if (e.first == key) return e.second;
    }
    return std::nullopt;
}

void MomentCache::store(SettingsService& store, const QString& key, const QString& line, const QDateTime& now) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
    if (it != entries_.end()) it->second = line;
    else entries_.append({key, line});
    save(store, now);
}

QCoro::Task<void> MomentCache::save(SettingsService& store, QDateTime now) {
    entries_ = prune(entries_, now);
    Json kept = Json::object();
    for (const auto& [key, line] : entries_) kept[key.toStdString()] = line.toStdString();
    Json changed = Json::object();
    changed["welcomePanelAiCache"] = std::move(kept);
    try {
        co_await store.saveUiAndEditor(std::move(changed));
    } catch (...) {
        // The line stays in memory; the next save writes it again.
    }
}

void MomentCache::resetForTests() {
    state_ = State::none;
    entries_.clear();
}

}  // namespace welcome

WelcomePanelModel::WelcomePanelModel(QObject* parent) : QObject(parent) {}

WelcomePanelModel::~WelcomePanelModel() { *alive_ = false; }

void WelcomePanelModel::setContent(const QList<std::shared_ptr<NoteEntry>>& counted, QDateTime now) {
    now_ = std::move(now);
    // Today's bounds once: a local time per note costs a time zone lookup.
    const QDate today = now_.date();
    const qint64 todayStart = today.startOfDay().toMSecsSinceEpoch();
    const qint64 tomorrowStart = today.addDays(1).startOfDay().toMSecsSinceEpoch();
    const qint64 nowMs = now_.toMSecsSinceEpoch();
    today_ = 0;
    week_ = 0;
    for (const auto& n : counted) {
        const qint64 updated = n->updatedMs();
        if (updated >= todayStart && updated < tomorrowStart) ++today_;
        const qint64 ago = (nowMs - updated) / dwp::kDayMs;
        if (ago >= 0 && ago <= 6) ++week_;
    }
    recentNotes_ = counted;
    std::stable_sort(recentNotes_.begin(), recentNotes_.end(),
                     [](const auto& a, const auto& b) { return a->updatedMs() > b->updatedMs(); });
    recentNotes_ = recentNotes_.mid(0, 5);
    recent_.clear();
    for (const auto& n : recentNotes_) {
        recent_ << QVariantMap{{QStringLiteral("file"), n->file()},
                               {QStringLiteral("title"), n->title().trimmed().isEmpty()
                                                             ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题"))
                                                             : n->title()}};
    }
    Q_EMIT changed();
}

QString WelcomePanelModel::momentText() const {
    return aiMoment_ ? *aiMoment_ : welcome::builtInMoment(now_);
}

void WelcomePanelModel::shown(SettingsService& store, std::chrono::milliseconds limit) {
    if (isShown_) return;
    isShown_ = true;
    aiMoment_.reset();
    loadAiMoment(&store, limit, ++showing_);
}

void WelcomePanelModel::hidden() {
    isShown_ = false;
    ++showing_;
}

QCoro::Task<void> WelcomePanelModel::loadAiMoment(SettingsService* store, std::chrono::milliseconds limit,
                                                  quint64 showing) {
    std::weak_ptr<bool> alive = alive_;
    AiService& ai = AiService::instance();
    if (!ai.provider()) co_return;
    const QDateTime now = now_.isValid() ? now_ : QDateTime::currentDateTime();
    co_await welcome::MomentCache::instance().ensureLoaded(*store, now);
    if (alive.expired() || showing != showing_) co_return;
    const QString key = welcome::cacheKey(now);
    if (auto line = welcome::MomentCache::instance().line(key)) {
        aiMoment_ = *line;
        Q_EMIT changed();
        co_return;
    }
    const bool zh = interfaceIsChinese();
    AiRequest request;
    request.systemPrompt =
        zh ? QStringLiteral("你是一个温暖的笔记应用助手。用户打开了笔记应用，请生成一句简短的问候或寄语（15-30字），语气温馨、有文采、适合当前时段。只输出一句话，不要加引号、不要解释。")
           : QStringLiteral("You are a warm note-taking app assistant. The user just opened their notes app. Generate a "
                            "short, warm greeting or inspirational message (10-20 words) suitable for the current time of "
                            "day. Output only the message, no quotes or explanation.");
    const QString period = welcome::periodName(welcome::aiPeriodWord(now.time().hour()));
    request.userPrompt = zh ? QStringLiteral("当前时段：") + period + QStringLiteral("。请生成一句问候。")
                            : QStringLiteral("Current time: ") + period + QStringLiteral(". Generate a greeting.");
    request.temperature = 0.9;
    request.maxTokens = 60;
    QElapsedTimer waited;
    waited.start();
    try {
        const AiResult result = co_await ai.complete(std::move(request));
        if (alive.expired() || showing != showing_ || waited.elapsed() > limit.count()) co_return;
        const QString text = result.text.trimmed();
        if (text.isEmpty()) co_return;
        welcome::MomentCache::instance().store(*store, key, text, now);
        aiMoment_ = text;
        Q_EMIT changed();
    } catch (...) {
        // No provider, a provider error: the built-in line stays.
    }
}

void WelcomePanelModel::open(const QString& file) {
    for (const auto& n : recentNotes_) {
        if (n->isFile(file)) {
            if (open_) open_(n);
            return;
        }
    }
}

void WelcomePanelModel::collapse() {
    if (collapse_) collapse_();
}
