#pragma once
// The daily welcome panel over the library list: a greeting for the hour, a
// one-line moment (a built-in line rotating by day, or one written by the AI
// assistant and kept for seven days), counts of today's and this week's
// notes and the notes to continue with.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NoteEntry;
class SettingsService;

namespace welcome {

enum class MomentList { lateNight, morning, noon, afternoon, evening };

// By the local hour; the three use slightly different boundaries.
QString greeting(int hour);
MomentList momentListAt(int hour);
QString momentIcon(MomentList list);
QString aiPeriodWord(int hour);
// "late_night" → "Late Night" / "深夜"; any other word unchanged.
QString periodName(const QString& word);
// The built-in line: the list of the hour, index by whole days since
// 1 January 00:00, modulo 4.
QString builtInMoment(const QDateTime& now);
QString momentText(MomentList list, int index);
// "2026-03-07_morning".
QString cacheKey(const QDateTime& now);
// Entries whose key's date (up to the first "_") is after now − 7 days.
QList<std::pair<QString, QString>> prune(const QList<std::pair<QString, QString>>& entries, const QDateTime& now);

// The AI lines of the process, read from the settings at most once.
class MomentCache : public QObject {
    Q_OBJECT
public:
    static MomentCache& instance();
    QCoro::Task<void> ensureLoaded(SettingsService& store, QDateTime now);
    std::optional<QString> line(const QString& key) const;
    // Adds the line and writes the pruned cache (not awaited).
    void store(SettingsService& store, const QString& key, const QString& line, const QDateTime& now);
    // A test starts from nothing read.
    void resetForTests();

Q_SIGNALS:
    void loaded();

private:
    enum class State { none, loading, done };
    QCoro::Task<void> save(SettingsService& store, QDateTime now);
    State state_ = State::none;
    QList<std::pair<QString, QString>> entries_;
};

}  // namespace welcome

class WelcomePanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString momentText READ momentText NOTIFY changed)
    Q_PROPERTY(QString momentIcon READ momentIcon NOTIFY changed)
    Q_PROPERTY(int todayCount READ todayCount NOTIFY changed)
    Q_PROPERTY(int weekCount READ weekCount NOTIFY changed)
    Q_PROPERTY(QVariantList recentNotes READ recentNotes NOTIFY changed)

public:
    using NoteHandler = std::function<void(const std::shared_ptr<NoteEntry>&)>;
    explicit WelcomePanelModel(QObject* parent = nullptr);
    ~WelcomePanelModel() override;

    void setOpenHandler(NoteHandler open) { open_ = std::move(open); }
    void setCollapseHandler(std::function<void()> collapse) { collapse_ = std::move(collapse); }
    // The counted notes: the searched list, hidden notes left out unless shown.
    void setContent(const QList<std::shared_ptr<NoteEntry>>& counted, QDateTime now);
    // The panel was shown: one AI request at most for this showing. The
    // answer is dropped after `limit` or once the panel is hidden.
    void shown(SettingsService& store, std::chrono::milliseconds limit = std::chrono::seconds(8));
    void hidden();

    QString greeting() const { return welcome::greeting(now_.time().hour()); }
    QString momentText() const;
    QString momentIcon() const { return welcome::momentIcon(welcome::momentListAt(now_.time().hour())); }
    int todayCount() const { return today_; }
    int weekCount() const { return week_; }
    QVariantList recentNotes() const { return recent_; }
    std::optional<QString> aiMoment() const { return aiMoment_; }

    Q_INVOKABLE void open(const QString& file);
    Q_INVOKABLE void collapse();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadAiMoment(SettingsService* store, std::chrono::milliseconds limit, quint64 showing);

    QDateTime now_;
    int today_ = 0;
    int week_ = 0;
    QVariantList recent_;
    QList<std::shared_ptr<NoteEntry>> recentNotes_;
    std::optional<QString> aiMoment_;
    quint64 showing_ = 0;
    bool isShown_ = false;
    NoteHandler open_;
    std::function<void()> collapse_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
