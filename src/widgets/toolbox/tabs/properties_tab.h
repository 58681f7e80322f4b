#pragma once
// The toolbox's Properties tab: the open note's kind, title, pin and hidden
// flags, tags, statistics, times, security facts, history entry and file
// location. It owns no note data: every change but the two flags goes to
// the pane through a callback, and the pane hands new inputs back.
#include "models/note_kind.h"
#include "utils/clock.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;
struct TagRecommendation;
class AddTagDialogState;

struct PropertiesTabInputs {
    std::shared_ptr<NoteEntry> entry;
    QString paperColorHex;
    std::function<void()> onPinnedChanged;   // after the tab flipped the flag
    std::function<void()> onHiddenChanged;
    std::function<void(NoteKind kind)> onKindChanged;
    std::function<void()> onToggleNoteLock;  // may be empty
    std::function<void(const QString& title)> onTitleChanged;
    std::function<void(const QStringList& tags)> onTagsChanged;
    std::function<void()> onPickCreatedDate;  // may be empty
    std::function<void()> onOpenDueDate;      // may be empty
    std::function<void()> onOpenHistory;      // may be empty
    std::function<QString()> getPlainText;
    std::function<void(const QString& text)> showSnack;
    std::shared_ptr<const Clock> clock;
};

namespace properties_text {

// Whole minutes rounded up at 250 words a minute, 1 to 999,999.
int readingMinutes(int words);
// A count as a value and its unit: 999 "", 1.5 "k", 1.2 "万".
struct NumberText {
    QString value;
    QString unit;
};
NumberText fmtNum(qint64 n);
// "-" for none or less than a byte; B, KB, MB with one decimal above bytes.
NumberText fmtSizeNum(std::optional<qint64> bytes);
// "Just now", "5 minutes ago" ... "2 years ago", in the loaded language.
QString relativeTime(const QDateTime& when, const QDateTime& now);
// "2024年3月5日 09:07" in both languages.
QString fmtDateFull(const QDateTime& when);
// The task's due line; today and tomorrow by the local calendar date.
QString dueText(const std::optional<QDateTime>& due, const QDateTime& now);
// A reminder history entry's label and icon by its action.
QString historyLabel(const QString& action);
QString historyIcon(const QString& action);
// The file path as shown: a note's ".md.enc" is kept as ".json.enc".
QString shownPath(const QString& file);

}  // namespace properties_text

class PropertiesTabState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the editor pane")
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(bool editingTitle READ editingTitle NOTIFY changed)
    Q_PROPERTY(QString titleText READ titleText WRITE setTitleText NOTIFY titleTextChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor paper READ paper NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(AddTagDialogState* addTagDialog READ addTagDialog NOTIFY addTagDialogChanged)

public:
    explicit PropertiesTabState(PropertiesTabInputs inputs, QObject* parent = nullptr);

    // The drawer built the tab again: a new note reloads the file facts and
    // the title field; the same note keeps a title being edited.
    void setInputs(PropertiesTabInputs inputs);
    const PropertiesTabInputs& inputs() const { return inputs_; }

    // Everything the view draws, computed on each read (statistics too).
    QVariantMap view() const;
    bool dark() const;
    QColor ink() const;
    QColor paper() const;
    // The high-contrast ink of the paper, for what is selected.
    QColor accent() const;
    Q_INVOKABLE QString bilingualText(const QString& en, const QString& zh) const;

    bool editingTitle() const { return editingTitle_; }
    QString titleText() const { return titleText_; }
    void setTitleText(const QString& text);
    Q_INVOKABLE void beginTitleEdit();
    // Enter, or the field lost focus while editing: reports a changed title
    // once and leaves edit mode.
    Q_INVOKABLE void commitTitle();
    Q_INVOKABLE void titleFocusLost();

    // The kind menu's entries; the note's kind checked.
    Q_INVOKABLE QVariantList kindEntries() const;
    Q_INVOKABLE void chooseKind(const QString& name);
    // "pinned" or "hidden": flipped on the note, then reported.
    Q_INVOKABLE void toggleState(const QString& key);
    Q_INVOKABLE void addTag(const QString& tag);
    Q_INVOKABLE void removeTag(const QString& tag);
    Q_INVOKABLE void pickCreatedDate();
    Q_INVOKABLE void toggleNoteLock();
    Q_INVOKABLE void openDueDate();
    Q_INVOKABLE void openHistory();
    Q_INVOKABLE void copyPath();
    // A fresh add-tag dialog with its own recommendation request.
    Q_INVOKABLE void showAddTagDialog();
    AddTagDialogState* addTagDialog() const { return addTagDialog_.data(); }

    // The file's size and modification time, or none until read.
    struct FileStat {
        qint64 size = 0;
        QDateTime modified;
    };
    const std::optional<FileStat>& fileStat() const { return fileStat_; }
    // Reads the note's primary file's facts on a worker; a result for a note
    // the tab has moved away from is dropped.
    void loadFileStat();
    static std::optional<FileStat> readFileStat(const QString& entryPath);

Q_SIGNALS:
    void changed();
    void titleTextChanged();
    void fileStatLoaded();
    void addTagDialogChanged();

private:
    QString entryPath() const;
    QPointer<AddTagDialogState> addTagDialog_;
    PropertiesTabInputs inputs_;
    bool editingTitle_ = false;
    QString titleText_;
    std::optional<FileStat> fileStat_;
    // Bumped on every new lookup; an older one's result is dropped.
    int statSerial_ = 0;
};

// The add-tag dialog: the typed text and up to five recommendations.
class AddTagDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the Properties tab")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList recommendations READ recommendationsForView NOTIFY changed)
    Q_PROPERTY(QStringList existingTags READ existingTags CONSTANT)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)

public:
    using Loader = std::function<void(std::function<void(QList<TagRecommendation>)> done, std::function<void()> failed)>;
    AddTagDialogState(QStringList existingTags, std::function<void(const QString&)> onAdd, Loader load,
                      QObject* parent = nullptr);
    ~AddTagDialogState() override;

    bool loading() const { return loading_; }
    QVariantList recommendationsForView() const;
    QStringList existingTags() const { return existingTags_; }
    bool isOpen() const { return open_; }
    int recommendationCount() const;

    // The Add button and Enter: the trimmed text when it is not blank.
    Q_INVOKABLE void submit(const QString& text);
    // A match of the tag field or a recommendation chip, as it stands.
    Q_INVOKABLE void choose(const QString& tag);
    Q_INVOKABLE void cancel();

    // The recommendation loader of the shared tag store (records nothing).
    static Loader tagStoreLoader(std::shared_ptr<NoteEntry> entry, QObject* context);

Q_SIGNALS:
    void changed();
    void closed();

private:
    void close();
    QStringList existingTags_;
    std::function<void(const QString&)> onAdd_;
    bool loading_ = true;
    bool open_ = true;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
