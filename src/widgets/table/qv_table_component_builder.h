#pragma once
// The table's builder, view model and component. The builder claims table
// nodes; the component owns a live grid item (QVTableGridItem) with its
// state. A cell edit keeps the component and its state (the view model stays
// equal and the component takes the new node); any other table edit clears
// the builder's creation stamps for the editor's host, so the next view model
// differs and the table gets a fresh state that takes back its active cell.
#include "widgets/blocks/block_component_frame.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace table {
class QVTableEditHost;
}
class QVTableGridItem;

struct QVTableComponentViewModel : docedit::ViewModel {
    qint64 createdAtMicros = 0;
    QString fontFamily;
    double fontSize = 16;
    QColor textColor = Qt::black;
    // Content changes do not count (the component reads its node afresh); a
    // new creation stamp does, which is how a structural edit rebuilds.
    bool equals(const docedit::ViewModel& o) const override;
};

class QVTableComponentBuilder : public blocks::HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;

    // The first stamp of the node under this host; later calls keep it.
    static qint64 stampCreatedAt(const table::QVTableEditHost* host, const QString& nodeId, qint64 nowMs);
    static std::optional<qint64> createdAt(const table::QVTableEditHost* host, const QString& nodeId);
    // The node's creation time under this host, allocated on first use.
    static qint64 createdAtFor(const table::QVTableEditHost* host, const QString& nodeId);
    static void clearCreatedAtCacheForHost(const table::QVTableEditHost* host);
    // Hosts that still hold stamps (an editor gone drops its own).
    static int hostsWithStamps();
    // Microseconds since the epoch of local midnight, 1 January 2200.
    static qint64 createdAtBaseMicros();
    // Unique and increasing for the life of the process, never below the base.
    static qint64 allocUniqueCreatedAt();
};
