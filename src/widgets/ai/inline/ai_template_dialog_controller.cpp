#include "widgets/ai/inline/ai_template_dialog_controller.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"

#include <QtCore/QVariantMap>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

AiTemplateDialogController::AiTemplateDialogController(AiTemplateService& service, bool chinese, QColor ink,
                                                       QColor surface, std::function<void(const QString&)> onNewNote,
                                                       std::function<void(std::optional<QString>)> onFinished,
                                                       QObject* parent)
    : QObject(parent), service_(service), chinese_(chinese), ink_(ink), surface_(surface),
      onNewNote_(std::move(onNewNote)), onFinished_(std::move(onFinished)) {}

AiTemplateDialogController::~AiTemplateDialogController() {
    unfollow();
    // A dialog torn down with its window still stops its job.
    if (!closed_ && jobId_) service_.cancel(*jobId_);
}

QVariantList AiTemplateDialogController::templatesForView() const {
    QVariantList out;
    for (const AiTemplate& t : AiTemplate::builtInTemplates()) {
        out << QVariantMap{{QStringLiteral("id"), t.id},
                           {QStringLiteral("name"), chinese_ ? t.nameZh : t.nameEn},
                           {QStringLiteral("icon"), t.icon},
                           {QStringLiteral("emoji"), t.emoji}};
    }
    return out;
}

void AiTemplateDialogController::setDescription(const QString& text) {
    if (text == description_) return;
    description_ = text;
    Q_EMIT changed();
}

QString AiTemplateDialogController::descriptionHint() const {
    const auto& all = AiTemplate::builtInTemplates();
    if (selected_ < 0 || selected_ >= all.size())
        return bilingual(QStringLiteral("Select a template first"), QStringLiteral("请先选择一个模板"));
    return chinese_ ? all[selected_].hintZh : all[selected_].hintEn;
}

QColor AiTemplateDialogController::accentColor() const {
    return QVrelativeLuminance(surface_) > 0.5 ? QColor(0x63, 0x66, 0xF1) : QColor(0x81, 0x8C, 0xF8);
}

void AiTemplateDialogController::select(int index) {
    if (closed_ || generating_ || index < 0 || index >= AiTemplate::builtInTemplates().size()) return;
    selected_ = index;
    Q_EMIT changed();
}

void AiTemplateDialogController::unfollow() {
    if (followed_) followed_->unlisten(listenId_);
    followed_.reset();
    ++generation_;
}

void AiTemplateDialogController::generate() {
    if (closed_ || !canGenerate()) return;
    generating_ = true;
    result_.clear();
    error_.reset();
    // The earlier generation's job would go on writing to no one.
    if (jobId_) service_.cancel(*jobId_);
    unfollow();
    AiTemplateHandle handle;
    try {
        handle = service_.generate(chinese_, AiTemplate::builtInTemplates()[selected_].id, description_.trimmed());
    } catch (...) {
        generating_ = false;
        error_ = failureMessage(std::current_exception());
        jobId_.reset();
        Q_EMIT changed();
        return;
    }
    jobId_ = handle.jobId;
    followed_ = handle.stream;
    const int generation = generation_;
    auto live = [this, generation] { return generation == generation_ && !closed_; };
    AiTextBroadcast::Listener l;
    l.onPiece = [this, live](const QString& piece) {
        if (!live()) return;
        result_ += piece;
        Q_EMIT changed();
    };
    l.onError = [this, live](std::exception_ptr e) {
        if (!live()) return;
        generating_ = false;
        error_ = failureMessage(e);
        Q_EMIT changed();
    };
    l.onDone = [this, live] {
        if (!live()) return;
        generating_ = false;
        Q_EMIT changed();
    };
    listenId_ = followed_->listen(std::move(l));
    Q_EMIT changed();
}

void AiTemplateDialogController::back() {
    if (closed_ || !resultMode()) return;
    result_.clear();
    error_.reset();
    Q_EMIT changed();
}

QString AiTemplateDialogController::copy() {
    if (closed_ || !resultMode()) return {};
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(result_);
    copiedShown_ = true;
    Q_EMIT changed();
    return result_;
}

void AiTemplateDialogController::hideCopied() {
    if (!copiedShown_) return;
    copiedShown_ = false;
    Q_EMIT changed();
}

void AiTemplateDialogController::finish(std::optional<QString> result) {
    if (closed_) return;
    closed_ = true;
    unfollow();
    if (jobId_) service_.cancel(*jobId_);
    Q_EMIT changed();
    if (onFinished_) onFinished_(std::move(result));
}

void AiTemplateDialogController::insert() {
    if (!resultMode()) return;
    finish(result_);
}

void AiTemplateDialogController::newNote() {
    if (!resultMode() || !onNewNote_) return;
    const QString text = result_;
    auto onNewNote = onNewNote_;
    finish(std::nullopt);
    onNewNote(text);
}

void AiTemplateDialogController::close() { finish(std::nullopt); }

bool AiTemplateDialogController::chinese() const { return bilingual(QStringLiteral("en"), QStringLiteral("zh")) == u"zh"; }
