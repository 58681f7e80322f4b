#pragma once
// The editor pane's Markdown source half: the note as raw Markdown in one
// text field on ruled paper. It owns the field's value (through the field's
// text document), the change handler with smart Enter, the formatting
// actions, paste, find and replace, the context menu and selection toolbar,
// the source painter and the formula card. The pane reaches it through its
// public operations and gives it what it needs of the pane as callbacks.
#include "markdown/md_actions.h"
#include "markdown/md_math_hit.h"
#include "markdown/md_source_find.h"
#include "utils/tap_time.h"
#include "widgets/editor_pane/markdown_source_host.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickTextDocument>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class MarkdownSourceHighlighter;
class QQuickItem;
class QTextDocument;
class TimerSource;

class MarkdownSourceMode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editor pane")
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY lookChanged)
    Q_PROPERTY(double fontPixelSize READ fontPixelSize NOTIFY lookChanged)
    Q_PROPERTY(QColor fontColor READ fontColor NOTIFY lookChanged)
    Q_PROPERTY(double lineHeightPx READ lineHeightPx NOTIFY lookChanged)
    Q_PROPERTY(double baselinePx READ baselinePx NOTIFY lookChanged)
    Q_PROPERTY(bool ruled READ ruled NOTIFY lookChanged)
    Q_PROPERTY(QColor lineColor READ lineColor NOTIFY lookChanged)
    Q_PROPERTY(QString lineStyle READ lineStyle NOTIFY lookChanged)
    Q_PROPERTY(QString paperStyle READ paperStyle NOTIFY lookChanged)
    Q_PROPERTY(QColor paperColor READ paperColor NOTIFY lookChanged)
    // Paper and ink of the menus and toolbar (white paper when unset).
    Q_PROPERTY(QColor menuPaper READ menuPaper NOTIFY lookChanged)
    Q_PROPERTY(QColor menuInk READ menuInk NOTIFY lookChanged)
    // Paper and ink of the formula card (black paper when unset).
    Q_PROPERTY(QColor cardPaper READ cardPaper NOTIFY lookChanged)
    Q_PROPERTY(QColor cardInk READ cardInk NOTIFY lookChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY lookChanged)

    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY findChanged)
    Q_PROPERTY(bool searchShowReplace READ searchShowReplace NOTIFY findChanged)
    Q_PROPERTY(QString findQuery READ findQuery NOTIFY findChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY findChanged)
    Q_PROPERTY(int matchIndex READ matchIndex NOTIFY findChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY findChanged)
    // Increments when the find field is to take the focus with its text selected.
    Q_PROPERTY(int findFocusSerial READ findFocusSerial NOTIFY findChanged)

    Q_PROPERTY(bool selectionToolbarShown READ selectionToolbarShown NOTIFY selectionToolbarChanged)
    Q_PROPERTY(QRectF selectionToolbarRect READ selectionToolbarRect NOTIFY selectionToolbarChanged)
    Q_PROPERTY(QVariantList selectionToolbarButtons READ selectionToolbarButtons NOTIFY selectionToolbarChanged)

    Q_PROPERTY(bool cardShown READ cardShown NOTIFY cardChanged)
    Q_PROPERTY(QPointF cardPosition READ cardPosition NOTIFY cardChanged)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY cardChanged)
    Q_PROPERTY(QString cardTex READ cardTex NOTIFY cardChanged)
    Q_PROPERTY(bool cardDisplay READ cardDisplay NOTIFY cardChanged)
    Q_PROPERTY(double cardZoom READ cardZoom NOTIFY cardChanged)
    Q_PROPERTY(bool cardPinned READ cardPinned NOTIFY cardChanged)
    // The view's drawn height of the card, for taps outside it.
    Q_PROPERTY(double cardHeight MEMBER cardHeight_)

    Q_PROPERTY(bool formatBrushOn READ formatBrushOn NOTIFY painterChanged)
    Q_PROPERTY(bool formatBrushLocked READ formatBrushLocked NOTIFY painterChanged)

