#pragma once
// The side panel of one open note: its heading outline, an info sheet and the
// notes that link to it. The pane keeps one while the panel is open and hands
// it new inputs as the note or the caret changes; the tab, the collapsed
// headings and each tab's scroll position stay with it.
#include "utils/outline_utils.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "models/note_kind.h"

class NoteEntry;

enum class SideBarTab { outline, info, backlinks };

struct OutlinePanelInputs {
    std::shared_ptr<NoteEntry> note;
    QList<OutlineItem> outlineItems;
    // The caret's offset in the note's text; negative for none.
    int activeOffset = -1;
    QString paperColorHex;
    SideBarTab initialTab = SideBarTab::outline;
    // The pane's word count of the body; countWords of the body when unset.
    std::optional<int> wordCount;
    QColor themePrimary = QColor(0x5B, 0x75, 0x53);
    std::function<QList<std::shared_ptr<NoteEntry>>()> allNotes;
    // True: ids come from noteIdFromPath; false: the file path is the id.
    bool mapsPathToId = true;
    std::function<QString(const QString& path)> noteIdFromPath;
    std::function<void(int offset)> onJumpToHeading;
    std::function<void()> onClose;
    // After a pin or hide toggle; "pinned" or "hidden".
    std::function<void(const QString& key)> onMetaChanged;
    std::function<void(std::shared_ptr<NoteEntry>)> onOpenNote;
    std::function<void(const QString& text)> showSnack;
};

struct NoteFileStat {
    qint64 size = 0;
    QDateTime statusChanged;
    QDateTime modified;
};

class OutlinePanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the editor pane")
    Q_PROPERTY(QString tab READ tabName NOTIFY tabChanged)
    Q_PROPERTY(int inDegree READ inDegree NOTIFY backlinksChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY outlineChanged)
    Q_PROPERTY(bool hasHeadings READ hasHeadings NOTIFY outlineChanged)
    Q_PROPERTY(bool anyCollapsed READ anyCollapsed NOTIFY outlineChanged)
    Q_PROPERTY(QString collapseLabel READ collapseLabel NOTIFY outlineChanged)
    Q_PROPERTY(QVariantMap info READ info NOTIFY infoChanged)
    Q_PROPERTY(QVariantList backlinkRows READ backlinkRows NOTIFY backlinksChanged)
    Q_PROPERTY(QString backlinkHeader READ backlinkHeader NOTIFY backlinksChanged)
    Q_PROPERTY(QColor paper READ paper NOTIFY colorsChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY colorsChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY colorsChanged)

public:
    explicit OutlinePanelController(OutlinePanelInputs inputs, QObject* parent = nullptr);

    // A rebuild of the pane: new outline, caret or note; the panel's own
    // state stays and the file statistics are not read again.
    void setInputs(OutlinePanelInputs inputs);
    const OutlinePanelInputs& inputs() const { return inputs_; }

    SideBarTab currentTab() const { return tab_; }
    QString tabName() const;
    Q_INVOKABLE void setTab(const QString& name);

    // ---- Outline ------------------------------------------------------------
    QVariantList rows() const;
    QList<FlatRow> visibleRows() const { return OutlineHelper::flattenVisible(tree_, collapsed_); }
    bool hasHeadings() const { return !inputs_.outlineItems.isEmpty(); }
    const QSet<int>& collapsed() const { return collapsed_; }
    bool anyCollapsed() const { return !collapsed_.isEmpty(); }
    QString collapseLabel() const;
    // The last heading that starts at or before the caret.
    std::optional<int> activeHeadingOffset() const;
    Q_INVOKABLE void toggleCollapsed(int offset);
    // Collapse All when nothing is collapsed, else Expand All.
    Q_INVOKABLE void collapseOrExpandAll();
    Q_INVOKABLE void jumpTo(int offset);
    Q_INVOKABLE void close();

    // ---- Info -----------------------------------------------------------------
    QVariantMap info() const;
    const std::optional<NoteFileStat>& fileStat() const { return stat_; }
    Q_INVOKABLE void togglePinned();
    Q_INVOKABLE void toggleHidden();
    // The switch changes nothing here; it says where that is done.
    Q_INVOKABLE void noteLockSwitchTapped();

    // ---- Backlinks ------------------------------------------------------------
    QString currentNoteId() const;
    int inDegree() const;
    // Distinct linking notes in index order.
    QStringList backlinkSources() const;
    QVariantList backlinkRows() const;
    QString backlinkHeader() const;
    Q_INVOKABLE void openBacklink(int index);

    // ---- Each tab's list keeps its own scroll position -------------------------
    Q_INVOKABLE qreal scrollY(const QString& tab) const;
    Q_INVOKABLE void setScrollY(const QString& tab, qreal y);

    QColor paper() const;
    QColor textColor() const;
    QColor accent() const;
    QColor divider() const;

    static QString fmtSize(std::optional<qint64> bytes);
    static QString fmtDate(const std::optional<QDateTime>& when);
    static QString fmtDateMs(std::optional<qint64> ms);
    static double opacityForLevel(int level);
    static int weightForLevel(int level);
    static int indentForDepth(int depth) { return depth * 14 + 8; }
    static QString kindLabel(NoteKind kind);
    static QString kindIcon(NoteKind kind);

Q_SIGNALS:
    void tabChanged();
    void outlineChanged();
    void infoChanged();
    void backlinksChanged();
    void colorsChanged();
    // The file statistics arrived (or could not be read).
    void fileStatLoaded();

private:
    void rebuildTree();
    void loadFileStat();
    // "pinned" or "hidden".
    void toggleState(const QString& key);
    std::shared_ptr<NoteEntry> findNote(const QString& id) const;
    QString idOf(const QString& path) const;

    OutlinePanelInputs inputs_;
    SideBarTab tab_ = SideBarTab::outline;
    std::vector<OutlineNode> tree_;
    QSet<int> collapsed_;
    std::array<qreal, 3> scroll_{0, 0, 0};
    std::optional<NoteFileStat> stat_;
};
