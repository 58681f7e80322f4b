// A wait for an item over a scripted run of maps: when it settles, and what a
// wait that has not says was left unmet.
#include "journeys/journey.h"

#include <gtest/gtest.h>

namespace journeys::item_wait_test {

// One frame of the application as a map: the field where it is (or none),
// shown or not, focused or not, in a window placed at `windowX`.
struct Frame {
    bool present = true;
    bool visible = true;
    bool active = true;
    int y = 266;
    bool focus = true;
    int windowX = 120;
};

ItemMap mapOf(const Frame& f) {
    QByteArray items;
    if (f.present) {
        items = QStringLiteral(R"({"name":"field","x":443,"y":%1,"width":292,"height":35,)"
                               R"("visible":%2,"enabled":true,"focus":%3})")
                    .arg(f.y)
                    .arg(f.visible ? "true" : "false", f.focus ? "true" : "false")
                    .toUtf8();
    }
    const QByteArray text = QStringLiteral(R"({"answered":1,"windows":[{"id":7,"x":%1,"y":45,"width":1200,"height":765,)"
                                           R"("active":%2,"items":[%3]}]})")
                                .arg(f.windowX)
                                .arg(f.active ? "true" : "false", QString::fromUtf8(items))
                                .toUtf8();
    const std::optional<ItemMap> m = ItemMap::fromText(text);
    EXPECT_TRUE(m) << text.constData();
    return m.value_or(ItemMap());
}

// No such item yet; the item a little lower than a `Frame{}` shows it.
Frame absentFrame() {
    Frame f;
    f.present = false;
    return f;
}
Frame lowerFrame() {
    Frame f;
    f.y = 270;
    return f;
}

struct Case {
    const char* what;
    QList<Frame> frames;
    int settlesAt;          // the map that settles it, -1 for none
    const char* unmet;      // what the message says at the end when none does
};

TEST(ItemWait, SettlesOnTwoAlikeMapsOrSaysWhatWasLeftUnmet) {
    const Frame ok;
    Frame hidden;
    hidden.visible = false;
    const Frame absent = absentFrame();
    Frame inactive;
    inactive.active = false;
    Frame unfocused;
    unfocused.focus = false;
    const Frame lower = lowerFrame();
    Frame moved;
    moved.windowX = 140;
    const QList<Case> cases{
        {"shown twice in one place", {ok, ok}, 1, ""},
        {"shown after it opened", {absent, hidden, ok, ok}, 3, ""},
        {"an inactive window, then active", {inactive, inactive, ok, ok}, 3, ""},
        {"still sliding in, then at rest", {lower, ok, ok}, 2, ""},
        {"never in the map", {absent, absent}, -1, "the last map had no such item"},
        {"there but hidden", {ok, hidden}, -1, "the last map had it hidden"},
        {"its window never active", {ok, inactive, inactive}, -1, "its window was not active"},
        {"never as the wait asks", {unfocused, unfocused}, -1, "it was shown but not yet as the wait asks"},
        {"only the last map had it all", {absent, inactive, ok}, -1, "no second map came to agree on its place"},
        {"a place never at rest", {ok, lower, ok, lower}, -1, "its place kept changing: last places 443,266 292x35"},
        {"a window that kept moving", {ok, moved, ok}, -1, "in a window at 140,45 1200x765"},
        {"no map at all", {}, -1, "no map came"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemWait wait(QStringLiteral("field"), [](const Item& i) { return i.focus; });
        int settled = -1;
        for (int k = 0; k < c.frames.size() && settled < 0; ++k) {
            if (const std::optional<Item> item = wait.offer(mapOf(c.frames[k]))) {
                settled = k;
                EXPECT_EQ(item->rect, QRect(443, c.frames[k].y, 292, 35));
            }
        }
        EXPECT_EQ(settled, c.settlesAt);
        if (c.settlesAt < 0) {
            EXPECT_TRUE(wait.unmet().contains(QLatin1String(c.unmet))) << wait.unmet().toStdString();
        }
    }
}

TEST(ItemWait, CountsTheMapsAndNamesTheInactiveWindow) {
    ItemWait wait(QStringLiteral("field"), {});
    Frame inactive;
    inactive.active = false;
    for (const Frame& f : {Frame{}, inactive, inactive}) EXPECT_FALSE(wait.offer(mapOf(f)));
    EXPECT_TRUE(wait.unmet().contains(QStringLiteral("(3 maps read, 1 of them with it shown, active and ready)")))
        << wait.unmet().toStdString();
    EXPECT_EQ(wait.inactiveWindow(), std::optional<quint64>(7));
    EXPECT_FALSE(wait.placeLeft());
    EXPECT_FALSE(wait.offer(mapOf(Frame{})));
    EXPECT_TRUE(wait.placeLeft());
}

// The time runs out after `timeUpAfter` maps were read: a map that had it all
// as it did gets one more, and only that.
TEST(ItemWait, AMapThatHadItAllAsTheTimeRanOutGetsOneMore) {
    const Frame absent = absentFrame();
    const Frame lower = lowerFrame();
    struct Run {
        const char* what;
        QList<Frame> frames;
        int timeUpAfter;
        bool settles;
        int read;
        int rests;  // between maps, only after one that lacked it
        const char* unmet;
    };
    const QList<Run> runs{
        {"the first map with it came last", {absent, absent, Frame{}, Frame{}, Frame{}}, 3, true, 4, 2, ""},
        {"it moved in the one more", {absent, Frame{}, lower, lower}, 2, false, 3, 1, "its place kept changing"},
        {"the last map lacked it", {absent, absent, Frame{}, Frame{}}, 2, false, 2, 2, "the last map had no such item"},
        {"settled before the time ran out", {Frame{}, Frame{}, Frame{}}, 5, true, 2, 0, ""},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        ItemWait wait(QStringLiteral("field"), {});
        int read = 0;
        int rests = 0;
        const std::optional<Item> item = wait.run([&] { return mapOf(r.frames.value(read++)); },
                                                  [&] { return read >= r.timeUpAfter; }, [&] { ++rests; });
        EXPECT_EQ(item.has_value(), r.settles);
        EXPECT_EQ(read, r.read);
        EXPECT_EQ(rests, r.rests);
        if (!r.settles) {
            EXPECT_TRUE(wait.unmet().contains(QLatin1String(r.unmet))) << wait.unmet().toStdString();
        }
    }
}

// A wait on whole maps for the field to stay put over two of them, as the
// journeys wait for a row before clicking it: the map after the one that came
// as the time ran out is read too.
TEST(MapWait, ReadsOneMapMoreOnceTheTimeIsUp) {
    const Frame absent = absentFrame();
    const Frame lower = lowerFrame();
    struct Run {
        const char* what;
        QList<Frame> frames;
        int timeUpAfter;
        bool done;
        int read;
        int rests;  // after each map read in time that did not end it
    };
    const QList<Run> runs{
        {"the first map with it came as the time ran out", {absent, absent, Frame{}, Frame{}, Frame{}}, 3, true, 4, 3},
        {"it moved in the one more", {absent, Frame{}, lower, lower}, 2, false, 3, 2},
        {"at rest in time", {Frame{}, Frame{}, Frame{}}, 5, true, 2, 1},
        {"the time up before the first map", {Frame{}, Frame{}}, 0, false, 1, 0},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        int read = 0;
        int rests = 0;
        std::optional<Item> hit, before;
        ItemMap last;
        const bool done = readMapsUntil(
            last, [&] { return mapOf(r.frames.value(read++)); },
            [&](const ItemMap& m) {
                before = std::exchange(hit, m.shown(QStringLiteral("field")));
                return hit && before && hit->rect == before->rect;
            },
            [&] { return read >= r.timeUpAfter; }, [&] { ++rests; });
        EXPECT_EQ(done, r.done);
        EXPECT_EQ(read, r.read);
        EXPECT_EQ(rests, r.rests);
        EXPECT_EQ(last.shown(QStringLiteral("field")).has_value(), r.frames.value(read - 1).present);
    }
}

}  // namespace journeys::item_wait_test
