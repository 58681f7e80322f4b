#include "widgets/rich_doc_editor/wiki_completion_list_model.h"

#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"

WikiCompletionListModel::WikiCompletionListModel(RichDocEditorState* state, QObject* parent)
    : QObject(parent), state_(state) {
    if (state)
        connect(state, &RichDocEditorState::wikiCompletionChanged, this, &WikiCompletionListModel::changed);
}

bool WikiCompletionListModel::visible() const { return state_ && state_->links().wikiCompletion().showing && box().isValid(); }

QRectF WikiCompletionListModel::box() const {
    if (!state_) return {};
    return state_->links().wikiCompletionBox().value_or(QRectF());
}

bool WikiCompletionListModel::loading() const { return state_ && state_->links().wikiCompletion().loading; }

QVariantList WikiCompletionListModel::rows() const {
    QVariantList out;
    if (!state_) return out;
    for (const auto& e : state_->links().wikiCompletion().entries) {
        out.append(QVariantMap{{QStringLiteral("icon"), links::wikiCompletionIcon(e.kind)},
                               {QStringLiteral("text"), e.display}});
    }
    return out;
}

int WikiCompletionListModel::selected() const { return state_ ? state_->links().wikiCompletion().selected : 0; }

double WikiCompletionListModel::scroll() const { return state_ ? state_->links().wikiCompletion().scroll : 0; }

QColor WikiCompletionListModel::paper() const { return state_ ? state_->menus().menuPaperColor() : QColor(Qt::white); }

QColor WikiCompletionListModel::ink() const { return state_ ? state_->menus().menuInkColor() : QColor(Qt::black); }

void WikiCompletionListModel::choose(int index) {
    if (!state_) return;
    const auto& list = state_->links().wikiCompletion();
    if (index < 0 || index >= list.entries.size()) return;
    const auto entry = list.entries.at(index);
    state_->links().insertWikiLink(entry.target, list.triggerStart, entry.label);
}

void WikiCompletionListModel::setViewport(double height) {
    if (state_) state_->links().setWikiListViewport(height);
}
