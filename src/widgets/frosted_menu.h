#pragma once
// Frosted popup menus: the entry model, the placement next to an anchor and
// the one-menu-at-a-time rule. The overlay view only draws what this decides.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/QQmlComponent>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <optional>

class FrostedMenuEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant value MEMBER value NOTIFY changed)
    Q_PROPERTY(QString label MEMBER label NOTIFY changed)
    Q_PROPERTY(QString icon MEMBER icon NOTIFY changed)
    Q_PROPERTY(bool enabled MEMBER enabled NOTIFY changed)
    Q_PROPERTY(bool checked MEMBER checked NOTIFY changed)
    Q_PROPERTY(QFont textStyle MEMBER textStyle NOTIFY changed)
    Q_PROPERTY(bool hasTextStyle MEMBER hasTextStyle NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER color NOTIFY changed)
    Q_PROPERTY(QColor iconColor MEMBER iconColor NOTIFY changed)
    Q_PROPERTY(QString shortcut MEMBER shortcut NOTIFY changed)
    Q_PROPERTY(QQmlComponent* row MEMBER row NOTIFY changed)
    Q_PROPERTY(QQmlComponent* builder MEMBER builder NOTIFY changed)
    Q_PROPERTY(bool isDivider MEMBER isDivider NOTIFY changed)
    Q_PROPERTY(bool isHeader MEMBER isHeader NOTIFY changed)
    Q_PROPERTY(double minHeight MEMBER minHeight NOTIFY changed)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
public:
    enum Kind { Custom, Divider, ReadyMade, Header, Ordinary };
    Q_ENUM(Kind)

    using QObject::QObject;
    static FrostedMenuEntry* divider(QObject* parent = nullptr);
    static FrostedMenuEntry* header(const QString& label, const QString& icon = {}, QObject* parent = nullptr);

    // Decided in this order: custom row, divider, ready-made row, header, ordinary row.
    Kind kind() const;
    // Only enabled ordinary rows can be chosen by a tap.
    bool choosable() const { return kind() == Ordinary && enabled; }

    QVariant value;
    QString label;
    QString icon;
    bool enabled = true;
    bool checked = false;
    QFont textStyle;
    bool hasTextStyle = false;
    QColor color;      // invalid: none
    QColor iconColor;  // invalid: none
    QString shortcut;
    QQmlComponent* row = nullptr;
    QQmlComponent* builder = nullptr;
    bool isDivider = false;
    bool isHeader = false;
    // An ordinary row's least height (0: as tall as its label needs).
    double minHeight = 0;

Q_SIGNALS:
    void changed();
};

namespace frosted_menu {

constexpr double kMargin = 8;

double estimatedHeight(const QList<FrostedMenuEntry::Kind>& kinds);

struct Placement {
    double left = 0;
    double top = 0;
    double maxHeight = 0;
    double placementHeight = 0;
};
Placement place(const QRectF& anchor, const QSizeF& overlay, double estimatedHeight, double width, QPointF offset,
                std::optional<double> menuMaxHeight);
// The menu's width: the one asked for, or wider where a row's label needs
// it (`natural`), as far as the overlay leaves room.
double fittedWidth(double requested, double natural, double overlayWidth);

// Colours of an ordinary row: label and icon.
QColor labelColor(const FrostedMenuEntry& e, const QColor& onSurface);
QColor iconColor(const FrostedMenuEntry& e, const QColor& onSurface);

}  // namespace frosted_menu

