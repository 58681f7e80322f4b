#pragma once
// The state of the layers popover: its working copy of the drawing's layers
// (bottom first), the active layer, renaming and multi-select, and the
// operations on them. Each accepted change goes to `onChanged` at once as an
// InkLayersChange; merging and deleting ask first through `confirm`. The
// popover's QML draws the rows this lists, top layer first.
#include "core/ink/ink_canvas_surface.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <functional>

class InkLayersPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{index, id, name, visible, locked, opacity, opacityText, active,
    //   canMerge, canDelete, renaming, ticked}], top layer first.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QString addCounter READ addCounter NOTIFY changed)
    Q_PROPERTY(QString addTip READ addTip NOTIFY changed)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(bool canBulkShow READ canBulkShow NOTIFY changed)
    Q_PROPERTY(bool canBulkDelete READ canBulkDelete NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    static constexpr int kMaxLayers = 10;
    // Asked before a merge or a delete: title, text, confirm label; true
    // only for the confirm button.
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString text, QString confirm)>;

    // Set by the surface before it opens the popover.
    struct Opening {
        QList<InkLayer> layers;
        int activeLayerId = 0;
        std::function<std::optional<int>()> allocateLayerId;
        std::function<void(const InkLayersChange&)> onChanged;
        Confirm confirm;
    };
    static Opening& opening();

    explicit InkLayersPanel(QObject* parent = nullptr);
    InkLayersPanel(Opening opening, QObject* parent = nullptr);

    const QList<InkLayer>& layers() const { return layers_; }
    int activeLayerId() const { return active_; }
    std::optional<int> renamingIndex() const { return renaming_; }
    bool multiSelect() const { return multi_; }
    QVariantList rows() const;
    bool canAdd() const { return layers_.size() < kMaxLayers; }
    QString addCounter() const { return QStringLiteral("%1/%2").arg(layers_.size()).arg(kMaxLayers); }
    QString addTip() const;
    QString selectedText() const;
    bool canBulkShow() const { return !ticked_.isEmpty(); }
    bool canBulkDelete() const { return !ticked_.isEmpty() && ticked_.size() < layers_.size(); }
    static QVariantMap texts();
    // "46%" for 0.456.
    static QString opacityText(double opacity);

    // Indexes are into the bottom-first list.
    Q_INVOKABLE void addLayer();
    Q_INVOKABLE void activate(int index);
    Q_INVOKABLE void toggleVisible(int index);
    Q_INVOKABLE void toggleLocked(int index);
    Q_INVOKABLE void setOpacity(int index, double opacity);
    Q_INVOKABLE void startRename(int index);
    Q_INVOKABLE void commitRename(const QString& text);
    Q_INVOKABLE void cancelRename();
    // Display indexes, top first, as a list's drag reports them.
    Q_INVOKABLE void reorder(int fromDisplay, int toDisplay);
    Q_INVOKABLE void mergeDown(int index);
    Q_INVOKABLE void deleteLayer(int index);
    Q_INVOKABLE void enterMultiSelect();
    Q_INVOKABLE void exitMultiSelect();
    Q_INVOKABLE void toggleTicked(int id);
    Q_INVOKABLE void bulkSetVisible(bool visible);
    Q_INVOKABLE void bulkDelete();

Q_SIGNALS:
    void changed();

private:
    void emitChange(std::optional<int> deleted = {}, std::optional<int> mergedFrom = {},
                    std::optional<int> mergedTo = {});
    QCoro::Task<bool> ask(QString title, QString text, QString confirm);

    QList<InkLayer> layers_;
    int active_ = 0;
    std::optional<int> renaming_;
    bool multi_ = false;
    QList<int> ticked_;  // in the order ticked
    std::function<std::optional<int>()> allocate_;
    std::function<void(const InkLayersChange&)> onChanged_;
    Confirm confirm_;
};
