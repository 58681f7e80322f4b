#pragma once
// The graph page over the home page: the note graph or the tag map, the
// display settings, the local view, the tag filter, the search with its keys,
// the statistics and legend, and what it hands back when it closes (a note
// to open, a whiteboard to make, a tag to filter by or to restyle). Nothing
// of it is stored: every opening starts from the defaults.
#include "ui/graph/graph_filters.h"
#include "ui/graph/graph_search.h"
#include "ui/graph/graph_settings.h"
#include "ui/graph/graph_view_controller.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class FrostedMenuEntry;
class TagGraphState;
class TagServiceV2;

struct GraphPageResult {
    enum class Kind { none, openNote, whiteboard, filter, editStyle };
    Kind kind = Kind::none;
    // The note, or the tag.
    QString id;
    // The whiteboard's notes and whether notes without links are placed.
    QList<GraphNoteInput> notes;
    bool includeIsolated = true;
};

struct GraphPageSources {
    QList<GraphNoteInput> notes;
    std::optional<QString> currentNoteId;
    // Empty while the link index is not ready.
    GraphOutgoingLinks links;
    GraphEgoSlice egoSlice;
    // Null while no tags are loaded.
    const TagServiceV2* tags = nullptr;
    std::function<void()> rebuildIndex;
    std::shared_ptr<const Clock> clock = Clock::system();
    std::shared_ptr<TimerSource> timers = TimerSource::system();
};

class GraphPage : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through GraphPage::showAsDialog")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QString graphType READ graphType NOTIFY changed)
    Q_PROPERTY(QString countBadge READ countBadge NOTIFY changed)
    Q_PROPERTY(QString colorMode READ colorMode NOTIFY changed)
    Q_PROPERTY(QVariantList colorChoices READ colorChoices CONSTANT)
    Q_PROPERTY(QString nodeShape READ nodeShape NOTIFY changed)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY changed)
    Q_PROPERTY(QString searchBadge READ searchBadge NOTIFY changed)
    Q_PROPERTY(bool hasMatches READ hasMatches NOTIFY changed)
    Q_PROPERTY(bool noMatches READ noMatches NOTIFY changed)
    Q_PROPERTY(bool hideOrphans READ hideOrphans NOTIFY changed)
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY changed)
    Q_PROPERTY(bool hasCurrentNote READ hasCurrentNote CONSTANT)
    Q_PROPERTY(bool tagTree READ tagTree NOTIFY changed)
    Q_PROPERTY(int tagCount READ tagCount NOTIFY changed)
    Q_PROPERTY(QVariantList statRows READ statRows NOTIFY changed)
    Q_PROPERTY(QVariantList hubs READ hubs NOTIFY changed)
    Q_PROPERTY(QVariantList legend READ legend NOTIFY changed)
    Q_PROPERTY(QString legendTitle READ legendTitle NOTIFY changed)
    Q_PROPERTY(bool showLinkHint READ showLinkHint NOTIFY changed)
    Q_PROPERTY(QVariantList tagStatRows READ tagStatRows NOTIFY changed)
    Q_PROPERTY(QString tagHealth READ tagHealth NOTIFY changed)
    Q_PROPERTY(QObject* tagState READ tagStateObject CONSTANT)
    Q_PROPERTY(QVariantList filterTags READ filterTags NOTIFY changed)
    Q_PROPERTY(QVariantList settingRows READ settingRows NOTIFY changed)
    // The page's message line; empty when none shows.
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(bool snackError READ snackError NOTIFY snackChanged)

