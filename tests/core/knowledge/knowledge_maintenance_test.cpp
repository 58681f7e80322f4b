// The organizer's tag chores over a whole vault, trashed and unlisted notes
// included: duplicates fold into the tag kept, and nothing is left naming a
// tag that was deleted.
#include "core/knowledge/knowledge_fixture.h"
#include "core/knowledge/knowledge_maintenance.h"
#include "services/enc_store/vault_trash.h"

#include <gtest/gtest.h>

using namespace knowledge_test;

TEST(KnowledgeDuplicateKeys, CaseSpacingSeparatorsAndBracketsAreIgnoredButLanguagesAreNot) {
    const std::pair<const char*, const char*> same[] = {
        {"Machine Learning", "machine_learning"}, {"A-B.C/D", "abcd"}, {"Web (Dev)", "web（dev）"}, {"ab", "A B"}};
    for (const auto& [a, b] : same) {
        EXPECT_EQ(knowledge::duplicateKey(QString::fromUtf8(a)), knowledge::duplicateKey(QString::fromUtf8(b))) << a;
    }
    EXPECT_NE(knowledge::duplicateKey("Travel"), knowledge::duplicateKey("旅行"));
}

class KnowledgeMaintenance : public KnowledgeFixture {
protected:
    knowledge::TagMaintenance maintenance() {
        return knowledge::TagMaintenance([r = repo] { return r; }, tags, [this](const QString& id) { return entry(id); });
    }
    QStringList storedIds(const QString& id) {
        const Json t = stored(id)["tags"];
        QStringList out = json::toStringList(t.value("tag_ids", Json::array()));
        for (const Json& a : t.value("assignments", Json::array())) out << QStringLiteral("@") + json::str(a, "tag_id");
        return out;
    }
};

TEST_F(KnowledgeMaintenance, DuplicatesFoldIntoTheKeptTagOnEveryNoteTrashedAndUnlistedIncluded) {
    runSync(tags.createTag("Machine Learning", "ml"));
    runSync(tags.createTag("machine_learning", "ml2"));
    runSync(tags.createTag("Garden", "garden"));
    runSync(tags.createTag("GARDEN", "garden2"));
    runSync(tags.createTag("Travel", "travel"));
    const QString listed = paragraphNote("Listed", "x", {"ml2"});
    const QString both = paragraphNote("Both", "x", {"ml", "ml2"});
    Json bothDoc = stored(both);
    bothDoc["tags"]["assignments"] = parseJson(R"([{"tag_id":"ml"},{"tag_id":"ml2"}])");
    runSync(repo->writePrimaryJson(both, bothDoc));
    const QString trashed = paragraphNote("Trashed", "x", {"ml2", "travel"});
    const QString unlisted = paragraphNote("Unlisted", "x", {"garden2"});
    runSync(repo->trash().moveToTrash(trashed));
    entries.removeIf([&](const auto& e) { return e->id() == unlisted || e->id() == trashed; });

    const knowledge::DuplicateGroups groups = knowledge::duplicateGroups(tags);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].second, (QStringList{"ml", "ml2"}));
    EXPECT_EQ(knowledge::preselectedDuplicates(groups), (QStringList{"ml2", "garden2"}));

    auto m = maintenance();
    EXPECT_EQ(runSync(m.cleanDuplicates(groups, knowledge::preselectedDuplicates(groups))), 2);
    EXPECT_EQ(storedIds(listed), (QStringList{"ml"}));
    EXPECT_EQ(storedIds(both), (QStringList{"ml", "@ml"})) << "one assignment of the kept tag";
    EXPECT_EQ(storedIds(trashed), (QStringList{"ml", "travel"}));
    EXPECT_EQ(storedIds(unlisted), (QStringList{"garden"}));
    for (const QString& id : {listed, both, trashed, unlisted}) {
        // The record held while its tags are read (a temporary's member would end with it).
        const auto record = repo->recordCopy(id);
        ASSERT_TRUE(record);
        for (const QString& t : record->tags) EXPECT_TRUE(tags.getTag(t)) << qPrintable(id + " names " + t);
    }
    EXPECT_EQ(repo->recordCopy(trashed)->tags, (QStringList{"ml", "travel"}));
    EXPECT_EQ(entry(listed)->tags(), QStringList{"ml"});
    EXPECT_FALSE(tags.getTag("ml2"));
    EXPECT_FALSE(tags.getTag("garden2"));

    // The user may delete the first of a group instead: its notes move to the next.
    runSync(tags.createTag("Machine-Learning", "ml3"));
    const auto again = knowledge::duplicateGroups(tags);
    EXPECT_EQ(runSync(m.cleanDuplicates(again, {"ml"})), 1);
    EXPECT_EQ(storedIds(listed), (QStringList{"ml3"}));
}

TEST_F(KnowledgeMaintenance, DeletingAllTagsClearsEveryNoteAndLeavesUntaggedNotesUnwritten) {
    runSync(tags.createTag("Work", "work"));
    runSync(tags.createTag("Home", "home"));
    const QString a = paragraphNote("A", "x", {"work", "home"});
    const QString trashed = paragraphNote("T", "x", {"home"});
    const QString untagged = paragraphNote("U", "x");
    runSync(repo->trash().moveToTrash(trashed));
    const QByteArray untaggedFile = vault_test::readBytes(root + "/notes/" + untagged + ".json.enc");
    auto m = maintenance();
    EXPECT_EQ(runSync(m.deleteAllTags()), 2);
    EXPECT_EQ(storedIds(a), QStringList());
    EXPECT_EQ(storedIds(trashed), QStringList());
    EXPECT_TRUE(repo->recordCopy(trashed)->tags.isEmpty());
    EXPECT_TRUE(tags.graph().nodes().isEmpty());
    EXPECT_TRUE(entry(a)->tags().isEmpty());
    if (!untaggedFile.isEmpty()) {
        EXPECT_EQ(vault_test::readBytes(root + "/notes/" + untagged + ".json.enc"), untaggedFile) << "not rewritten";
    }
}
