// The styles part (rich_doc_editor_styles.h) with its view of the state, made here.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

// What the styles read of the state.
class RichDocEditorState::Parts::StylesHost final : public EditorStylesHost {
public:
    explicit StylesHost(RichDocEditorState& state) : s_(state) {}
    bool suppressEditorCaret() const override { return s_.parts_->viewPorts_->suppressEditorCaret_; }

private:
    RichDocEditorState& s_;
};

void RichDocEditorState::makeStyles() {
    parts_->stylesHost_ = std::make_unique<Parts::StylesHost>(*this);
    parts_->styles_ = std::make_unique<EditorStyles>(*context_, *parts_->stylesHost_);
}
