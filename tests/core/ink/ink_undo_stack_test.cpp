#include "core/ink/ink_undo_stack.h"
#include "models/ink/ink_test_values.h"

#include <gtest/gtest.h>

namespace ink_undo_stack_test {

InkEntityDiff added(qint64 id) { return InkEntityDiff{{StrokeEntity::fromStroke(ink_test::line(id))}, {}}; }

TEST(InkUndoStack, KeepsTheLastHundredStepsAndMovesStepsBetweenTheLists) {
    InkUndoStack stack;
    EXPECT_FALSE(stack.popForUndo());
    EXPECT_FALSE(stack.popForRedo());
    EXPECT_FALSE(stack.canUndo());
    for (int i = 1; i <= 101; ++i) stack.push(added(i));
    ASSERT_EQ(stack.undoSteps().size(), 100);
    EXPECT_EQ(stack.undoSteps().first(), added(2)) << "the oldest went";
    EXPECT_EQ(stack.undoSteps().last(), added(101));

    EXPECT_EQ(stack.popForUndo(), added(101));
    EXPECT_EQ(stack.popForUndo(), added(100));
    EXPECT_TRUE(stack.canRedo());
    EXPECT_EQ(stack.redoSteps(), (QList<InkEntityDiff>{added(101), added(100)}));
    // An empty step changes neither list, the redo list included.
    stack.push(InkEntityDiff{});
    EXPECT_EQ(stack.redoSteps().size(), 2);
    EXPECT_EQ(stack.undoSteps().size(), 98);

    EXPECT_EQ(stack.popForRedo(), added(100));
    EXPECT_EQ(stack.undoSteps().last(), added(100));
    // A new step after an undo drops what could be redone.
    stack.push(added(500));
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.undoSteps().size(), 100);

    stack.clear();
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
}

TEST(InkUndoStack, RedoIsNotHeldToTheDepth) {
    InkUndoStack stack;
    for (int i = 1; i <= 100; ++i) stack.push(added(i));
    stack.popForUndo();
    stack.push(added(200));  // 100 steps again, nothing to redo
    for (int i = 0; i < 100; ++i) stack.popForUndo();
    EXPECT_EQ(stack.redoSteps().size(), 100);
    while (stack.popForRedo()) {
    }
    EXPECT_EQ(stack.undoSteps().size(), 100);
    EXPECT_EQ(stack.undoSteps().last(), added(200));
}

}  // namespace ink_undo_stack_test