// One open menu: its entries, colours and placement, and the result it ends with.
class FrostedMenuController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through FrostedMenus.showFrostedMenu")
    Q_PROPERTY(QList<FrostedMenuEntry*> entries READ entries CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(double width READ width NOTIFY placementChanged)
    Q_PROPERTY(double left READ left NOTIFY placementChanged)
    Q_PROPERTY(double top READ top NOTIFY placementChanged)
    Q_PROPERTY(double maxHeight READ maxHeight NOTIFY placementChanged)
    Q_PROPERTY(double estimatedHeight READ estimatedHeight NOTIFY placementChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY finished)
    Q_PROPERTY(QQuickItem* panel READ panel WRITE setPanel NOTIFY panelChanged)
public:
    struct Options {
        std::optional<QPointF> globalPosition;
        std::optional<double> menuMaxHeight;
        QPointF offset{0, 6};
        double width = 220;
    };

    FrostedMenuController(QList<FrostedMenuEntry*> entries, QColor surface, QColor onSurface, Options options,
                          QObject* parent = nullptr);
    ~FrostedMenuController() override;

    // Those still there: an entry's owner may go while the menu is open
    // (which closes it, below).
    QList<FrostedMenuEntry*> entries() const;
    QColor surface() const { return surface_; }
    QColor onSurface() const { return onSurface_; }
    double width() const { return width_; }
    double left() const { return placement_.left; }
    double top() const { return placement_.top; }
    double maxHeight() const { return placement_.maxHeight; }
    double estimatedHeight() const;
    bool closed() const { return closed_; }
    QQuickItem* panel() const { return panel_; }
    void setPanel(QQuickItem* item);

    // Anchor and overlay size in overlay coordinates; recomputes placement.
    void layout(const QRectF& anchor, const QSizeF& overlay);
    // The widest row's natural width, as the view measured it: the menu
    // widens to it and is placed again.
    Q_INVOKABLE void fitContent(double naturalWidth);
    // The rows' whole height once laid out: a custom row (a colour or size
    // popover) is far taller than any estimate, and placed by the estimate it
    // ran off the window's foot when opened low.
    Q_INVOKABLE void fitContentHeight(double height);

    // The menu that is open now, if any.
    static FrostedMenuController* openMenu();

    Q_INVOKABLE void select(const QVariant& value);
    Q_INVOKABLE void dismiss();
    // A tap on a row: closes with its value only when it can be chosen.
    Q_INVOKABLE void activate(int index);

    void attachTo(QQuickItem* overlay, QQuickItem* view);

Q_SIGNALS:
    // value is invalid when the menu was dismissed.
    void finished(const QVariant& value);
    void placementChanged();
    void panelChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void close(const QVariant& value);

    QList<QPointer<FrostedMenuEntry>> entries_;
    QColor surface_;
    QColor onSurface_;
    Options options_;
    frosted_menu::Placement placement_;
    double width_ = 0;
    double naturalWidth_ = 0;
    double contentHeight_ = 0;
    QRectF anchor_;
    QSizeF overlay_;
    bool closed_ = false;
    QPointer<QQuickItem> panel_;
    QPointer<QQuickItem> view_;
    QPointer<QObject> window_;
};

// The entry points as seen from QML.
class FrostedMenus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // options: globalPosition (point), menuMaxHeight, offset (point), width.
    // Returns the open menu, or null when it cannot be anchored.
    Q_INVOKABLE FrostedMenuController* showFrostedMenu(QQuickItem* context, const QVariantList& entries,
                                                       const QColor& onSurface, const QColor& surface,
                                                       const QVariantMap& options = {});
    Q_INVOKABLE FrostedMenuEntry* entry(const QVariantMap& fields);
    Q_INVOKABLE FrostedMenuEntry* divider();
    Q_INVOKABLE FrostedMenuEntry* header(const QString& label, const QString& icon = {});
    Q_INVOKABLE bool isMenuOpen() const { return FrostedMenuController::openMenu() != nullptr; }
    // {label, icon} colours of an ordinary row.
    Q_INVOKABLE QVariantMap rowColors(FrostedMenuEntry* entry, const QColor& onSurface) const;
};

// C++ callers: completes `done` with the chosen value (invalid when dismissed
// or not opened). Returns the open menu or nullptr.
FrostedMenuController* showFrostedMenu(QQuickItem* context, const QList<FrostedMenuEntry*>& entries,
                                       const QColor& onSurface, const QColor& surface,
                                       const FrostedMenuController::Options& options,
                                       std::function<void(const QVariant&)> done);
