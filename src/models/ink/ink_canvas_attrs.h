#pragma once
// The settings of an ink canvas block: its size, paper, rules, the blob that
// holds its strokes, its layers and decorations, and how it sits in the page.
#include "utils/json.h"

#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>

struct InkCanvasAttrs {
    double width = 2000;
    double height = 1500;
    QString paperStyle = QStringLiteral("dotgrid");
    QString lineStyle = QStringLiteral("solid");
    QString lineColor;
    double lineHeight = 28;
    std::optional<QString> strokeBlobId;
    qint64 strokeCount = 0;
    Json layers = Json::array();
    Json activeLayerId = 0;
    bool shapeSnapEnabled = false;
    bool snapToGrid = false;
    Json decorations = Json::array();
    std::optional<double> embedHeight;
    QString align = QStringLiteral("center");
    QString pageMode = QStringLiteral("fixed");

    // Members in their stored order; optional ones only when they differ
    // from "nothing" (see the .cpp).
    Json toJson() const;
    // Lenient: a member of the wrong type takes its default.
    static InkCanvasAttrs fromJson(const Json& obj);

    bool operator==(const InkCanvasAttrs&) const = default;
};

Q_DECLARE_METATYPE(InkCanvasAttrs)