public:
    static constexpr int kPainterLockMs = 400;

    MarkdownSourceMode(MarkdownSourceHost host, std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock,
                       QObject* parent = nullptr);
    ~MarkdownSourceMode() override;

    // ---- The field -----------------------------------------------------------
    // The view's text area and its document; the text loaded last is put in.
    Q_INVOKABLE void attach(QQuickItem* field, QQuickTextDocument* document);
    Q_INVOKABLE void detach(QQuickItem* field);
    bool attached() const { return field_ != nullptr; }
    QQuickItem* field() const { return field_; }
    // The note's text, as loaded (no change handling, no host notice). The
    // field holds "\n" line ends; a text whose every line ends in "\r\n"
    // is handed back with them.
    void load(const QString& text);
    void setLook(const MarkdownSourceLook& look);
    const MarkdownSourceLook& look() const { return look_; }
    mdsource::MdTextValue value() const;
    QString text() const;
    // The text as the note stores it: the loaded text's line ends.
    QString storedText() const { return stored(text()); }
    // Stores a value the pane computed; the change handler runs after it
    // (suppressed: only the body follows).
    void setValue(const mdsource::MdTextValue& value, bool suppress = false);
    // The caret at a character offset (an outline heading's line).
    void placeCaret(int offset) { selectRange(offset, offset); }

    // ---- Editing -------------------------------------------------------------
    void apply(const mdsource::MdTransform& transform);
    // A shortcut of the source body; true when it was one.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // The field's keys that the body takes before the field does.
    Q_INVOKABLE bool wantsKey(int key, int modifiers) const;
    void dispatchFormat(const QString& name);
    void setHeading(int level);
    Q_INVOKABLE void dispatchMdCommand(const QString& name);
    void pasteUnified();
    void insertTextAtCaret(const QString& text);
    void insertPlainText(const QString& text);
    void tabIndent(bool shift);
    Q_INVOKABLE void focusField();
    Q_INVOKABLE void scrolled(double offset, double maxExtent);
    // While the rendered preview stands in for the field, nothing focuses it.
    void setPreviewShown(bool shown) { previewShown_ = shown; }
    // The field's own history, the one Ctrl+Z walks.
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    // ---- Find and replace ----------------------------------------------------
    bool searchOpen() const { return searchOpen_; }
    bool searchShowReplace() const { return searchShowReplace_; }
    QString findQuery() const { return find_.query; }
    int matchCount() const { return int(find_.matches.size()); }
    int matchIndex() const { return find_.index; }
    QString counterText() const;
    int findFocusSerial() const { return findFocusSerial_; }
    void openFind(bool withReplace);
    // From outside the field: the bar shows; its state stays.
    void activateSearchBar();
    Q_INVOKABLE void findQueryEdited(const QString& text);
    Q_INVOKABLE void replaceTextEdited(const QString& text);
    Q_INVOKABLE void findNext();
    Q_INVOKABLE void findPrev();
    Q_INVOKABLE void replaceOne();
    Q_INVOKABLE void replaceAll();
    Q_INVOKABLE void closeFind();
    const mdsource::MdFindState& findState() const { return find_; }

    // ---- Context menu and selection toolbar ------------------------------------
    // A context-menu request at a point of the field; the program's menu opens.
    Q_INVOKABLE void contextMenuAt(double x, double y);
    // The action of a menu row or toolbar button by its id.
    Q_INVOKABLE void runMenuAction(const QString& id);
    // The ids of the menu in order ("" for a divider), with labels.
    static QVariantList menuRows(bool hasSelection, bool canPaste);
    static QString fmtDate(const QDateTime& when);
    static QString fmtTime(const QDateTime& when);
    bool selectionToolbarShown() const { return toolbarShown_; }
    QRectF selectionToolbarRect() const { return toolbarRect_; }
    QVariantList selectionToolbarButtons() const;
    // A toolbar button: its action, the toolbar staying put for the change.
    Q_INVOKABLE void selectionToolbarAction(const QString& id);

    // ---- Format painter ----------------------------------------------------------
    bool formatBrushOn() const { return brushOn_; }
    bool formatBrushLocked() const { return brushLocked_; }
    // The toolbar's press, in either mode; two quick ones lock the rich
    // editor's painter, quick by the presses' input times (0 for none: then
    // by the clock).
    Q_INVOKABLE void painterPress(qint64 pressedAtMs = 0);
    // The rich editor disarmed its painter itself.
    void richPainterDisarmed();

    // ---- Formula card --------------------------------------------------------------
    bool cardShown() const { return cardShown_; }
    QPointF cardPosition() const { return cardPos_; }
    double cardWidth() const { return cardWidth_; }
    QString cardTex() const { return cardHit_ ? cardHit_->tex : QString(); }
    bool cardDisplay() const { return cardHit_ && cardHit_->display; }
    double cardZoom() const { return cardZoom_; }
    bool cardPinned() const { return cardPinned_; }
    // A tap in the field at its local point.
    Q_INVOKABLE void pointerDown(double x, double y);
    Q_INVOKABLE void pointerExit();
    Q_INVOKABLE void cardPinToggle();
    Q_INVOKABLE void cardClose();
    Q_INVOKABLE void cardDrag(double dx, double dy);
    Q_INVOKABLE void cardWheel(double dy);
    // A tap outside an unpinned card, or Escape.
    Q_INVOKABLE void cardDismissByUser();
    Q_INVOKABLE void cardHover(bool over);

    // ---- Look ------------------------------------------------------------------------
    QString fontFamily() const { return look_.fontFamily; }
    double fontPixelSize() const { return look_.fontSize; }
    QColor fontColor() const { return look_.fontColor; }
    double lineHeightPx() const { return lineHeightPx_; }
    double baselinePx() const { return baselinePx_; }
    bool ruled() const { return look_.lined && look_.paperStyle != u"grid"; }
    QColor lineColor() const;
    QString lineStyle() const { return look_.lineStyle; }
    QString paperStyle() const { return look_.paperStyle; }
    QColor paperColor() const;
    QColor menuPaper() const;
    QColor menuInk() const;
    QColor cardPaper() const;
    QColor cardInk() const;
    QVariantMap texts() const;
    // Black on light paper, white on dark.
    static QColor inkFor(const QColor& paper);
    // "Ag" laid out as the field lays out a line: its height and baseline.
    static std::pair<double, double> lineMetrics(const QString& family, double size, double factor);

