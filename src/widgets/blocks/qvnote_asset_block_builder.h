#pragma once
// Attachment blocks (a file of the vault on one line: icon, name, size, open
// button) and image captions (smaller, italic, muted under their image).
#include "core/blocks/block_kinds.h"
#include "widgets/blocks/block_component_frame.h"

namespace blocks {

struct AssetBlockViewModel : docedit::TextViewModel {
    QVariantMap metadata;
    bool equals(const docedit::ViewModel& o) const override;
};

struct ImageCaptionViewModel : docedit::TextViewModel {
    bool equals(const docedit::ViewModel& o) const override;
};

// What the frame shows of an attachment's metadata.
struct AssetInfo {
    std::optional<QString> resourceId;
    QString displayName;
    std::optional<QString> mime;
    std::optional<qint64> size;
};
AssetInfo assetInfoOf(const QVariantMap& metadata, const QString& plainText);

// Material Icons code point of a file icon.
char16_t assetIconGlyph(AssetIcon icon);

// Opens a resource or link: "att:", "attachment:" and "qv://asset" through
// the note's attachment opener; web and mail addresses through the safe
// launcher; anything else (local files, other schemes) is refused: false.
bool openExternalUrl(const QString& text,
                     const std::function<void(const QString& url)>& openAttachment);

class AssetSurface : public FramedComponent {
public:
    AssetSurface(std::unique_ptr<docedit::Component> text, AssetInfo info, BlockHostPtr host);
    qreal layout(qreal width) override;
    bool pointerEvent(const docedit::ComponentPointerEvent& e) override;
    Qt::CursorShape cursorAt(const QPointF& p) const override;

    QRectF fileIconRect() const;
    // Empty without an open action.
    QRectF openIconRect() const;
    std::optional<QString> sizeText() const { return formatBytes(info_.size); }

private:
    qreal adjustHeight(qreal h) const override;
    void paintBehind(QPainter* painter, const docedit::PaintContext& ctx) const override;
    qreal margin() const;
    bool hasAction() const { return info_.resourceId.has_value(); }
    int iconAt(const QPointF& p) const;  // 0 none, 1 file icon, 2 open icon
    void open() const;

    AssetInfo info_;
    BlockHostPtr host_;
    int pressedIcon_ = 0;
};

class ImageCaptionSurface : public FramedComponent {
public:
    ImageCaptionSurface(std::unique_ptr<docedit::Component> text);
};

// Caption text: high-contrast ink of the paper at 0.65, 0.85 × the base
// size, italic, the editor's family.
docedit::BlockStyle imageCaptionStyle(const docedit::BlockStyle& from, const BlockBuilderHost& host);

class QVAssetBlockComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
};

class QVImageCaptionComponentBuilder : public HostedComponentBuilder {
public:
    using HostedComponentBuilder::HostedComponentBuilder;
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;
};

}  // namespace blocks
