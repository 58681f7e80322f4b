#pragma once
// The quick tag popover: edits one note's tags in a small panel at an anchor
// (the header's tags button, or the point a library menu opened at). It
// lists the vault's tags under a field that searches and creates, shows the
// selection as reorderable chips, edits a selected tag's parents and offers
// suggestions. New tags and parent changes go to the store at once; the
// note's ordered list reaches the caller only through Done. One at a time.
#include "core/tags/tag_recommendation.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <functional>
#include <optional>

class TagServiceV2;

// Where the panel sits, from the anchor and the window.
struct TagPopoverPlacement {
    bool compact = false;
    bool showBelow = true;
    double panelWidth = 360;
    double topOffset = 0;
    double bottomOffset = 0;
    double availableHeight = 0;
    double initialHeight = 0;

    static constexpr double kCompactBelow = 500;
    static TagPopoverPlacement place(QPointF anchorPos, QSizeF anchorSize, QSizeF screen, double topInset = 0,
                                     double bottomInset = 0);
};

// The panel's frame on one layout pass.
struct TagPopoverFrame {
    bool compact = false;
    double x = 0;
    double width = 0;
    double maxHeight = 0;
    // One of the two is used: the top edge (below the anchor), else the
    // distance of the bottom edge from the window's bottom.
    std::optional<double> top;
    std::optional<double> bottom;
};

class TagQuickPopoverState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through TagQuickPopover::show")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY contentChanged)
    Q_PROPERTY(QVariantList candidates READ candidates NOTIFY contentChanged)
    Q_PROPERTY(bool showCreateRow READ showCreateRow NOTIFY contentChanged)
    Q_PROPERTY(bool noMatches READ noMatches NOTIFY contentChanged)
    Q_PROPERTY(QStringList selectedTags READ selectedTags NOTIFY contentChanged)
    Q_PROPERTY(QVariantList selectedChips READ selectedChips NOTIFY contentChanged)
    Q_PROPERTY(int hiddenSelectedCount READ hiddenSelectedCount NOTIFY contentChanged)
    Q_PROPERTY(bool selectedCollapsible READ selectedCollapsible NOTIFY contentChanged)
    Q_PROPERTY(bool showSuggestions READ showSuggestions NOTIFY contentChanged)
    Q_PROPERTY(bool loadingSuggestions READ loadingSuggestions NOTIFY contentChanged)
    Q_PROPERTY(QVariantList suggestionChips READ suggestionChips NOTIFY contentChanged)
    Q_PROPERTY(int hiddenSuggestionCount READ hiddenSuggestionCount NOTIFY contentChanged)
    Q_PROPERTY(bool suggestionsCollapsible READ suggestionsCollapsible NOTIFY contentChanged)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(QString pickerTagId READ pickerTagId NOTIFY pickerChanged)
    Q_PROPERTY(QVariantList pickerRows READ pickerRows NOTIFY pickerChanged)
    Q_PROPERTY(double pickerX READ pickerX NOTIFY pickerChanged)
    Q_PROPERTY(double pickerY READ pickerY NOTIFY pickerChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY frameChanged)
    Q_PROPERTY(double panelX READ panelX NOTIFY frameChanged)
    Q_PROPERTY(double panelWidth READ panelWidthNow NOTIFY frameChanged)
    Q_PROPERTY(double panelMaxHeight READ panelMaxHeight NOTIFY frameChanged)
    Q_PROPERTY(double panelTop READ panelTop NOTIFY frameChanged)
    Q_PROPERTY(double panelBottom READ panelBottom NOTIFY frameChanged)
    Q_PROPERTY(bool anchoredTop READ anchoredTop NOTIFY frameChanged)
    Q_PROPERTY(bool growsUp READ growsUp CONSTANT)
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
public:
    struct Args {
        QStringList currentTags;
        QString noteContent;
        QString noteId;
        QString title;
        std::function<void()> onOpenTagCenter;
        std::function<void(QStringList)> onApply;
        QColor paperColor;
        QPointF anchorPos;
        QSizeF anchorSize;
        QSizeF screen{800, 600};
    };

    static constexpr int kMaxSuggestions = 5;
    static constexpr double kMinWidth = 280;
    static constexpr double kMaxWidth = 520;

    explicit TagQuickPopoverState(Args args, TagServiceV2* store = nullptr, QObject* parent = nullptr);
    ~TagQuickPopoverState() override;

    // "#" removed everywhere, white space trimmed at the ends.
    static QString canon(const QString& id);

    bool chinese() const;
    QString query() const { return query_; }
    QStringList candidateIds() const;
    QVariantList candidates() const;
    bool showCreateRow() const;
    bool noMatches() const { return !showCreateRow() && candidateIds().isEmpty(); }
    QStringList selectedTags() const { return selected_; }
    // The chips shown: the first 2 of more than 3 while collapsed, else all.
    QVariantList selectedChips() const;
    int hiddenSelectedCount() const;
    bool selectedCollapsible() const { return selectedExpanded_ && selected_.size() > 3; }
    bool showSuggestions() const { return loadingSuggestions_ || !recommendations_.isEmpty(); }
    bool loadingSuggestions() const { return loadingSuggestions_; }
    bool suggestionsRequested() const { return suggestionsRequested_; }
    QList<TagRecommendation> recommendations() const { return recommendations_; }
    // The visible ones: 4 while collapsed and there are more than 4.
    QVariantList suggestionChips() const;
    int hiddenSuggestionCount() const;
    bool suggestionsCollapsible() const;
    QColor accentColor() const;
    QString pickerTagId() const { return pickerTagId_; }
    QVariantList pickerRows() const;
    double pickerX() const { return pickerPos_.x(); }
    double pickerY() const { return pickerPos_.y(); }
    QString snackText() const { return snack_; }

    const TagPopoverPlacement& placement() const { return placement_; }
    TagPopoverFrame frame() const;
    bool compact() const { return frame().compact; }
    double panelX() const { return frame().x; }
    double panelWidthNow() const { return frame().width; }
    double panelMaxHeight() const { return frame().maxHeight; }
    double panelTop() const { return frame().top.value_or(0); }
    double panelBottom() const { return frame().bottom.value_or(0); }
    bool anchoredTop() const { return frame().top.has_value(); }
    // The entry animation grows from the bottom edge (compact, or above the anchor).
    bool growsUp() const { return placement_.compact || !placement_.showBelow; }

    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void toggleCandidate(const QString& tagId);
    // The create row and Enter: selects the typed tag, creating it when new.
    Q_INVOKABLE void createTag(const QString& text);
    Q_INVOKABLE void removeSelected(const QString& tagId);
    // The chip at `from` lands just before the chip at `to`.
    Q_INVOKABLE void moveSelected(int from, int to);
    Q_INVOKABLE void setSelectedExpanded(bool expanded);
    Q_INVOKABLE void setSuggestionsExpanded(bool expanded);
    Q_INVOKABLE void acceptSuggestion(const QString& tagId);
    Q_INVOKABLE void openParentPicker(const QString& tagId, double x, double y);
    Q_INVOKABLE void closeParentPicker();
    Q_INVOKABLE void toggleParent(const QString& candidateId);
    Q_INVOKABLE void resizeBy(double dx, double dy);
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel() { closeAndDispose(); }
    Q_INVOKABLE void openTagCenter();
    void escapePressed() override { closeAndDispose(); }
    void outsideTapped() override { closeAndDispose(); }

    // Asks the store once for the note's suggestions.
    void requestSuggestions();
    void closeAndDispose();
    // Tests wait for the suggestions through this.
    bool suggestionsPending() const { return loadingSuggestions_; }

