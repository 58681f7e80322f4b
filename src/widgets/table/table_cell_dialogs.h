#pragma once
// The dialogs a table cell opens while it is edited: the math editor and the
// symbol panel, whose choices go in at the cell editor's caret, and the note
// that a tapped link was copied. The table component owns one.
#include "widgets/dialogs/math_edit_dialog.h"
#include "widgets/toolbar/symbol_formula_panel.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace table {
class QVTableEditHost;
}

// What the dialogs need of the component that opens them.
class TableCellEditorPort {
public:
    virtual ~TableCellEditorPort() = default;
    virtual bool mounted() const = 0;
    // A cell is edited in place.
    virtual bool editingInline() const = 0;
    virtual void insertTextAtCursor(const QString& text) = 0;
    virtual void focusCellEditor() = 0;
};

struct TableMenuColors {
    QColor surface;
    QColor ink;
    QColor faintInk;
};

// Filled by whoever shows the symbol panel, so that a choice can close it.
struct TableDialogCloser {
    std::function<void()> close;
};

class TableCellDialogs {
public:
    using MathPresenter = std::function<QCoro::Task<std::optional<MathEditDialogResult>>(MathEditDialogOptions)>;
    // Completes once the panel's dialog has closed.
    using SymbolPresenter =
        std::function<QCoro::Task<>(SymbolFormulaPanelOptions, TableMenuColors, std::shared_ptr<TableDialogCloser>)>;

    // Both over the window of `context`.
    explicit TableCellDialogs(QQuickItem* context = nullptr);

    MathPresenter showMath;
    SymbolPresenter showSymbols;
    std::function<void(const QString& text, int ms)> showSnack;

    // Set while either dialog is open: the cell editor losing focus then does
    // not commit it.
    bool cellDialogOpen() const { return dialogOpen_; }

    // A formula from the math editor goes in as "$latex$", block or not.
    QCoro::Task<> openMathEditDialogForCell(TableCellEditorPort& cell, TableMenuColors colors);
    // The panel on its Unicode tab with the editor's LaTeX favourites.
    QCoro::Task<> openSymbolPanelForCell(TableCellEditorPort& cell, table::QVTableEditHost& host, TableMenuColors colors);
    // Copies the link; no browser opens.
    void openUrl(TableCellEditorPort& cell, const QString& url);

private:
    bool dialogOpen_ = false;
    // The dialogs outlive the table that opened them (they belong to the
    // window): what they answer after the table has gone goes nowhere.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
