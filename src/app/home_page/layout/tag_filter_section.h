#pragma once
// The tag card of the filter panel and its sheet of further tags: the six
// most used names as chips, the rest behind a "more" chip, and the chip
// every tag of the library is drawn with. No use is recorded here: only the
// tag views' own chips count as uses.
#include "core/library/tag_lists.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

#include <memory>
#include <optional>

class NoteEntry;

namespace tag_filter_section {

inline constexpr int kCardChips = 6;

// The card's names: most notes first, equal counts by name (code units).
QStringList cardTags(const QStringList& allTags, const QHash<QString, int>& freq);
// The sheet's names: the rest of `allTags` in its order; none with fewer
// than seven names (the sheet does not open).
QStringList sheetCandidates(const QStringList& allTags, const QHash<QString, int>& freq);
// Candidates whose lower-cased name holds the trimmed, lower-cased search.
QStringList matching(const QStringList& candidates, const QString& search);

struct ChipOptions {
    bool dense = false;
    bool selected = false;
    // Completion and deadline come from the note's task, when one is given.
    const NoteEntry* note = nullptr;
};
// What QVTagChip draws for one tag: label, tagStyle, selected, selectable,
// dense, isCompleted and (with a due note) deadline.
QVariantMap coloredTagChip(const QString& name, bool selectable, const ChipOptions& options = {});

}  // namespace tag_filter_section

// "Select More Tags": the sheet behind the card's "more" chip. It edits a
// copy of the whole tag filter; Apply answers that copy, Close, Escape and
// a tap outside answer nothing.
class AllTagsSheetState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through the filter panel's tag card")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(double panelHeight READ panelHeight NOTIFY layoutChanged)

public:
    AllTagsSheetState(QStringList candidates, QStringList selection, QObject* parent = nullptr);
    bool chinese() const;
    QString search() const { return search_; }
    void setSearch(const QString& text);
    QVariantList chips() const;
    // 70 % of the window's height, held between 360 and 640.
    double panelHeight() const;
    QStringList selection() const { return selection_; }
    std::optional<QStringList> result() const { return result_; }

    Q_INVOKABLE void toggle(const QString& name);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void close();
    void escapePressed() override { close(); }
    void outsideTapped() override { close(); }

Q_SIGNALS:
    void changed();

private:
    QStringList candidates_;
    QStringList selection_;
    QString search_;
    std::optional<QStringList> result_;
};

QCoro::Task<std::optional<QStringList>> showAllTagsSheet(QQuickItem* context, QStringList candidates,
                                                          QStringList selection);
