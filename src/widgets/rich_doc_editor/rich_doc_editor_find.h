#pragma once
// Find and replace over one editor's note, with the panel's fields, options
// and matches. One panel shows in the whole app: opening it in one editor
// closes it in the other.
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/keyboard.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <optional>

class EditorContext;

class EditorFind : public QObject {
    Q_OBJECT
public:
    // Where a match lies inside a block that is selected whole.
    struct TableMatchInfo {
        int row = 0;
        int col = 0;
        int start = 0;
        int end = 0;
    };
    struct CollapsibleMatchInfo {
        bool inTitle = false;
        int start = 0;
        int end = 0;
    };
    enum class FindOption { caseSensitive, wholeWord, useRegex };

    explicit EditorFind(EditorContext& context);
    ~EditorFind() override;

    // The one editor's find whose panel shows, or null.
    static EditorFind* activeFindEditor();

    // A preset, empty or not, replaces the find field's text.
    void openFindPanel(bool replaceMode, std::optional<QString> presetQuery = std::nullopt);
    // The new current index, or -1 without matches.
    int navigateMatch(int step);
    int findAll(const QString& query, bool autoSelect = true, bool keepIndex = false);
    void selectMatch(int index);
    void replaceCurrentMatch(const QString& replacement);
    void replaceAllMatches(const QString& query, const QString& replacement);
    void ensureFindOverlay();
    // Every build of the view: another editor's panel closes after the frame,
    // and this editor's visible panel is shown again or refreshed.
    void build();
    void dismissFindPanel(bool clearFields);
    void removeFindOverlay();
    void clearSearchState();
    docedit::ExecutionInstruction findReplaceKeyboardAction(const docedit::KeyEventInfo& e);
    docedit::ExecutionInstruction findNavKeyboardAction(const docedit::KeyEventInfo& e);
    // The selection's text when it lies inside one text node, else empty.
    QString selectedTextInOneNode() const;

    // The panel's callbacks.
    void setFindQuery(const QString& query);
    void setReplaceText(const QString& text);
    void toggleFindReplaceMode();
    void toggleFindOption(FindOption option);
    void replaceFromPanel();
    void replaceAllFromPanel();
    void dragFindPanel(const QPointF& delta);

    // What the panel shows.
    bool panelVisible() const { return findPanelVisible_; }
    bool replaceMode() const { return findReplaceMode_; }
    QPointF panelOffset() const { return findPanelOffset_; }
    const QString& findText() const { return findText_; }
    const QString& replaceText() const { return replaceText_; }
    const QList<docedit::DocumentSelection>& matches() const { return findMatches_; }
    int currentIndex() const { return findIndex_; }
    const QHash<int, TableMatchInfo>& tableMatches() const { return tableMatches_; }
    const QHash<int, CollapsibleMatchInfo>& collapsibleMatches() const { return collapsibleMatches_; }
    bool option(FindOption option) const;
    // Sets an option without searching again (toggleFindOption searches).
    void setOption(FindOption option, bool on);
    // Why the last search found nothing it could trust (a bad or runaway pattern).
    const std::optional<QString>& error() const { return findError_; }

Q_SIGNALS:
    // The panel's fields, options, matches or visibility changed.
    void findStateChanged();
    // The find field takes the keyboard with its text selected.
    void findFieldFocusRequested();

private:
    bool& optionFlag(FindOption option);

    EditorContext& ctx_;
    bool findPanelVisible_ = false;
    bool findReplaceMode_ = false;
    QPointF findPanelOffset_;
    QString findText_;
    QString replaceText_;
    QList<docedit::DocumentSelection> findMatches_;
    int findIndex_ = -1;
    QString findLastQuery_;
    QHash<int, TableMatchInfo> tableMatches_;
    QHash<int, CollapsibleMatchInfo> collapsibleMatches_;
    bool findCaseSensitive_ = false;
    bool findWholeWord_ = false;
    bool findUseRegex_ = false;
    std::optional<QString> findError_;
};
