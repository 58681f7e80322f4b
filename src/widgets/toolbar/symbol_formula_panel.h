#pragma once
// The symbol and formula panel's state: three tabs (LaTeX, Unicode,
// favourites), the search text, the category chip and the panel's working
// copy of the favourites. Inserting and favouriting go to the host, which
// keeps the favourites.
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <algorithm>
#include <functional>
#include <optional>

struct SymbolFormulaPanelOptions {
    std::function<void(const QString& text, bool isLatex)> onInsert;
    QStringList favoriteIds;
    std::function<void(const QStringList& ids)> onFavoritesChanged;
    // Given: the panel shows a close button.
    std::function<void()> onClose;
    // 0 LaTeX, 1 Unicode, 2 favourites.
    int initialTab = 0;
};

class SymbolFormulaPanelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QStringList favoriteIds READ favoriteIds NOTIFY changed)
    Q_PROPERTY(bool closable READ closable CONSTANT)
public:
    explicit SymbolFormulaPanelState(SymbolFormulaPanelOptions options, QObject* parent = nullptr);

    static int clampedTab(int tab) { return std::clamp(tab, 0, 2); }
    // "templates" on the LaTeX tab, "unicode_math" on the Unicode tab.
    static std::optional<QString> defaultCategory(int tab);

    int currentTab() const { return currentTab_; }
    // Another tab clears the search and picks that tab's category.
    void setCurrentTab(int tab);
    QString query() const { return query_; }
    void setQuery(const QString& text);
    std::optional<QString> selectedCategory() const { return category_; }
    void setSelectedCategory(std::optional<QString> category);
    QStringList favoriteIds() const { return favorites_; }
    bool closable() const { return bool(options_.onClose); }
    // A new list from the host replaces the working copy.
    void setHostFavorites(const QStringList& ids);

    Q_INVOKABLE void insert(const QString& text, bool isLatex);
    Q_INVOKABLE void toggleFavorite(const QString& id);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    SymbolFormulaPanelOptions options_;
    int currentTab_;
    QString query_;
    std::optional<QString> category_;
    QStringList favorites_;
};
