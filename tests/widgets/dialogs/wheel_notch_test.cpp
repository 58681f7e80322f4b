// The wheel notches the dialog tests turn: each one scrolls a list, also one
// that no press has reached yet. A list reads a notch's speed from its time
// since the last one, and without a time of its own every notch after the
// first came at "no time since" and was dropped.
#include "dialog_view_fixture.h"

namespace wheel_notch_test {

TEST_F(DialogViewTest, EveryWheelNotchScrollsAListNoPressHasReached) {
    ASSERT_TRUE(load(QByteArrayLiteral(R"(
import QtQuick
Window {
    width: 400; height: 300
    Flickable {
        objectName: "list"
        anchors.fill: parent
        contentHeight: rows.height
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: rows
            Repeater {
                model: 60
                Rectangle { objectName: "row_" + index; width: 400; height: 50; color: index % 2 ? "#DDD" : "#FFF" }
            }
        }
    }
}
)")));
    settle(80);
    scrollTo(find(QStringLiteral("row_16")));
    const double down = find(QStringLiteral("list"))->property("contentY").toDouble();
    EXPECT_GT(down, 500);
    scrollTo(find(QStringLiteral("row_2")));
    EXPECT_LT(find(QStringLiteral("list"))->property("contentY").toDouble(), down) << "and back up";
}

}  // namespace wheel_notch_test
