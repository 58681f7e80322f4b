#include "widgets/editor_pane/editor_pane_toolbox.h"

#include "core/app_settings/app_settings.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/toolbox/toolbox_controller.h"

EditorPaneToolbox::EditorPaneToolbox(EditorPaneContext& pane)
    : EditorPanePart(pane, QStringLiteral("toolbox")), controller_(new ToolboxController(this)) {
    // The outline tab follows the pane (the side panel follows it itself).
    const EditorPaneOutline* outline = pane.part<EditorPaneOutline>();
    for (auto signal : {&EditorPaneOutline::outlineChanged, &EditorPaneOutline::wordCountChanged,
                        &EditorPaneOutline::caretOffsetChanged}) {
        connect(outline, signal, this, &EditorPaneToolbox::refreshOutlineTab);
    }
    for (auto signal : {&EditorPaneContext::noteSwitched, &EditorPaneContext::metaChanged}) {
        connect(&pane, signal, this, &EditorPaneToolbox::refreshOutlineTab);
    }
    // A finished introduction of the edge handle is not shown again.
    const AppSettings& settings = pane.args().appSettings;
    controller_->initFromSettings(settings.toolboxHandleIntroShown, int(settings.toolboxLastTab));
    // The host keeps the open flag across starts; a tab change alone waits
    // for its next save.
    connect(controller_, &ToolboxController::changed, this, [this] {
        if (controller_->isOpen() == wasOpen_) return;
        wasOpen_ = controller_->isOpen();
        if (this->pane().args().onToolboxOpenChanged) this->pane().args().onToolboxOpenChanged(wasOpen_);
    });
    pane.registerOperation(PaneOperation::toggleToolbox, [this] { toggleToolbox(); });
}

EditorPaneToolbox::~EditorPaneToolbox() = default;

int EditorPaneToolbox::tabIndex() const { return controller_->tab(); }

void EditorPaneToolbox::toggleToolbox() {
    if (pane().isWysiwyg()) controller_->toggle();
}

void EditorPaneToolbox::openToolbox() {
    if (pane().isWysiwyg() && !controller_->isOpen()) controller_->open();
}

void EditorPaneToolbox::openToolboxProperties() {
    if (pane().isWysiwyg()) controller_->openProperties();
}

OutlineTabState* EditorPaneToolbox::outlineTab() {
    if (!outlineTab_) {
        outlineTab_ = new OutlineTabState(outlineTabInputs(), this);
        connect(&pane(), &EditorPaneContext::paperChanged, outlineTab_, [this] { refreshOutlineTab(); });
    }
    return outlineTab_;
}

void EditorPaneToolbox::refreshOutlineTab() {
    if (outlineTab_) outlineTab_->setInputs(outlineTabInputs());
}

OutlineTabInputs EditorPaneToolbox::outlineTabInputs() {
    const EditorPaneOutline& outline = *pane().part<EditorPaneOutline>();
    const EditorPaneArgs& args = pane().args();
    OutlineTabInputs in;
    in.headings = outline.outlineItems();
    in.caretOffset = outline.caretOutlineOffset();
    in.tasks = outline.outlineTasks();
    in.paperColorHex = args.paperColorHex.isEmpty() ? args.settings.editorPaperColorHex : args.paperColorHex;
    std::weak_ptr<bool> alive = pane().aliveToken();
    in.onJumpToHeading = [this, alive](int position) {
        if (!alive.expired()) pane().part<EditorPaneOutline>()->jumpToHeadingAt(position);
    };
    in.onJumpToTask = [this, alive](const QString& text) {
        if (!alive.expired()) pane().part<EditorPaneOutline>()->jumpToTask(text);
    };
    return in;
}
