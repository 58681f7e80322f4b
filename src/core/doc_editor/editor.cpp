#include "core/doc_editor/editor.h"

#include <QtCore/QDebug>

namespace docedit {

Editor::Editor(Document* document, DocumentComposer* composer, QList<RequestHandler> handlers, QObject* parent)
    : QObject(parent), document_(document), composer_(composer), handlers_(std::move(handlers)) {}

void Editor::execute(const RequestBatch& batch) {
    if (batch.isEmpty()) return;
    const bool outermost = depth_ == 0;
    if (outermost) {
        Q_EMIT aboutToExecute(batch);
        document_->beginTransaction();
        composer_->pauseNotifications();
    }
    ++depth_;
    CommandContext ctx{*this, *document_, *composer_};
    DocumentChangeLog log;
    // Depth drops before the notifications, so listeners that edit start batches of their own.
    auto finish = [&] {
        --depth_;
        if (!outermost) return;
        keepSelectionValid();
        log = document_->endTransaction();
        composer_->resumeNotifications();
    };
    try {
        for (const auto& request : batch) {
            if (!request) continue;
            CommandPtr command;
            for (const auto& handler : std::as_const(handlers_)) {
                command = handler(*request);
                if (command) break;
            }
            if (!command) {
                qWarning().noquote() << "[Editor] no handler for request" << request->name();
                continue;
            }
            command->execute(ctx);
        }
    } catch (...) {
        // What ran so far stays applied and is reported; the caller sees the failure.
        finish();
        throw;
    }
    finish();
    if (outermost) Q_EMIT executed(batch, log);
}

void Editor::keepSelectionValid() {
    auto fix = [this](const DocumentPosition& p) -> std::optional<DocumentPosition> {
        auto node = document_->nodeById(p.nodeId);
        if (!node) return std::nullopt;
        if (auto t = asText(node)) {
            if (!p.position.isText()) return DocumentPosition{p.nodeId, t->beginningPosition()};
            if (p.position.offset > t->text().length() || p.position.offset < 0)
                return DocumentPosition::text(p.nodeId, std::clamp(p.position.offset, 0, t->text().length()));
            return p;
        }
        if (p.position.isText()) return DocumentPosition{p.nodeId, node->beginningPosition()};
        return p;
    };
    if (const auto& sel = composer_->selection()) {
        auto b = fix(sel->base);
        auto e = fix(sel->extent);
        if (!b || !e) {
            composer_->clearSelection(reason::kContentChange);
        } else if (*b != sel->base || *e != sel->extent) {
            composer_->setSelection(DocumentSelection{*b, *e}, reason::kContentChange);
        }
    }
    if (const auto& reg = composer_->composingRegion()) {
        auto s = fix(reg->start);
        auto e = fix(reg->end);
        if (!s || !e) composer_->setComposingRegion(std::nullopt);
    }
}

}  // namespace docedit
