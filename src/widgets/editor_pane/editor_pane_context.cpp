#include "widgets/editor_pane/editor_pane_context.h"

#include "models/note_model.h"
#include "utils/errors.h"
#include "widgets/rich_doc_editor/wys_controller.h"

EditorPaneContext::EditorPaneContext(EditorPaneArgs args, std::shared_ptr<TimerSource> timers,
                                     std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), args_(std::move(args)), timers_(std::move(timers)), clock_(std::move(clock)) {}

EditorPaneContext::~EditorPaneContext() = default;

QString EditorPaneContext::noteId() const { return args_.note ? args_.note->id() : QString(); }

QString EditorPaneContext::title() const { return args_.note ? args_.note->title() : QString(); }

bool EditorPaneContext::isPrimaryJsonPath(const QString& path) { return path.endsWith(QStringLiteral(".md.enc")); }

bool EditorPaneContext::isPrimaryJsonNote() const { return args_.note && isPrimaryJsonPath(args_.note->file()); }

QString EditorPaneContext::noteIdFromPath(const QString& path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    for (const QLatin1String end : {QLatin1String(".md.enc"), QLatin1String(".enc"), QLatin1String(".md")}) {
        if (name.endsWith(end)) return name.left(name.size() - end.size());
    }
    return name;
}

QObject* EditorPaneContext::part(const QString& name) const {
    for (EditorPanePart* p : parts_) {
        if (p->objectName() == name) return p;
    }
    return nullptr;
}

void EditorPaneContext::registerOperation(PaneOperation operation, std::function<void()> run,
                                          std::function<bool()> available) {
    operations_.insert(int(operation), Operation{std::move(run), std::move(available)});
}

QCoro::Task<std::optional<QByteArray>> EditorPaneContext::resolveResourceBytes(QString resourceId) {
    if (!args_.onLoadAttachment) co_return std::nullopt;
    try {
        QByteArray bytes = co_await args_.onLoadAttachment(resourceId);
        co_return bytes;
    } catch (...) {
        qDebug().noquote() << "[EditorPane] cover load failed:" << failureMessage(std::current_exception());
    }
    co_return std::nullopt;
}

void EditorPaneContext::inRichMode(const std::function<void(WysController&)>& command) {
    if (!isWysiwyg() || !controller_) return;
    command(*controller_);
}

void EditorPaneContext::storeHeaderChange() {
    args_.note->markDirty();
    rebuildHeader();
    if (args_.onContentChanged) args_.onContentChanged();
    saveMetaDebounced();
}
