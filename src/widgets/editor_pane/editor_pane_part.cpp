#include "widgets/editor_pane/editor_pane_part.h"

#include "widgets/editor_pane/editor_pane_context.h"

EditorPanePart::EditorPanePart(EditorPaneContext& pane, const QString& name) : QObject(&pane), pane_(pane) {
    setObjectName(name);
}

EditorPanePart::~EditorPanePart() = default;
