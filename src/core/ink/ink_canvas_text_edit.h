#pragma once
// The text tool of a drawing, apart from any view: the tap that opens a new
// or stored text box, the draft every change of the edit goes to, growth by
// whole lines, the commit that stores the box as one undo step (or nothing),
// the handles that move, resize and rotate the draft, the font panel's list
// and search, the text menu's actions on the edit field, the inline
// toolbar's steps, and where each of them sits. Points are in canvas units.
//
// Threading: the UI thread.
#include "models/ink/ink_entity.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class Clipboard;
class InkCanvasSurface;

using TextBoxPtr = std::shared_ptr<const TextBoxEntity>;

enum class InkTextDragKind { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left, body, rotate };

// ---- The font panel's fixed list ----
struct InkFontGroup {
    QString key;
    int first = 0;
    int last = 0;  // inclusive
};
// The 61 families in their fixed order, whatever the system has.
const QStringList& inkFontFamilies();
const QList<InkFontGroup>& inkFontGroups();
// "Monospace" / "等宽字体", ...; an unknown key as it is.
QString inkFontGroupLabel(const QString& key);

struct InkFontPanelRow {
    enum class Kind { defaultFont, divider, header, family };
    Kind kind = Kind::family;
    QString label;
    // What a tap sets: none for the default row.
    std::optional<QString> family;
    bool chosen = false;
};
// The rows for a search (trimmed, matched without case) with this family
// chosen; empty when nothing matches ("No matching fonts").
QList<InkFontPanelRow> inkFontPanelRows(const QString& query, const std::optional<QString>& chosen);

// Lines of 1.25 font sizes, wrapped at the width as the painter wraps them.
double inkTextLayoutHeight(const QString& text, const TextBoxEntity& style, double width);

// ---- The inline toolbar's reports: a copy with one field changed ----
namespace ink_text_toolbar {
inline constexpr double kMinSize = 8;
inline constexpr double kMaxSize = 96;
// Null when the clamped size equals the current one.
TextBoxPtr step(const TextBoxEntity& box, double by);
bool boldOn(const TextBoxEntity& box);
TextBoxPtr toggleBold(const TextBoxEntity& box);
TextBoxPtr toggleItalic(const TextBoxEntity& box);
TextBoxPtr align(const TextBoxEntity& box, int textAlign);
// The family, or "System Default" / "系统默认".
QString familyLabel(const TextBoxEntity& box);
// The size rounded to a whole number.
QString sizeLabel(const TextBoxEntity& box);
}  // namespace ink_text_toolbar

// The edit field's text with its selection (start and end in characters;
// negative: no valid selection).
struct InkTextField {
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;
    int caret = 0;
    bool selectionValid() const { return selectionStart >= 0 && selectionEnd >= 0; }
    bool hasSelection() const { return selectionValid() && selectionStart != selectionEnd; }
};

class InkCanvasTextEdit {
public:
    // The edit field inside the box: inset 10, padding 6 × 4, border 1.5.
    static constexpr double kFieldInset = 10;
    static constexpr double kWidthAllowance = 35;
    static constexpr double kHeightAllowance = 31;
    static constexpr double kLineHeight = 1.25;
    static constexpr double kToolbarWidth = 360;
    static constexpr double kToolbarHeight = 36;
    static constexpr QSizeF kFontPanelSize{280, 320};
    static constexpr double kMenuWidth = 200;
    static constexpr double kMinBoxWidth = 40;
    static constexpr double kMinBoxHeight = 24;
    static constexpr double kHandleHit = 28;

    explicit InkCanvasTextEdit(InkCanvasSurface& surface);

    // The laid-out height of a text wrapped at a width in a box's style.
    // The view lays it out as the box is painted (`inkTextLayoutHeight`,
    // which needs the font engine); without it only line breaks count.
    std::function<double(const QString& text, const TextBoxEntity& style, double width)> measureHeight;

    bool editing() const { return draft_ != nullptr; }
    const TextBoxPtr& draft() const { return draft_; }
    // The stored box the edit started from; null for a new one.
    const TextBoxPtr& original() const { return original_; }
    const InkTextField& field() const { return field_; }
    // The edit field changed (typing, the menu's actions); grows the box.
    void setField(const InkTextField& field);

    // A tap of the text tool. The message for the user when nothing opens.
    QString tap(const QPointF& p);
    // The topmost box of the active layer whose unrotated box holds the point.
    TextBoxPtr hitTest(const QPointF& p) const;
    // A stored box, or a new draft when `stored` is null.
    void enter(TextBoxPtr stored, TextBoxPtr draft = nullptr);
    void commit();
    void cancel();
    // A change of the toolbar or the font panel; grows the box.
    void replaceDraft(TextBoxPtr next);
    void autoGrow();
    // The box a tap at `at` opens with a size preference: 8 ... 96.
    static QRectF newBoxRect(double sizePreference, const QPointF& at);

    // ---- The text menu and the font panel ----
    const std::optional<QPointF>& contextMenuAt() const { return menuAt_; }
    void openContextMenu(const QPointF& at);
    void closeContextMenu();
    bool fontPanelOpen() const { return fontPanelOpen_; }
    const QString& fontPanelQuery() const { return fontQuery_; }
    void toggleFontPanel();
    void closeFontPanel();
    void setFontPanelQuery(const QString& typed);
    // A row's tap: none is the default font.
    void chooseFont(const std::optional<QString>& family);
    // The menu's rows: cut, copy, paste, select all.
    bool canCut() const { return field_.hasSelection(); }
    bool canCopy() const { return field_.hasSelection(); }
    bool canSelectAll() const { return !field_.text.isEmpty(); }
    void cut(Clipboard& clipboard);
    void copy(Clipboard& clipboard);
    void paste(const QString& clipboardText);
    void selectAll();
    // Where the toolbar, the panel and the menu sit in a canvas of this size.
    bool toolbarAbove() const;
    QRectF toolbarRect(const QSizeF& canvas) const;
    QRectF fontPanelRect(const QSizeF& canvas) const;
    QRectF contextMenuRect(const QSizeF& canvas) const;

    // ---- Handles and drags ----
    // The eight resize handles in kind order, then the rotate knob, turned
    // with the box.
    QList<QPair<InkTextDragKind, QPointF>> handles() const;
    // The rotated top centre the tether starts from.
    QPointF tetherStart() const;
    // The handle within its 28 × 28 area, else the body inside the box.
    std::optional<InkTextDragKind> hit(const QPointF& p) const;
    std::optional<InkTextDragKind> dragKind() const { return dragKind_; }
    void dragStart(InkTextDragKind kind);
    // By the pointer's movement since the last update.
    void dragUpdate(const QPointF& delta);
    void dragEnd();

    static QPointF rotatePoint(const QPointF& p, const QPointF& centre, double angle);
    static QPointF inverseRotateDelta(const QPointF& v, double angle);

private:
    void resetEphemeral();
    void changed();

    InkCanvasSurface& s_;
    TextBoxPtr draft_;
    TextBoxPtr original_;
    InkTextField field_;
    std::optional<QPointF> menuAt_;
    bool fontPanelOpen_ = false;
    QString fontQuery_;
    std::optional<InkTextDragKind> dragKind_;
    std::optional<InkRect> dragStartRect_;
    std::optional<double> dragStartRotation_;
    std::optional<QPointF> dragPivot_;
    std::optional<QPointF> dragHandleStart_;
    double dragDx_ = 0;
    double dragDy_ = 0;
};
