// The tree's row model: each build reaches the view as the rows gone, added,
// moved and changed, never as a fresh list, so the rows an edit did not touch
// keep their delegates.
#include "ui/tag_center/views/tag_tree_rows.h"

#include <gtest/gtest.h>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

namespace tessik::detail_tag_tree_rows_test {

QVariantList rowsOf(const QStringList& lines) {
    // "a" is a tag row; "a=2" a tag row with a count of 2; "[kind]" a fixed row.
    QVariantList out;
    for (const QString& s : lines) {
        if (s.startsWith(u'[')) {
            out << QVariantMap{{QStringLiteral("kind"), s.mid(1, s.size() - 2)}};
            continue;
        }
        const QStringList parts = s.split(u'=');
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("tag")},
                           {QStringLiteral("tagId"), parts.first()},
                           {QStringLiteral("childCount"), parts.value(1, QStringLiteral("0")).toInt()}};
    }
    return out;
}

QStringList shown(const TagTreeRows& model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QVariantMap r = model.data(model.index(i), Qt::UserRole + 1).toMap();
        const QString kind = r.value(QStringLiteral("kind")).toString();
        if (kind != QLatin1String("tag")) {
            out << QStringLiteral("[%1]").arg(kind);
            continue;
        }
        const int n = r.value(QStringLiteral("childCount")).toInt();
        out << r.value(QStringLiteral("tagId")).toString() + (n ? QStringLiteral("=%1").arg(n) : QString());
    }
    return out;
}

}  // namespace tessik::detail_tag_tree_rows_test

using namespace tessik::detail_tag_tree_rows_test;

TEST(TagTreeRowsTest, EachBuildArrivesAsItsDifference) {
    struct Step {
        const char* what;
        QStringList to;
        int inserted, removed, moved, changed, resets;
    };
    const Step steps[] = {
        {"the first rows", {"[banner]", "[rootZone]", "a=2", "b", "c", "[create]"}, 1, 0, 0, 0, 0},
        {"a opened: its children come in one run",
         {"[banner]", "[rootZone]", "a=2", "a1", "a2", "b", "c", "[create]"}, 1, 0, 0, 0, 0},
        {"a closed again: one run leaves", {"[banner]", "[rootZone]", "a=2", "b", "c", "[create]"}, 0, 1, 0, 0, 0},
        {"b moved under c: b leaves, c's count changes", {"[banner]", "[rootZone]", "a=2", "c=1", "[create]"}, 0, 1, 0, 1, 0},
        {"the review header for the banner, a new tag at the end",
         {"[reviewHeader]", "[rootZone]", "a=2", "c=1", "d", "[create]"}, 2, 1, 0, 0, 0},
        {"a run of two moved to the end", {"[reviewHeader]", "[rootZone]", "d", "[create]", "a=2", "c=1"}, 0, 0, 1, 0, 0},
        {"a sort turns everything round", {"c=1", "a=2", "[create]", "d", "[rootZone]", "[reviewHeader]"}, 0, 0, 5, 0, 0},
        {"nothing changed", {"c=1", "a=2", "[create]", "d", "[rootZone]", "[reviewHeader]"}, 0, 0, 0, 0, 0},
        {"all gone", {}, 0, 1, 0, 0, 0},
        {"a key twice: started afresh", {"x", "x"}, 0, 0, 0, 0, 1},
        {"and the next build afresh too, then by difference again", {"x", "y"}, 0, 0, 0, 0, 1},
        {"by difference", {"x", "y", "z"}, 1, 0, 0, 0, 0},
    };
    TagTreeRows model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    for (const Step& step : steps) {
        for (QSignalSpy* spy : {&inserted, &removed, &moved, &changed, &resets}) spy->clear();
        model.apply(rowsOf(step.to));
        EXPECT_EQ(shown(model), step.to) << step.what;
        EXPECT_EQ(model.rows(), rowsOf(step.to)) << step.what;
        EXPECT_EQ(inserted.size(), step.inserted) << step.what;
        EXPECT_EQ(removed.size(), step.removed) << step.what;
        EXPECT_LE(moved.size(), step.moved) << step.what;
        EXPECT_EQ(moved.isEmpty(), step.moved == 0) << step.what;
        EXPECT_EQ(changed.size(), step.changed) << step.what;
        EXPECT_EQ(resets.size(), step.resets) << step.what;
    }
}
