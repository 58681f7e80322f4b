#pragma once
// The rich editor of one note as a Qt Quick item: the framework's editing
// surface around the note's editor state. The pane hands it its parameters;
// the item runs the state's first-build, update and teardown hooks and gives
// it focus, scroll position and frames.
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

#include <memory>

namespace docedit {
class DocumentEditorItem;
}

class RichDocEditor : public QQuickItem, private EditorScrollPort {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit RichDocEditor(QQuickItem* parent = nullptr);
    ~RichDocEditor() override;

    // Timers and clock of the state, before the first parameters (tests
    // drive them).
    void setTimerSource(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock);
    // The first set builds the state; later sets run its update hook.
    void setParams(RichDocEditorParams params);

    RichDocEditorState* state() const { return state_.get(); }
    docedit::DocumentEditorItem* surface() const { return surface_; }

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // EditorScrollPort
    bool hasPosition() const override;
    double offset() const override;
    double maxExtent() const override;
    void jumpTo(double offset) override;

    void connectWindow(QQuickWindow* window);
    void onFrameSwapped();

    docedit::DocumentEditorItem* surface_ = nullptr;
    std::unique_ptr<RichDocEditorState> state_;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::shared_ptr<const Clock> clock_ = Clock::system();
    QMetaObject::Connection frameConnection_;
};
