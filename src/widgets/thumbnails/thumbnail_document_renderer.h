#pragma once
// The top of a note as its thumbnail shows it, on a 300 × 400 page of its
// own paper: the cover across the width, the title block by the header
// preset, two tag chips and "+N", the abstract, a divider and the first
// blocks (at most 30), each in a compact form; what runs past the bottom is
// cut off. Painted into any QPainter in logical pixels.
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <optional>

class QPainter;

struct ThumbnailPage {
    QString title;  // as stored; "(Untitled)" when blank
    std::optional<QString> subtitle;
    std::optional<QString> authorLine;
    std::optional<QString> abstractText;
    std::optional<QString> headerPresetId;
    QStringList tags;
    QStringList rootIds;
    Json blocks = Json::object();        // by id
    QHash<QString, QImage> images;       // decoded pictures by resource id
    QImage coverImage;
    QHash<QString, InkLoadResult> inkResults;  // loaded drawings by block id
    QHash<QString, QImage> diagramImages;  // cached diagram pictures by block id
    double width = 300;
    double height = 400;
    QColor paperColor = QColor(0xEF, 0xF3, 0xE8);
    QColor fontColor = QColor(0x2A, 0x34, 0x20);
    std::optional<QString> fontFamily;
    QString paperStyle = QStringLiteral("blank");
    bool lined = false;
    QString lineColor = QStringLiteral("#E6E6E6");
    QString lineStyle = QStringLiteral("solid");
    double lineHeight = 24;
    int maxBlocks = 30;
};

class ThumbnailDocumentRenderer {
public:
    explicit ThumbnailDocumentRenderer(ThumbnailPage page) : page_(std::move(page)) {}

    void paint(QPainter& painter) const;

    // Per preset: title size, weight and letter spacing; cover aspect.
    struct Header {
        double titleSize = 22;
        int titleWeight = 700;
        double titleSpacing = -0.3;
        double subtitleSize = 12;
        bool subtitleItalic = false;
        bool centred = false;
        double coverAspect = 3.6;
    };
    static Header headerFor(const std::optional<QString>& presetId);
    // The block elements drawn, in order (their "id"s), up to the limit;
    // kinds the page does not draw are passed over without counting.
    QStringList drawnBlockIds() const;
    // The placeholder texts, English and Chinese alike on every page.
    static QString imagePlaceholder() { return QStringLiteral("🖼 图片"); }

private:
    double drawBlock(QPainter* p, const Json& block, double y) const;
    double drawHeader(QPainter& p, double y) const;

    ThumbnailPage page_;
};
