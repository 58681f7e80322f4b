// The size of a new table: what the user types comes back on Insert, read
// as a whole number or 2; Cancel gives nothing.
#include "dialog_view_fixture.h"

#include "widgets/dialogs/table_size_dialog.h"

namespace table_size_dialog_test {

using Size = std::optional<std::pair<int, int>>;

TEST(TableSizeDialogState, FieldsReadWholeNumbersElseTwo) {
    struct Case {
        QString rows;
        QString columns;
        Size expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("3"), QStringLiteral("5"), std::make_pair(3, 5)},
        {QStringLiteral(" 7 "), QStringLiteral("x"), std::make_pair(7, 2)},
        {QString(), QStringLiteral("2.5"), std::make_pair(2, 2)},
        // The table itself makes a count below 1 one.
        {QStringLiteral("0"), QStringLiteral("-4"), std::make_pair(0, -4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.toStdString() + " x " + c.columns.toStdString());
        TableSizeDialogState d(QColor(QStringLiteral("#FFF8E7")));
        EXPECT_EQ(d.rows(), 2);
        EXPECT_EQ(d.columns(), 2);
        d.editRows(c.rows);
        d.editColumns(c.columns);
        d.insert();
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(d.result(), c.expected);
    }
    TableSizeDialogState dismissed{QColor(Qt::white)};
    dismissed.editRows(QStringLiteral("9"));
    dismissed.outsideTapped();
    EXPECT_EQ(dismissed.result(), std::nullopt);
    // Dark paper gets light ink.
    EXPECT_GT(TableSizeDialogState(QColor(QStringLiteral("#1B1C18"))).inkColor().lightness(), 200);
}

TEST_F(DialogViewTest, TableSizeDialogAnswersWhatWasTyped) {
    openWindow(900, 700);
    struct Case {
        const char* what;
        QString rows;     // typed over the rows field, which has the focus
        const char* button;
        Size expected;
    };
    const QList<Case> cases = {
        {"four rows", QStringLiteral("4"), "insertButton", std::make_pair(4, 2)},
        {"Enter in the field", QStringLiteral("6"), nullptr, std::make_pair(6, 2)},
        {"cancel", QStringLiteral("9"), "cancelButton", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = TableSizeDialog::show(page(), QColor(QStringLiteral("#FFF8E7")));
        shown();
        ASSERT_TRUE(top<TableSizeDialogState>());
        EXPECT_EQ(find(QStringLiteral("columnsField"))->property("text").toString(), QStringLiteral("2"));
        key(Qt::Key_A, Qt::ControlModifier);
        type(c.rows);
        if (c.button) click(find(QString::fromLatin1(c.button)));
        else key(Qt::Key_Return);
        EXPECT_EQ(runSync(std::move(task)), c.expected);
        EXPECT_TRUE(goneSoon(QStringLiteral("tableSizeDialog")));
    }
}

}  // namespace table_size_dialog_test
