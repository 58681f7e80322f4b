#include "widgets/decorations/ai_sticker_dialog.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <cmath>

QString mapImageStickerErrorToText(const QString& token) {
    static const QHash<QString, std::pair<const char*, const char*>> texts = {
        {QStringLiteral("prompt_empty"), {"Enter a description first", "请先输入描述"}},
        {QStringLiteral("prompt_too_long"), {"Description is too long (max 2000 characters)", "描述过长（最多 2000 字符）"}},
        {QStringLiteral("no_provider"), {"Configure AI in Settings first", "请先在「设置」里配置 AI"}},
        {QStringLiteral("not_cloud"), {"Needs an OpenAI-compatible cloud service with API key", "需要 OpenAI 兼容的云端服务 + API 密钥"}},
        {QStringLiteral("invalid_key"), {"API key is invalid or unauthorized for image generation", "API 密钥无效，或没有图像生成权限"}},
        {QStringLiteral("unverified"),
         {"Your OpenAI organization is not verified for image generation", "OpenAI 账户未通过组织验证，无法生成图像"}},
        {QStringLiteral("endpoint_unsupported"), {"This AI service does not support image generation", "当前 AI 服务不支持图像生成"}},
        {QStringLiteral("quota"), {"Quota exhausted — check your API usage", "配额已用尽 — 请查看 API 用量"}},
        {QStringLiteral("network"), {"Network error — check your connection", "网络错误 — 请检查连接"}},
        {QStringLiteral("cancelled"), {"Cancelled", "已取消"}},
    };
    const auto it = texts.find(token);
    if (it == texts.end()) return dialogText("AI server is temporarily unavailable", "AI 服务器暂时不可用");
    return dialogText(it->first, it->second);
}

AiStickerDialogState::AiStickerDialogState(QString paperColorHex, QObject* parent)
    : DialogController(DialogColors::inkTheme(DialogTheme::current(), QVcolorFromHex(paperColorHex),
                                              QVgetHighContrastInkColor(QVcolorFromHex(paperColorHex))),
                       parent) {
    paper_ = QVcolorFromHex(paperColorHex);
    ink_ = QVgetHighContrastInkColor(paper_);
    texts_ = {{QStringLiteral("title"), dialogText("Generate AI Stickers", "AI 生成贴纸")},
              {QStringLiteral("hint"), dialogText("Describe the stickers you want (e.g. my orange cat wearing glasses reading)",
                                                  "描述你想要的贴纸（例：我的橘猫戴眼镜读书）")},
              {QStringLiteral("howMany"), dialogText("How many?", "几张？")},
              {QStringLiteral("cancel"), dialogText("Cancel", "取消")},
              {QStringLiteral("generate"), dialogText("Generate", "生成")},
              {QStringLiteral("loading"), dialogText("Generating stickers — this can take up to 3 minutes...", "生成中 — 最长 3 分钟...")},
              {QStringLiteral("retry"), dialogText("Retry", "重试")},
              {QStringLiteral("close"), dialogText("Close", "关闭")}};
}

AiStickerDialogState::~AiStickerDialogState() {
    // The dialog went during a run: its request is not left running for nobody.
    if (token_) token_->cancel();
}

void AiStickerDialogState::setPrompt(const QString& text) {
    const QString kept = text.left(kMaxPromptLength);
    if (kept == prompt_) return;
    prompt_ = kept;
    Q_EMIT changed();
}

QString AiStickerDialogState::errorText() const {
    if (status_ != QLatin1String("error") || !result_) return {};
    return mapImageStickerErrorToText(result_->errorToken.value_or(QStringLiteral("server_error")));
}

bool AiStickerDialogState::canRetry() const {
    return status_ == QLatin1String("error") && result_ && result_->errorToken != QStringLiteral("cancelled");
}

QString AiStickerDialogState::hintForCount(int count) {
    if (count == 4) return dialogText("~1 min", "约 1 分钟");
    if (count == 7) return dialogText("~2 min", "约 2 分钟");
    if (count == 10) return dialogText("~3 min", "约 3 分钟");
    return {};
}

void AiStickerDialogState::chooseCount(int count) {
    if ((count != 4 && count != 7 && count != 10) || count == count_) return;
    count_ = count;
    Q_EMIT changed();
}

void AiStickerDialogState::generate() {
    if (!isOpen() || status_ == QLatin1String("loading")) return;
    QCoro::connect(run(), this, [] {});
}

QCoro::Task<void> AiStickerDialogState::run() {
    const QString prompt = prompt_.trimmed();
    const int count = count_;
    if (const std::optional<QString> token = ImageStickerGenerator::validate(count, prompt)) {
        status_ = QStringLiteral("error");
        result_ = ImageStickerResult{0, count, token};
        Q_EMIT changed();
        co_return;
    }
    auto token = std::make_shared<ImageStickerCancelToken>();
    token_ = token;
    status_ = QStringLiteral("loading");
    result_.reset();
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    auto generating = ImageStickerGenerator::instance().generate(count, prompt, token);
    const ImageStickerResult got = co_await std::move(generating);
    if (alive.expired() || !isOpen()) co_return;
    // A newer run holds the dialog: this one's end is not shown over it.
    if (token_ && token_ != token) co_return;
    token_.reset();
    if (!got.errorToken && got.successCount >= 1) {
        result_ = got;
        finish();
        co_return;
    }
    status_ = QStringLiteral("error");
    result_ = got;
    Q_EMIT changed();
}

void AiStickerDialogState::cancelInFlight() {
    if (token_) std::exchange(token_, {})->cancel();
    if (!isOpen()) return;
    status_ = QStringLiteral("prompting");
    result_.reset();
    Q_EMIT changed();
}

void AiStickerDialogState::close() {
    if (!isOpen() || status_ == QLatin1String("loading")) return;
    finish();
}

QCoro::Task<std::optional<ImageStickerResult>> showAiStickerDialog(QQuickItem* context, QString paperColorHex) {
    auto* state = new AiStickerDialogState(std::move(paperColorHex));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, int(std::lround(0.18 * 255)));
    how.dismissOnOutsideTap = false;
    auto showing = runDialog<std::optional<ImageStickerResult>>(context, state, QStringLiteral("widgets/decorations/AiStickerDialog.qml"),
                                                                how, std::nullopt);
    co_return co_await std::move(showing);
}
