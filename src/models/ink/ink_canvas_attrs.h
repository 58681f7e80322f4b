#pragma once
// The settings of an ink canvas block: its size, paper, rules, the blob that
// holds its drawing, its layers and decorations, and how it sits in the page.
// Kept as JSON in the block's metadata.
#include "models/decoration.h"
#include "models/ink/ink_layer.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>

struct InkCanvasAttrs {
    double width = 2000;
    double height = 1500;
    QString paperStyle = QStringLiteral("dotgrid");
    QString lineStyle = QStringLiteral("solid");
    QString lineColorHex;  // empty: the paper's own line colour
    double lineHeight = 28;
    std::optional<QString> strokeBlobId;  // none until a drawing is stored
    qint64 strokeCount = 0;
    QList<InkLayer> layers;
    int activeLayerId = 0;
    bool shapeSnapEnabled = false;
    bool snapToGrid = false;
    QList<Decoration> decorations;
    std::optional<double> embedHeight;
    QString align = QStringLiteral("center");   // "left", "center" or "right"
    QString pageMode = QStringLiteral("fixed");  // "auto" or "fixed"

    // A drawing without layer records has one implicit layer 0.
    int layerCount() const { return layers.isEmpty() ? 1 : static_cast<int>(layers.size()); }
    bool isAutoPage() const { return pageMode == u"auto"; }

    // What `copyWith` replaces; an unset member keeps the current value.
    // `strokeBlobId` and `embedHeight` set to an absent value clear them.
    // `shapeSnapEnabled` and `align` are always carried over.
    struct Changes {
        std::optional<double> width;
        std::optional<double> height;
        std::optional<QString> paperStyle;
        std::optional<QString> lineStyle;
        std::optional<QString> lineColorHex;
        std::optional<double> lineHeight;
        std::optional<std::optional<QString>> strokeBlobId;
        std::optional<qint64> strokeCount;
        std::optional<QList<InkLayer>> layers;
        std::optional<int> activeLayerId;
        std::optional<bool> snapToGrid;
        std::optional<QList<Decoration>> decorations;
        std::optional<std::optional<double>> embedHeight;
        std::optional<QString> pageMode;
    };
    InkCanvasAttrs copyWith(const Changes& c) const;

    // Members in their stored order; optional ones only when set, and
    // "layer_count" for readers of the block (never read back).
    Json toJson() const;
    // Never fails: a missing or wrong-typed member takes its default, the
    // legacy "bg" names the paper, bad layers and decorations are skipped.
    static InkCanvasAttrs fromJson(const Json& obj);

    // `align` and `pageMode` take no part.
    bool operator==(const InkCanvasAttrs& o) const;
};

size_t qHash(const InkCanvasAttrs& a, size_t seed = 0);

Q_DECLARE_METATYPE(InkCanvasAttrs)
