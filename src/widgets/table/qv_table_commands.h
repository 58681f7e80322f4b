#pragma once
// What the table's menus hold and what their entries and the table's keys
// do: the actions menu in its sections, the cell menu, the cell editor's
// short menu, the formatting of the selected cells and the structural edits
// (rows, columns, merges, sorting, clearing, the clipboard).
#include "utils/json.h"
#include "widgets/table/qv_table_types.h"

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <memory>
#include <optional>

class QVTableContext;

class QVTableCommands {
public:
    explicit QVTableCommands(QVTableContext& table);
    ~QVTableCommands();
    QVTableCommands(const QVTableCommands&) = delete;
    QVTableCommands& operator=(const QVTableCommands&) = delete;

    // ---- Menus ----
    void showTableActionsMenu(QPointF global, bool columnOps, bool tableAlign, bool rowOps, bool style, bool size,
                              bool showSortOps = false);
    void showTableGlobalContextMenu(QPointF global);
    void showColumnHeaderContextMenu(QPointF global);
    void showRowHeaderContextMenu(QPointF global);
    void showCellContextMenu(QPointF global, bool inlineEditing = false);
    // A menu is shown: the table stays active and keeps its selection.
    bool menuOpen() const { return menuOpen_; }
    // The ids of the table actions menu.
    void runTableAction(const QString& id);
    void handleCellMenuAction(const QString& id);

    // ---- Formatting ----
    void setSelectedCellsColor(std::optional<QColor> color);
    void setSelectedCellsFontColor(std::optional<QColor> color);
    void setSelectedCellsFontSize(std::optional<double> factor);
    void toggleZebraStripes();
    bool zebraStripes() const { return zebraStripes_; }

    // ---- Structural operations ----
    void addRowBeforeActive();
    void addRowAfterActive();
    void addColBeforeActive();
    void addColAfterActive();
    void removeActiveRow();
    void removeActiveCol();
    void moveRowTo(int from, int to);
    void moveColumnTo(int from, int to);
    void duplicateActiveRow();
    bool canMerge() const;
    bool canUnmerge() const;
    void mergeSelectedCells();
    void unmergeActiveCell();
    void sortColumnAscending();
    void sortColumnDescending();
    void clearSelectedCells();
    void cutSelectedCells();
    void copySelectionToClipboard();
    void pasteFromClipboard();
    void exportTableAsCSV();
    // The editor's caret leaves the table before an edit that rebuilds it.
    void prepareForStructuralEdit();

private:
    void setSelectedCellsValue(const char* key, std::optional<Json> value);
    QString nodeId() const;
    int rows() const;
    int cols() const;

    QVTableContext& table_;
    bool menuOpen_ = false;
    bool zebraStripes_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
