#pragma once
// How the table's menus are shown: their items as frosted menu entries over
// the table (picker rows as small QML rows), in the colours of the note's
// paper, completing with the chosen id or none when dismissed. Tests hand in
// a presenter of their own.
#include "widgets/table/qv_table_menus.h"

#include <QtCore/QPointF>
#include <QtGui/QColor>

#include <functional>
#include <optional>

class QVTableContext;

class QVTableMenuPresenter {
public:
    using Show = std::function<void(const QList<QVTableMenuItem>& items, double width, QPointF global,
                                    std::function<void(std::optional<QString>)> done)>;
    struct Colors {
        QColor surface;
        QColor ink;
        QColor faintInk;
        QColor panel;
    };

    explicit QVTableMenuPresenter(QVTableContext& table);

    // Shows the menus instead of the frosted menu.
    void setShow(Show show) { show_ = std::move(show); }
    // `columnAlign` is the active column's alignment, which the align picker marks.
    void present(const QList<QVTableMenuItem>& items, double width, QPointF global, int columnAlign,
                 std::function<void(std::optional<QString>)> done);
    Colors colors() const;

private:
    QVTableContext& table_;
    Show show_;
};
