#pragma once
// The dialog in which the user describes stickers and picks how many; it
// runs the image sticker generator, shows that it works, lets the run be
// cancelled and says why one failed. The generator itself adds the images to
// the material library; the dialog only starts, waits and reports.
#include "core/sticker/image_sticker_generator.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <memory>
#include <optional>

// The text of a generator token in the interface language.
QString mapImageStickerErrorToText(const QString& token);

class AiStickerDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showAiStickerDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QColor paperColor READ paperColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // "prompting", "loading" or "error".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
public:
    static constexpr int kMaxPromptLength = 2000;

    explicit AiStickerDialogState(QString paperColorHex, QObject* parent = nullptr);
    ~AiStickerDialogState() override;

    QVariantMap texts() const { return texts_; }
    QColor paperColor() const { return paper_; }
    QColor inkColor() const { return ink_; }
    QString prompt() const { return prompt_; }
    void setPrompt(const QString& text);
    int count() const { return count_; }
    QString status() const { return status_; }
    // The held result's text; empty unless the status is "error".
    QString errorText() const;
    bool canRetry() const;
    // "~1 min" for 4 and so on; empty for any other count.
    Q_INVOKABLE static QString hintForCount(int count);

    Q_INVOKABLE void chooseCount(int count);
    // "Generate" and "Retry".
    Q_INVOKABLE void generate();
    QCoro::Task<void> run();
    // The loading row's "Cancel".
    Q_INVOKABLE void cancelInFlight();
    // The close button and the form's "Cancel": nothing while a run is loading.
    Q_INVOKABLE void close();
    void escapePressed() override { close(); }

    // None, or the last failed run's result.
    std::optional<ImageStickerResult> result() const { return result_; }

Q_SIGNALS:
    void changed();

private:
    QColor paper_;
    QColor ink_;
    QVariantMap texts_;
    QString prompt_;
    int count_ = 4;
    QString status_ = QStringLiteral("prompting");
    std::optional<ImageStickerResult> result_;
    std::shared_ptr<ImageStickerCancelToken> token_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Completes when the dialog closes: none, or the failed result it held (a
// run that added stickers closes it with its own result).
QCoro::Task<std::optional<ImageStickerResult>> showAiStickerDialog(QQuickItem* context, QString paperColorHex);
