// The whiteboard's AI generation: the topic dialog, the request to the
// language model, and its answer put on the board and laid out.
#include "core/ai/ai_service.h"
#include "utils/bilingual.h"
#include "core/canvas/canvas_ai_generation.h"
#include "widgets/canvas/canvas_auto_layout.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QPointer>



QCoro::Task<> InfiniteCanvasWidgetState::aiGenerate() { co_await aiGenerateCanvas(viewportCenterInCanvas()); }

QCoro::Task<> InfiniteCanvasWidgetState::aiGenerateCanvas(QPointF at) {
    using namespace canvas_ai_generation;
    if (!canGenerateWithAi()) co_return;
    QPointer<InfiniteCanvasWidgetState> self(this);
    popupOpen_ = true;
    const std::function<QCoro::Task<std::optional<QString>>()> ask = widget_.askAiTopic;
    const std::optional<QString> topic = co_await ask();
    if (!self) co_return;
    popupOpen_ = false;
    if (!isShown()) co_return;
    requestKeyboardFocus();
    if (!topic || topic->trimmed().isEmpty()) co_return;

    const QString failed = bilingual(QStringLiteral("AI generation failed. Please check your AI service settings."),
                                     QStringLiteral("AI 生成失败，请检查 AI 服务配置"));
    const auto busy = [self](bool on) {
        if (self && self->widget_.onAiBusy) self->widget_.onAiBusy(on);
    };
    const auto say = [self](const QString& message) {
        if (self && self->widget_.onMessage) self->widget_.onMessage(message);
    };
    busy(true);
    QStringList labels = listedLabels(data());
    AiRequest request;
    request.systemPrompt = systemPrompt(interfaceIsChinese(), labels);
    request.userPrompt = topic->trimmed();
    request.temperature = kTemperature;
    request.maxTokens = kMaxTokens;
    request.jsonMode = true;
    std::optional<AiResult> answer;
    try {
        answer = co_await AiService::instance().complete(request);
    } catch (const std::exception& e) {
        qWarning() << "[Canvas] AI generation failed:" << AiService::sanitizeError(QString::fromUtf8(e.what()));
    }
    if (!self || !isShown()) {
        busy(false);
        co_return;
    }
    const std::optional<AiCanvasResult> result = answer ? parseResponse(answer->text) : std::nullopt;
    if (!result || !editable()) {
        busy(false);
        say(failed);
        co_return;
    }
    apply(data(), *result, at, labels, clock_->nowMs() * 1000);
    busy(false);
    const canvas_auto_layout::Outcome laid =
        canvas_auto_layout::run(data(), LayoutAlgorithm::auto_, widget_.fontFamily.value_or(QString()), widget_.fontSize);
    setState([] {});
    notifyCanvasChanged();
    if (laid.applied) {
        FitOptions fit;
        fit.padding = 40;
        fitToView(fit);
        say(canvas_auto_layout::appliedMessage(laid.algorithm));
    }
}
