#pragma once
// "Discover Topics": one discovery run over the board's notes as soon as the
// dialog opens, then the named clusters as cards, each of which turns into
// a tag on its notes with one click. Retry and Re-discover run again.
#include "core/ai/topic/topic_discovery_service.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtQml/qqml.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

class TopicDiscoveryDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showTopicDiscoveryDialog")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString diagnostics READ diagnostics NOTIFY changed)
    Q_PROPERTY(QString appliedText READ appliedText NOTIFY changed)
    Q_PROPERTY(bool rediscoverShown READ rediscoverShown NOTIFY changed)

public:
    using ApplyTopicTag = std::function<void(const QString& tag, const QStringList& noteIds)>;
    // What a run asks of the AI; the shared services unless a test stands in.
    struct Backend {
        std::function<bool()> configured;
        std::function<bool()> supportsEmbedding;
        std::function<QCoro::Task<DiscoveryResult>(QList<std::shared_ptr<NoteEntry>>)> discover;
        static Backend shared();
    };

    TopicDiscoveryDialogState(QList<std::shared_ptr<NoteEntry>> notes, ApplyTopicTag onApplyTopicTag,
                              Backend backend = Backend::shared(), QObject* parent = nullptr);

    bool chinese() const;
    bool loading() const { return loading_; }
    QString errorText() const { return error_.value_or(QString()); }
    bool hasError() const { return error_.has_value(); }
    // {index, name, reason, count, confidence ("87%"), applied, expanded,
    // notes: [titles of the ids still listed]}
    QVariantList cards() const;
    // The empty state's box, when a run ended; empty otherwise.
    QString diagnostics() const;
    // "2 tag(s) applied"; empty while none is.
    QString appliedText() const;
    bool rediscoverShown() const { return !loading_ && !clusters_.isEmpty(); }
    const QList<DiscoveredCluster>& clusters() const { return clusters_; }
    // Never a result: the dialog's effects go through the callback.
    bool result() const { return false; }

    Q_INVOKABLE void runDiscovery();
    QCoro::Task<void> discover();
    Q_INVOKABLE void toggleExpanded(int index);
    Q_INVOKABLE void applyTag(int index);
    Q_INVOKABLE void close();
    void escapePressed() override { close(); }

Q_SIGNALS:
    void changed();

private:
    QList<std::shared_ptr<NoteEntry>> notes_;
    QHash<QString, std::shared_ptr<NoteEntry>> notesById_;
    ApplyTopicTag onApply_;
    Backend backend_;
    QList<DiscoveredCluster> clusters_;
    std::optional<DiscoveryResult> result_;
    bool loading_ = false;
    std::optional<QString> error_;
    QSet<int> expanded_;
    QSet<int> applied_;
};

QCoro::Task<void> showTopicDiscoveryDialog(QQuickItem* context, QList<std::shared_ptr<NoteEntry>> notes,
                                           TopicDiscoveryDialogState::ApplyTopicTag onApplyTopicTag);
