#pragma once
// The symbol and formula panel: three tabs (LaTeX, Unicode, favourites), a
// search over the whole catalogue, category chips and a low grid of symbol
// chips, with Date and Time chips on the Unicode tab. A tap inserts through
// the host; a right-click or long press adds or removes a favourite, which
// the host keeps. Any host can show the view (SymbolFormulaPanel.qml) for it.
#include "utils/clock.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

struct SymbolFormulaPanelOptions {
    std::function<void(const QString& text, bool isLatex)> onInsert;
    QStringList favoriteIds;
    std::function<void(const QStringList& ids)> onFavoritesChanged;
    // Given: the panel shows a close button.
    std::function<void()> onClose;
    // 0 LaTeX, 1 Unicode, 2 favourites.
    int initialTab = 0;
    // What the Date and Time chips read.
    std::shared_ptr<const Clock> clock{};
};

class SymbolFormulaPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the panel's host")
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString selectedCategory READ selectedCategoryId NOTIFY changed)
    Q_PROPERTY(QVariantList categoryChips READ categoryChips NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QStringList favoriteIds READ favoriteIds NOTIFY changed)
    Q_PROPERTY(bool closable READ closable CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit SymbolFormulaPanelState(SymbolFormulaPanelOptions options, QObject* parent = nullptr);

    static int clampedTab(int tab) { return std::clamp(tab, 0, 2); }
    // "templates" on the LaTeX tab, "unicode_math" on the Unicode tab.
    static std::optional<QString> defaultCategory(int tab);
    // Month/day/year with two-digit month and day ("03/05/2025"); 24-hour "09:07".
    static QString dateText(const QDateTime& at);
    static QString timeText(const QDateTime& at);

    int currentTab() const { return currentTab_; }
    // Another tab clears the search and picks that tab's category.
    Q_INVOKABLE void setCurrentTab(int tab);
    QString query() const { return query_; }
    void setQuery(const QString& text);
    std::optional<QString> selectedCategory() const { return category_; }
    QString selectedCategoryId() const { return category_.value_or(QString()); }
    void setSelectedCategory(std::optional<QString> category);
    // A chip that is on turns off.
    Q_INVOKABLE void toggleCategory(const QString& id);
    // The chips of the tab: LaTeX categories, Unicode categories, or none.
    QVariantList categoryChips() const;
    // The grid: the search over all rows, else the tab's rows.
    QStringList rowIds() const;
    QVariantList rows() const;
    QString emptyText() const;
    // The hover text of a chip, with what a right-click will do.
    QString chipTooltip(const QString& id) const;
    QStringList favoriteIds() const { return favorites_; }
    bool closable() const { return bool(options_.onClose); }
    QVariantMap texts() const { return texts_; }
    // A new list from the host replaces the working copy.
    void setHostFavorites(const QStringList& ids);

    // A chip's row: its LaTeX as LaTeX, a Unicode row's character as text.
    Q_INVOKABLE void tapSymbol(const QString& id);
    Q_INVOKABLE void insertDate();
    Q_INVOKABLE void insertTime();
    Q_INVOKABLE void insert(const QString& text, bool isLatex);
    Q_INVOKABLE void toggleFavorite(const QString& id);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    QDateTime now() const;

    SymbolFormulaPanelOptions options_;
    int currentTab_;
    QString query_;
    std::optional<QString> category_;
    QStringList favorites_;
    QVariantMap texts_;
};

// The panel in a dialog of its own (the table cell's host): at most 520 wide,
// on the colours the host passes. Closed by the host or by a tap outside.
class SymbolFormulaPanelDialog : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showSymbolFormulaPanelDialog")
    Q_PROPERTY(SymbolFormulaPanelState* panel READ panel CONSTANT)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
public:
    SymbolFormulaPanelDialog(SymbolFormulaPanelOptions options, QColor surface, QColor ink, QObject* parent = nullptr);
    SymbolFormulaPanelState* panel() const { return panel_; }
    QColor surfaceColor() const { return surface_; }
    QColor inkColor() const { return ink_; }
    bool result() const { return true; }
    Q_INVOKABLE void dismiss();
    void escapePressed() override { dismiss(); }
    void outsideTapped() override { dismiss(); }

private:
    SymbolFormulaPanelState* panel_;
    QColor surface_;
    QColor ink_;
};

// Completes when the dialog has closed; `closer` is set to close it.
QCoro::Task<> showSymbolFormulaPanelDialog(QQuickItem* context, SymbolFormulaPanelOptions options, QColor surface,
                                           QColor ink, std::function<void()>* closer);