public:
    GraphPage(GraphPageSources sources, QObject* parent = nullptr);
    ~GraphPage() override;

    static QCoro::Task<GraphPageResult> showAsDialog(QQuickItem* context, GraphPageSources sources);

    GraphPageResult result() const { return result_; }
    GraphViewController& graph() { return *view_; }
    TagGraphState* tagState() const { return tagState_; }
    QObject* tagStateObject() const;

    bool chinese() const;
    QString graphType() const { return type_ == GraphType::notes ? QStringLiteral("notes") : QStringLiteral("tags"); }
    QString countBadge() const;
    QString colorMode() const { return settings_.colorValue(); }
    QVariantList colorChoices() const;
    QString nodeShape() const { return settings_.shapeValue(); }
    bool searchOpen() const { return search_.isOpen(); }
    QString searchBadge() const;
    bool hasMatches() const { return !search_.matches().isEmpty(); }
    bool noMatches() const { return !search_.query().isEmpty() && search_.matches().isEmpty(); }
    bool hideOrphans() const { return filters_.hideOrphans; }
    QString viewMode() const { return filters_.viewMode == GraphViewMode::local ? QStringLiteral("local") : QStringLiteral("global"); }
    bool hasCurrentNote() const { return bool(sources_.currentNoteId); }
    bool tagTree() const;
    int tagCount() const;
    QVariantList statRows() const;
    QVariantList hubs() const;
    QVariantList legend() const;
    QString legendTitle() const;
    bool showLinkHint() const { return showLinkHint_ && stats_.links == 0; }
    QVariantList tagStatRows() const;
    QString tagHealth() const;
    // The tag filter's rows: the tag tree, then tags the tree does not know.
    QVariantList filterTags() const;
    // The display settings' rows with their choices.
    QVariantList settingRows() const;
    const GraphDisplaySettings& settings() const { return settings_; }
    const GraphSearch& search() const { return search_; }
    QList<GraphNoteInput> filteredNotes() const;
    const QSet<QString>& dimmedNodeIds() const { return dimmed_; }
    // What the note graph's painter draws now.
    GraphPaintInput paintInput() const;
    QString snackText() const { return snack_; }
    bool snackError() const { return snackError_; }
    void showSnack(const QString& text, bool error = false, int ms = 2500);
    // The free layout's first menu on a tag: pin or unpin it, or go on to
    // the tag's full menu.
    QList<FrostedMenuEntry*> pinMenuEntries(const QString& tagId) const;

    Q_INVOKABLE void setGraphType(const QString& type);
    Q_INVOKABLE void applySetting(const QString& value);
    Q_INVOKABLE void setViewMode(const QString& mode);
    Q_INVOKABLE void setHideOrphans(bool hide);
    Q_INVOKABLE void toggleTagFilter(const QString& key);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void closeSearch();
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void nextMatch();
    Q_INVOKABLE void previousMatch();
    Q_INVOKABLE void resetView() { view_->resetView(); }
    Q_INVOKABLE void resetPins();
    Q_INVOKABLE void rebuildIndex();
    Q_INVOKABLE void dismissLinkHint();
    Q_INVOKABLE void setTagTree(bool tree);
    Q_INVOKABLE void refreshTags();
    Q_INVOKABLE void tagSearch(const QString& text);
    // Control+F or Command+F: true when handled.
    Q_INVOKABLE bool findKey();
    Q_INVOKABLE void requestWhiteboard();
    Q_INVOKABLE void openNote(const QString& noteId);
    Q_INVOKABLE void filterByTag(const QString& tagId);
    Q_INVOKABLE void editTagStyle(const QString& tagId);
    Q_INVOKABLE void showTagMenu(const QString& tagId, QPointF globalPosition, QQuickItem* context);
    Q_INVOKABLE void close();
    // The narrow layout's overflow menu for the mode shown: rows of
    // {value, label, icon, checked, enabled}, {divider: true} or {header: text}.
    Q_INVOKABLE QVariantList overflowEntries() const;
    // What a row of it reported; the tag map's search and the display
    // settings' sheet are the view's to open.
    Q_INVOKABLE void chooseOverflow(const QString& value);
    Q_INVOKABLE void locateCurrentNote() { view_->centerOnCurrentNote(); }
    Q_INVOKABLE void setLocalDepth(int depth);
    int localDepth() const { return filters_.localDepth; }
    void escapePressed() override;

Q_SIGNALS:
    void changed();
    void snackChanged();
    // The search field is to take the keyboard.
    void focusSearch();

private:
    void refreshGraph(bool notesChanged);
    void finishWith(GraphPageResult result);
    void showFullTagMenu(const QString& tagId, QPointF globalPosition, QQuickItem* context);

    GraphPageSources sources_;
    std::unique_ptr<GraphViewController> view_;
    TagGraphState* tagState_ = nullptr;
    GraphType type_ = GraphType::notes;
    GraphDisplaySettings settings_;
    GraphFilterState filters_;
    GraphSearch search_;
    GraphStats stats_;
    QSet<QString> dimmed_;
    QString searchText_;
    bool showLinkHint_ = true;
    GraphPageResult result_;
    QString snack_;
    bool snackError_ = false;
    std::unique_ptr<TimerSource::Handle> snackTimer_;
};
