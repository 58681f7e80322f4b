#pragma once
// The edit pipeline. Callers describe what they want as edit requests and hand
// a batch to Editor::execute; an ordered chain of request handlers turns each
// request into a command (the first handler that answers wins, so the app's
// handlers go in front of the defaults); the commands change the document and
// the composer. Listeners hear once per batch.
#include "core/doc_editor/composer.h"
#include "core/doc_editor/document.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace docedit {

class Editor;

class EditRequest {
public:
    virtual ~EditRequest() = default;
    virtual QString name() const = 0;
};
using RequestPtr = std::shared_ptr<const EditRequest>;
using RequestBatch = QList<RequestPtr>;

struct CommandContext {
    Editor& editor;
    Document& document;
    DocumentComposer& composer;
};

// One editing operation, named after what it does.
class EditCommand {
public:
    virtual ~EditCommand() = default;
    virtual QString name() const = 0;
    virtual void execute(CommandContext& ctx) = 0;
};
using CommandPtr = std::unique_ptr<EditCommand>;

// Answers a command for the requests it knows and nullptr for the others.
using RequestHandler = std::function<CommandPtr(const EditRequest&)>;

// The framework's own handlers, in their order.
QList<RequestHandler> defaultRequestHandlers();

class Editor : public QObject {
    Q_OBJECT
public:
    // The editor does not own the document or the composer.
    Editor(Document* document, DocumentComposer* composer,
           QList<RequestHandler> handlers = defaultRequestHandlers(), QObject* parent = nullptr);

    Document& document() const { return *document_; }
    DocumentComposer& composer() const { return *composer_; }

    QList<RequestHandler>& handlers() { return handlers_; }
    void prependHandler(RequestHandler h) { handlers_.prepend(std::move(h)); }

    // Runs the batch in order. A request no handler takes is skipped with a
    // warning. A request issued from inside a command joins the running batch.
    void execute(const RequestBatch& batch);
    void execute(const RequestPtr& request) { execute(RequestBatch{request}); }
    bool executing() const { return depth_ > 0; }

Q_SIGNALS:
    // Before the first request of a batch runs: the moment to take a snapshot.
    void aboutToExecute(const docedit::RequestBatch& batch);
    // After the document's and composer's own notifications for the batch.
    void executed(const docedit::RequestBatch& batch, const docedit::DocumentChangeLog& changes);

private:
    void keepSelectionValid();

    Document* document_;
    DocumentComposer* composer_;
    QList<RequestHandler> handlers_;
    int depth_ = 0;
};

}  // namespace docedit
