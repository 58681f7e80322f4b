// A tag dropped on another tag or on the root bar, applied to a vault's tag
// files and read back from "tag_graph_v2.json" with jq; and the row's
// accept test with the keys of the last move.
#include "core/tags/tag_files.h"
#include "core/tags/tag_service.h"
#include "support/coro.h"
#include "ui/tag_center/widgets/tag_drop.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tag_drop_test {

// X, Y, B roots; A under X then Y; C under A; D under C.
struct DropFixture {
    QTemporaryDir dir;
    TagServiceV2 store;
    QStringList snacks;
    int done = 0;

    DropFixture() {
        runSync(store.loadWithFiles(TagFiles::forVaultFolder(dir.path())));
        for (const char* id : {"X", "Y", "B", "A", "C", "D"}) store.graph().addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
        store.graph().addParent(QStringLiteral("A"), QStringLiteral("Y"));
        store.graph().addParent(QStringLiteral("A"), QStringLiteral("X"));
        store.graph().addParent(QStringLiteral("C"), QStringLiteral("A"));
        store.graph().addParent(QStringLiteral("D"), QStringLiteral("C"));
        runSync(store.saveStyles());
    }
    tag_center::TagActionContext context() {
        tag_center::TagActionContext c;
        c.store = &store;
        c.mountedTest = [] { return true; };
        c.snack = [this](const QString& text, bool, int) { snacks << text; };
        return c;
    }
    void drop(const QString& tag, std::optional<QString> target, bool append) {
        std::function<void()> onDone = [this] { ++done; };
        runSync(tag_center::handleTagDrop(context(), tag, std::move(target), onDone, append));
    }
    QString jq(const QString& filter) const {
        QProcess p;
        p.start(QStringLiteral("jq"), {QStringLiteral("-c"), filter, dir.filePath(QStringLiteral("tag_graph_v2.json"))});
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
};

TEST(TagDropTest, EachKindOfDropOnTheStoredGraph) {
    setInterfaceChinese(false);
    struct Case {
        const char* tag;
        const char* target;  // null: the root bar
        bool append;
        const char* parentsRead;  // jq of the dragged tag's parents afterwards
        const char* snack;        // null: none
        bool saved;
    };
    const Case cases[] = {
        {"A", "B", false, R"(["B"])", R"(Added "A" to "B")", true},
        {"A", "B", true, R"(["B","X","Y"])", R"(Added "A" to "B")", true},
        {"A", nullptr, false, "null", R"(Set "A" as root tag)", true},
        {"B", nullptr, false, "null", R"(Set "B" as root tag)", true},
        {"A", "Y", true, R"(["X","Y"])", R"("Y" is already a membership)", false},
        {"A", "C", false, R"(["X","Y"])", "Cannot add: would create a cycle", false},
        {"A", "D", true, R"(["X","Y"])", "Cannot add: would create a cycle", false},
        {"A", "A", false, R"(["X","Y"])", "Cannot add: would create a cycle", false},
        {"gone", "B", false, R"(["X","Y"])", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " -> " + (c.target ? c.target : "root") + (c.append ? " with Ctrl" : ""));
        DropFixture f;
        const QString before = f.jq(QStringLiteral(".tags"));
        f.drop(QString::fromLatin1(c.tag),
               c.target ? std::optional<QString>(QString::fromLatin1(c.target)) : std::nullopt, c.append);
        const QString dragged = QString::fromLatin1(c.tag) == QLatin1String("gone") ? QStringLiteral("A") : QString::fromLatin1(c.tag);
        EXPECT_EQ(f.jq(QStringLiteral(".tags.%1.parents").arg(dragged)), QString::fromUtf8(c.parentsRead));
        EXPECT_EQ(f.done, c.saved ? 1 : 0);
        EXPECT_EQ(f.snacks, c.snack ? QStringList{QString::fromUtf8(c.snack)} : QStringList());
        if (!c.saved) {
            EXPECT_EQ(f.jq(QStringLiteral(".tags")), before) << "a refused drop writes nothing";
        }
    }
}

TEST(TagDropTest, AnUnmountedViewShowsNothingButTheDropIsStillSaved) {
    DropFixture f;
    tag_center::TagActionContext c = f.context();
    c.mountedTest = [] { return false; };
    std::function<void()> onDone = [&f] { ++f.done; };
    runSync(tag_center::handleTagDrop(c, QStringLiteral("C"), QStringLiteral("B"), onDone, false));
    EXPECT_EQ(f.jq(QStringLiteral(".tags.C.parents")), QStringLiteral(R"(["B"])"));
    EXPECT_EQ(f.done, 1);
    EXPECT_TRUE(f.snacks.isEmpty());
}

TEST(TagDropTest, TheRowTestsAncestorsOnlyWithTheKeysOfTheLastMove) {
    DropFixture f;
    struct Case {
        const char* dragged;
        const char* row;
        bool ctrl;
        bool accepts;
    };
    const Case cases[] = {
        {"A", "A", false, false},  // never on itself
        {"A", "A", true, false},
        {"A", "D", false, true},   // a plain move is refused only at the drop
        {"A", "D", true, false},   // D is below A through C
        {"X", "C", true, false},   // through A's second parent as well
        {"C", "X", true, true},
        {"B", "gone", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " over " + c.row + (c.ctrl ? " with Ctrl" : ""));
        EXPECT_EQ(tag_center::rowAcceptsTag(f.store, QString::fromLatin1(c.dragged), QString::fromLatin1(c.row), c.ctrl),
                  c.accepts);
    }
}

}  // namespace tag_drop_test