Q_SIGNALS:
    void contentChanged();
    void pickerChanged();
    void frameChanged();
    void snackChanged();
    // The field is cleared after a toggle or a creation.
    void clearField();

private:
    TagServiceV2& store() const;
    QVariantMap parentInfo(const QString& tagId) const;
    void select(const QString& id);
    void addToIndex(const QString& id);
    void clearQuery();
    void showSnack(const QString& text, int ms);
    void suggestionsArrived(QList<TagRecommendation> list);

    Args args_;
    TagServiceV2* store_;
    TagPopoverPlacement placement_;
    QHash<QString, QString> tagIndex_;
    QStringList allTags_;
    QStringList selected_;
    QSet<QString> selectedSet_;
    QString query_;
    bool closing_ = false;
    bool selectedExpanded_ = false;
    bool suggestionsExpanded_ = false;
    QList<TagRecommendation> recommendations_;
    bool loadingSuggestions_ = false;
    bool suggestionsRequested_ = false;
    QString pickerTagId_;
    QPointF pickerPos_;
    std::optional<double> userHeight_;
    QString snack_;
    quint64 snackSerial_ = 0;
};

namespace TagQuickPopover {
// Opens the popover over the window of `host` (closing one already shown).
// Without `anchorOffset` the anchor is `anchor`'s on-screen bounds; when it
// has none, nothing shows. `onApply` is called once, on Done.
void show(QQuickItem* anchor, QQuickItem* host, QStringList currentTags, QString noteContent, QString noteId,
          QString title, std::function<void()> onOpenTagCenter, std::function<void(QStringList)> onApply,
          QColor paperColor, std::optional<QPointF> anchorOffset = std::nullopt);
void hide();
// The one shown, or null.
TagQuickPopoverState* current();
}  // namespace TagQuickPopover
