#include "widgets/ai/inline/ai_instruction_input_controller.h"

#include "widgets/ai/inline/ai_suggestion_controller.h"

#include "utils/bilingual.h"

#include <algorithm>

AiInstructionInputController::AiInstructionInputController(QPointF anchor, QColor ink, QColor surface,
                                                           std::function<void(const QString&)> onSubmit,
                                                           std::function<void()> onClosed, QObject* parent)
    : QObject(parent), anchor_(anchor), ink_(ink), surface_(surface), onSubmit_(std::move(onSubmit)),
      onClosed_(std::move(onClosed)) {}

QColor AiInstructionInputController::accentColor() const { return aiInlineAccent(surface_); }

QPointF AiInstructionInputController::placement(double width, double height, double topInset,
                                                double bottomInset, QPointF origin) const {
    constexpr double m = 8;
    double x = anchor_.x() - origin.x();
    const double ay = anchor_.y() - origin.y();
    if (x + kWidth + m > width) x = width - kWidth - m;
    if (x < m) x = m;
    const double upper = topInset + m;
    const double lower = height - bottomInset - m;
    double top = ay + m;
    if (top + kHeight > lower) {
        top = ay - m - kHeight;
        if (top < upper) top = upper;
    }
    return {std::clamp(x + drag_.x(), m, std::max(m, width - kWidth - m)),
            std::clamp(top + drag_.y(), upper, std::max(upper, lower - 60))};
}

void AiInstructionInputController::submit(const QString& text) {
    if (closed_) return;
    const QString instruction = text.trimmed();
    if (instruction.isEmpty()) {
        cancel();
        return;
    }
    closed_ = true;
    Q_EMIT changed();
    auto onSubmit = onSubmit_;
    auto onClosed = onClosed_;
    if (onClosed) onClosed();
    if (onSubmit) onSubmit(instruction);
}

void AiInstructionInputController::cancel() {
    if (closed_) return;
    closed_ = true;
    Q_EMIT changed();
    auto onClosed = onClosed_;
    if (onClosed) onClosed();
}

void AiInstructionInputController::dragBy(double dx, double dy) {
    drag_ += QPointF(dx, dy);
    Q_EMIT changed();
}

bool AiInstructionInputController::chinese() const { return bilingual(QStringLiteral("en"), QStringLiteral("zh")) == u"zh"; }
