#pragma once
// The size of a new table: rows and columns, both starting at 2. Insert
// answers the pair; Cancel or a tap outside answers nothing.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <optional>
#include <utility>

class TableSizeDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through TableSizeDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QColor paperColor READ paperColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(int rows READ rows NOTIFY changed)
    Q_PROPERTY(int columns READ columns NOTIFY changed)
public:
    static constexpr int kInitialCount = 2;

    // The panel in the note's paper colour, its text in the paper's ink.
    explicit TableSizeDialogState(QColor paper, QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    QColor paperColor() const { return paper_; }
    QColor inkColor() const { return ink_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    std::optional<std::pair<int, int>> result() const { return result_; }

    // Every edit of a field: its whole number, or 2 when it is not one.
    Q_INVOKABLE void editRows(const QString& text);
    Q_INVOKABLE void editColumns(const QString& text);
    Q_INVOKABLE void insert();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    QVariantMap texts_;
    QColor paper_;
    QColor ink_;
    int rows_ = kInitialCount;
    int columns_ = kInitialCount;
    std::optional<std::pair<int, int>> result_;
};

namespace TableSizeDialog {
// Over a black barrier at 18 %; none when dismissed or not shown.
QCoro::Task<std::optional<std::pair<int, int>>> show(QQuickItem* context, QColor paper);
}
