#pragma once
// The library's card grid: one card per note with a preview of its first
// lines in the note's own paper, ink and font. Previews load lazily, when a
// card is first built, and are kept per note for as long as the grid lives.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;
class AppSettings;

namespace card_grid {

inline const QColor kPaper = QColor::fromRgba(0xFFEFF3E8);
inline const QColor kInk = QColor::fromRgba(0xFF2A3420);

// A colour text: "#RRGGBB", "AARRGGBB" or "#RGB" (each digit doubled, as the
// editor reads it); anything else gives `fallback`.
QColor parseHex(const QString& text, const QColor& fallback);

// The first lines of body text: paragraphs, list items, to-dos, quotes and
// code of the first eight blocks, stopping at 220 characters.
QString extractPreview(const Json& primary);

struct VisualAxes {
    QColor paper = kPaper;
    QColor ink = kInk;
    std::optional<QString> fontFamily;  // none: the system font
};
// The editor defaults of `settings` (none: they could not be read), then the
// note's own style override.
VisualAxes loadVisualAxes(const Json* primary, const AppSettings* settings);

// The card's date: the time of day within a day (and for a time ahead),
// "N days ago" up to six, else the date.
QString formatNoteDate(const QDateTime& updated, const QDateTime& now, bool chinese);

struct Geometry {
    int columns = 1;
    double width = 0;     // of the grid, centred in the available width
    double left = 0;
    double cardWidth = 0;
    double cardHeight = 0;
};
inline constexpr double kMargin = 12;
inline constexpr double kSpacing = 12;
Geometry gridGeometry(double available);

struct PreviewData {
    QString previewText;
    QByteArray coverImage;
    QByteArray thumbnail;
    VisualAxes axes;
};

// Reads what a card shows of one note; every failure falls back quietly.
QCoro::Task<PreviewData> loadPreview(std::shared_ptr<NoteEntry> note);

}  // namespace card_grid

class NoteCardGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        NoteIdRole = Qt::UserRole + 1,
        FileRole,
        TitleRole,
        KindIconRole,
        PinnedRole,
        LockedRole,
        DateRole,
        TagsRole,
        MoreTagsRole,
        ActiveRole,
        SelectedRole,
        LoadingRole,
        PreviewRole,
        PaperRole,
        InkRole,
        FontFamilyRole,
        ImageRole,
    };
    using Loader = std::function<QCoro::Task<card_grid::PreviewData>(std::shared_ptr<NoteEntry>)>;

    explicit NoteCardGridModel(QObject* parent = nullptr);
    ~NoteCardGridModel() override;
    void setLoader(Loader loader) { loader_ = std::move(loader); }

    void setContent(QList<std::shared_ptr<NoteEntry>> notes, QString activeFile, QSet<QString> selected,
                    QDateTime now);
    // The grid went away (another list mode): the next one loads afresh.
    void clearPreviews();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A card was built: its preview loads unless this version has one.
    Q_INVOKABLE void cardShown(int row);
    Q_INVOKABLE QString fileAt(int row) const;
    Q_INVOKABLE QVariantMap geometry(double available) const;
    int cachedPreviews() const { return int(previews_.size()); }
    int loadsStarted() const { return loadsStarted_; }

Q_SIGNALS:
    void countChanged();

private:
    struct Preview {
        qint64 version = 0;
        bool done = false;
        card_grid::PreviewData data;
        // The picture of the version before, shown until this one's is read.
        QByteArray earlierImage;
    };
    // A new entry for `version` of the note, keeping the picture shown so far.
    std::shared_ptr<Preview> replacePreview(const QString& id, qint64 version);
    static qint64 versionOf(const NoteEntry& note);
    QCoro::Task<void> load(std::shared_ptr<NoteEntry> note, qint64 version);
    void previewReady(const QString& id, qint64 version);
    void listenTo(const std::shared_ptr<NoteEntry>& note);
    void noteChanged(const QString& id);

    QList<std::shared_ptr<NoteEntry>> notes_;
    QString activeFile_;
    QSet<QString> selected_;
    QDateTime now_;
    // One per note id, its newest version only: an edit replaces the entry.
    QHash<QString, std::shared_ptr<Preview>> previews_;
    // The notes of shown cards: a save lands (and the index says so) after
    // the change time was stamped, so a preview read in between is stale.
    // The entry heard for each is beside.
    QSet<QString> heard_;
    QHash<const NoteEntry*, QString> heardBy_;
    Loader loader_;
    int loadsStarted_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
