#pragma once
// What the deck generator says to the model, in English and Chinese: the
// outline step, the filling step, and the feedback for a second attempt.
#include <QtCore/QString>

#include <optional>

namespace slides_prompts {

// The outline step's system prompt: about `target` slides (±2) when given,
// else 8-15, or 10-20 for more than 8 sources.
QString stepASystem(bool zh, std::optional<int> target, int sourceCount);
QString stepBSystem(bool zh);

QString topicLine(bool zh, const QString& topic);
QString audienceLine(bool zh, const QString& audience);
QString outlineHeader(bool zh);
QString digestHeader(bool zh);
QString contentLabel(bool zh);

// `errors` is the validator's summary.
QString ruleFeedback(bool zh, const QString& errors);
QString contentFeedback(bool zh);

}  // namespace slides_prompts
