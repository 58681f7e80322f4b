#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"

#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"

#include <chrono>

namespace detail_rich_doc_editor_toasts {

constexpr std::chrono::milliseconds kToastLife{1500};

}  // namespace detail_rich_doc_editor_toasts

EditorToasts::EditorToasts(EditorContext& context) : context_(context) {}

EditorToasts::~EditorToasts() = default;

void EditorToasts::showEditorToast(const QString& message, const QString& icon) {
    using namespace detail_rich_doc_editor_toasts;
    const bool hadToast = toast_.has_value();
    toast_.reset();
    toastTimer_.reset();
    EditorLayoutPort* layout = context_.layoutPort();
    const auto box = layout ? layout->editorGlobalRect() : std::nullopt;
    if (!context_.mounted() || !box || box->isEmpty()) {
        if (hadToast) Q_EMIT toastChanged();
        return;
    }
    toast_ = EditorToast{message, icon, *box};
    Q_EMIT toastChanged();
    toastTimer_ = context_.timers().startSingleShot(kToastLife, [this] {
        auto keep = std::move(toastTimer_);
        toast_.reset();
        Q_EMIT toastChanged();
    });
}

void EditorToasts::discard() {
    toastTimer_.reset();
    toast_.reset();
}
