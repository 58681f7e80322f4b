#pragma once
// Readers of the three streamed answer formats, fed with the body's bytes as
// they arrive: OpenAI's server-sent events ("data: " lines, "[DONE]"),
// Ollama's one JSON object per line, and Anthropic's typed events. Each
// gives the answer's text pieces with thinking removed and the token counts.
// They are pure, so the fuzz target drives them with any bytes.
#include "core/ai/providers/think_filter.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>

// Splits bytes into lines; a line ends at LF, CR LF or CR. The bytes of a
// line are whole, so a UTF-8 character split between two pieces is joined.
class AiLineSplitter {
public:
    QList<QByteArray> feed(const QByteArray& bytes);
    // A last line without its end, once the body is over.
    std::optional<QByteArray> finish();

private:
    QByteArray buffer_;
    bool afterCr_ = false;
};

struct AiStreamStep {
    QStringList pieces;
    std::optional<std::pair<int, int>> usage;  // input, output tokens
    bool ended = false;                        // the format's own end mark
};

// One streamed answer format: bytes in, steps out.
class AiStreamReader {
public:
    virtual ~AiStreamReader() = default;
    // Throws AiProviderException when a line is not UTF-8.
    AiStreamStep feed(const QByteArray& bytes);
    // The body ended: its last line, and the text still held back.
    AiStreamStep finish();
    bool ended() const { return ended_; }

protected:
    // One decoded line; sets `step.ended` at the format's end mark.
    virtual void line(const QString& text, AiStreamStep& step) = 0;
    void emitPiece(const QString& chunk, AiStreamStep& step);

private:
    void take(const QByteArray& lineBytes, AiStreamStep& step);
    AiLineSplitter lines_;
    think_filter::Stream think_;
    bool ended_ = false;
};

class OpenAiStreamReader final : public AiStreamReader {
protected:
    void line(const QString& text, AiStreamStep& step) override;
};

class OllamaStreamReader final : public AiStreamReader {
protected:
    void line(const QString& text, AiStreamStep& step) override;
};

class AnthropicStreamReader final : public AiStreamReader {
protected:
    void line(const QString& text, AiStreamStep& step) override;

private:
    int input_ = 0;
    int output_ = 0;
};
