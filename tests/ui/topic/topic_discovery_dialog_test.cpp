#include "ui/topic/topic_discovery_dialog.h"

#include "models/note_model.h"
#include "utils/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QCoro/QCoroFuture>

namespace tessik::detail_topic_discovery_dialog_test {

std::shared_ptr<NoteEntry> noteOf(const QString& id, const QString& title) {
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), NoteMeta(title, {}), QString());
}

// A discovery service that answers from a queue: a result, or a failure
// text thrown as the provider's error.
struct StubService {
    QList<std::variant<DiscoveryResult, QString>> answers;
    int runs = 0;
    QList<int> notesSeen;
    // Set: the next run waits for this future instead.
    std::optional<QFuture<DiscoveryResult>> pending;

    TopicDiscoveryDialogState::Backend backend(bool configured = true, bool embeds = true) {
        TopicDiscoveryDialogState::Backend b;
        b.configured = [configured] { return configured; };
        b.supportsEmbedding = [embeds] { return embeds; };
        b.discover = [this](QList<std::shared_ptr<NoteEntry>> notes) -> QCoro::Task<DiscoveryResult> {
            ++runs;
            notesSeen << int(notes.size());
            if (pending) {
                QFuture<DiscoveryResult> f = *pending;
                pending.reset();
                co_return co_await f;
            }
            const auto answer = answers.takeFirst();
            if (const QString* failure = std::get_if<QString>(&answer)) throw AiProviderException(*failure);
            co_return std::get<DiscoveryResult>(answer);
        };
        return b;
    }
};

DiscoveredCluster clusterOf(const QString& name, QStringList ids, double confidence = 0.5, const QString& reason = {}) {
    DiscoveredCluster c;
    c.name = name;
    c.noteIds = ids;
    c.confidence = confidence;
    c.reason = reason;
    return c;
}

QStringList names(const TopicDiscoveryDialogState& d) {
    QStringList out;
    for (const QVariant& c : d.cards()) out << c.toMap().value("name").toString();
    return out;
}

}  // namespace tessik::detail_topic_discovery_dialog_test

using namespace tessik::detail_topic_discovery_dialog_test;