Q_SIGNALS:
    void lookChanged();
    void findChanged();
    void selectionToolbarChanged();
    void cardChanged();
    void painterChanged();
    void undoChanged();
    // The program's context menu opened (tests see it; the view draws it).
    void contextMenuShown(QPointF scenePos, QVariantList rows);

private Q_SLOTS:
    void onFieldChanged();

private:
    QTextDocument* document() const;
    QString stored(const QString& fieldText) const;
    void handleChange();
    bool maybeSmartEnter();
    void updateSelectionToolbar();
    void selectRange(int base, int extent);
    void selectCurrentMatch();
    void writeText(const QString& next);
    void attemptCard(int offset);
    void placeCard(bool keepPosition);
    void dismissCard();
    QRectF caretRectInScene(int offset) const;
    QSizeF overlaySize() const;
    // An unpinned card closes on any press outside it, wherever in the window.
    void watchOutsidePresses();
    bool eventFilter(QObject* watched, QEvent* event) override;

    MarkdownSourceHost host_;
    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const Clock> clock_;
    MarkdownSourceLook look_;
    double lineHeightPx_ = 24;
    double baselinePx_ = 19.2;

    QPointer<QQuickItem> field_;
    QPointer<QQuickTextDocument> quickDocument_;
    MarkdownSourceHighlighter* highlighter_ = nullptr;
    bool focusOnAttach_ = false;
    bool previewShown_ = false;
    QString lastText_;
    // The text the host last heard of in full (title, outline, change): a
    // quiet insertion is caught up at the next change, a caret move alone
    // tells it nothing.
    QString reportedText_;
    bool crlf_ = false;
    int lastCaret_ = 0;
    bool suppress_ = false;
    bool inHandler_ = false;
    // A value stored while the field was not attached.
    mdsource::MdTextValue detachedValue_;

    bool searchOpen_ = false;
    bool searchShowReplace_ = false;
    mdsource::MdFindState find_;
    int findFocusSerial_ = 0;

    bool toolbarShown_ = false;
    QRectF toolbarRect_;
    bool toolbarCanPaste_ = false;
    bool suppressToolbarUpdate_ = false;
    bool menuOpen_ = false;

    bool brushOn_ = false;
    bool brushLocked_ = false;
    std::optional<TapTime> lastBrushTap_;
    std::optional<QString> brushPrefix_;
    std::optional<QString> brushSuffix_;

    bool cardShown_ = false;
    std::optional<mdsource::MathHit> cardHit_;
    QPointF cardPos_;
    double cardWidth_ = 0;
    double cardHeight_ = 0;
    QPointer<QObject> watchedWindow_;
    double cardZoom_ = 1.0;
    bool cardPinned_ = false;
    std::optional<QPointF> pinnedPos_;
    bool cardOver_ = false;
    bool cardOpenedByTap_ = false;
    std::unique_ptr<struct CardTimers> cardTimers_;
};
