// The body's font size the user zooms to, and the styles part
// (rich_doc_editor_styles.h) with its view of the state, made here.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"

#include <algorithm>

// What the styles read of the state.
class RichDocEditorStylesHost final : public EditorStylesHost {
public:
    explicit RichDocEditorStylesHost(RichDocEditorState& state) : s_(state) {}
    double runtimeFontSize() const override { return s_.runtimeFontSize_; }
    const QSet<QString>& lowerTitles() const override { return s_.lowerTitles_; }
    bool suppressEditorCaret() const override { return s_.suppressEditorCaret_; }

private:
    RichDocEditorState& s_;
};

void RichDocEditorState::makeStyles() {
    parts_->stylesHost_ = std::make_unique<RichDocEditorStylesHost>(*this);
    parts_->styles_ = std::make_unique<EditorStyles>(*context_, *parts_->stylesHost_);
}

void RichDocEditorState::setRuntimeFontSize(double size) {
    size = std::clamp(size, 2.0, 128.0);
    if (size == runtimeFontSize_) return;
    runtimeFontSize_ = size;
    if (mounted_) Q_EMIT rebuildRequested();
    if (params_.onFontSizeChanged) params_.onFontSizeChanged(size);
}