TEST(TopicDiscoveryDialog, WithoutAProviderOrEmbeddingsTheDialogSaysSoAtOnceAndAsksNothing) {
    struct Case {
        bool configured, embeds;
        const char* error;
    };
    const Case cases[] = {
        {false, true, "AI provider not configured.\nPlease go to Settings → AI to set up a provider."},
        {true, false, "Current AI provider does not support embeddings.\nDiscovery requires an embedding model."},
    };
    for (const Case& c : cases) {
        StubService stub;
        TopicDiscoveryDialogState dialog({noteOf("a", "A")}, {}, stub.backend(c.configured, c.embeds));
        EXPECT_FALSE(dialog.loading());
        EXPECT_EQ(dialog.errorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(stub.runs, 0);
        dialog.runDiscovery();
        EXPECT_EQ(stub.runs, 0) << "Retry checks again before any request";
        EXPECT_TRUE(dialog.diagnostics().isEmpty());
    }
}

TEST(TopicDiscoveryDialog, ClustersAreAppliedOnceEachAndANewRunClearsTheMarks) {
    StubService stub;
    DiscoveryResult found;
    found.clusters = {clusterOf("Garden", {"a", "gone", "b"}, 0.866, "plants"), clusterOf("Trips", {"c", "d", "e"})};
    found.notesScanned = 5;
    stub.answers = {found, found};
    QList<std::pair<QString, QStringList>> applied;
    TopicDiscoveryDialogState dialog({noteOf("a", "Tomatoes"), noteOf("b", ""), noteOf("c", "Rome"), noteOf("d", "Oslo"),
                                      noteOf("e", "Lima")},
                                     [&](const QString& tag, const QStringList& ids) { applied << std::pair{tag, ids}; },
                                     stub.backend());
    ASSERT_EQ(names(dialog), (QStringList{"Garden", "Trips"}));
    EXPECT_EQ(stub.notesSeen, QList<int>{5});
    const QVariantMap garden = dialog.cards()[0].toMap();
    EXPECT_EQ(garden.value("count").toInt(), 3) << "a note no longer listed still counts";
    EXPECT_EQ(garden.value("confidence").toString(), "87%");
    EXPECT_EQ(garden.value("reason").toString(), "plants");
    EXPECT_EQ(garden.value("notes").toStringList(), (QStringList{"Tomatoes", "Untitled"})) << "but has no line";
    EXPECT_TRUE(dialog.rediscoverShown());
    EXPECT_TRUE(dialog.appliedText().isEmpty());

    dialog.toggleExpanded(0);
    EXPECT_TRUE(dialog.cards()[0].toMap().value("expanded").toBool());
    dialog.applyTag(0);
    dialog.applyTag(0);
    dialog.applyTag(1);
    ASSERT_EQ(applied.size(), 2) << "a cluster is applied once";
    EXPECT_EQ(applied[0], (std::pair<QString, QStringList>{"Garden", {"a", "gone", "b"}}));
    EXPECT_TRUE(dialog.cards()[1].toMap().value("applied").toBool());
    EXPECT_EQ(dialog.appliedText(), "2 tag(s) applied");

    dialog.runDiscovery();
    EXPECT_EQ(stub.runs, 2);
    EXPECT_TRUE(dialog.appliedText().isEmpty());
    EXPECT_FALSE(dialog.cards()[0].toMap().value("expanded").toBool());
    EXPECT_FALSE(dialog.cards()[0].toMap().value("applied").toBool());
}

TEST(TopicDiscoveryDialog, EmptyRunsShowTheirDiagnosticsAndALaterFailureKeepsReDiscover) {
    StubService stub;
    DiscoveryResult nothing;
    DiscoveryResult unnamed;
    unnamed.notesScanned = 9;
    unnamed.notesEmbedded = 8;
    unnamed.clusterCount = 2;
    DiscoveryResult found;
    found.clusters = {clusterOf("Garden", {"a", "b", "c"})};
    stub.answers = {nothing, unnamed, found, QStringLiteral("Embedding failed: HTTP 500")};
    TopicDiscoveryDialogState dialog({noteOf("a", "A")}, {}, stub.backend());
    EXPECT_EQ(dialog.diagnostics(),
              "Diagnostics:\n• Notes sent: 0\n• Embeddings obtained: 0\n• Raw clusters (≥3 notes, similarity ≥0.65): 0");
    EXPECT_FALSE(dialog.rediscoverShown());
    dialog.runDiscovery();
    EXPECT_TRUE(dialog.diagnostics().endsWith(QStringLiteral("0.65): 2")));
    EXPECT_TRUE(dialog.diagnostics().contains(QStringLiteral("Embeddings obtained: 8")));
    dialog.runDiscovery();
    EXPECT_TRUE(dialog.diagnostics().isEmpty()) << "clusters listed";
    dialog.runDiscovery();
    EXPECT_EQ(dialog.errorText(), "AiProviderException: Embedding failed: HTTP 500");
    EXPECT_FALSE(dialog.loading());
    EXPECT_TRUE(dialog.rediscoverShown()) << "the earlier clusters are still held";
    EXPECT_EQ(names(dialog), QStringList{"Garden"});
}

TEST(TopicDiscoveryDialog, ARunThatEndsAfterTheDialogClosedChangesNothing) {
    StubService stub;
    QPromise<DiscoveryResult> promise;
    promise.start();
    stub.pending = promise.future();
    TopicDiscoveryDialogState dialog({noteOf("a", "A")}, {}, stub.backend());
    EXPECT_TRUE(dialog.loading());
    EXPECT_FALSE(dialog.rediscoverShown());
    dialog.runDiscovery();
    EXPECT_EQ(stub.runs, 1) << "no second run while one is going";
    dialog.close();
    DiscoveryResult found;
    found.clusters = {clusterOf("Late", {"a", "b", "c"})};
    promise.addResult(found);
    promise.finish();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.cards().isEmpty());
}
