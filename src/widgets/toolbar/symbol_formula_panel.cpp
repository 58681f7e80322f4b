#include "widgets/toolbar/symbol_formula_panel.h"

namespace tessik::detail_symbol_formula_panel {

QStringList uniqueInOrder(const QStringList& ids) {
    QStringList out;
    for (const QString& id : ids) {
        if (!out.contains(id)) out << id;
    }
    return out;
}

}  // namespace tessik::detail_symbol_formula_panel

SymbolFormulaPanelState::SymbolFormulaPanelState(SymbolFormulaPanelOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      currentTab_(clampedTab(options_.initialTab)),
      category_(defaultCategory(currentTab_)),
      favorites_(tessik::detail_symbol_formula_panel::uniqueInOrder(options_.favoriteIds)) {}

std::optional<QString> SymbolFormulaPanelState::defaultCategory(int tab) {
    if (tab == 0) return QStringLiteral("templates");
    if (tab == 1) return QStringLiteral("unicode_math");
    return std::nullopt;
}

void SymbolFormulaPanelState::setCurrentTab(int tab) {
    tab = clampedTab(tab);
    if (tab == currentTab_) return;
    currentTab_ = tab;
    query_.clear();
    category_ = defaultCategory(tab);
    Q_EMIT changed();
}

void SymbolFormulaPanelState::setQuery(const QString& text) {
    const QString q = text.trimmed();
    if (q == query_) return;
    query_ = q;
    Q_EMIT changed();
}

void SymbolFormulaPanelState::setSelectedCategory(std::optional<QString> category) {
    if (category == category_) return;
    category_ = std::move(category);
    Q_EMIT changed();
}

void SymbolFormulaPanelState::setHostFavorites(const QStringList& ids) {
    favorites_ = tessik::detail_symbol_formula_panel::uniqueInOrder(ids);
    Q_EMIT changed();
}

void SymbolFormulaPanelState::insert(const QString& text, bool isLatex) {
    if (options_.onInsert) options_.onInsert(text, isLatex);
}

void SymbolFormulaPanelState::toggleFavorite(const QString& id) {
    if (!favorites_.removeOne(id)) favorites_ << id;
    Q_EMIT changed();
    if (options_.onFavoritesChanged) options_.onFavoritesChanged(favorites_);
}

void SymbolFormulaPanelState::close() {
    if (options_.onClose) options_.onClose();
}
