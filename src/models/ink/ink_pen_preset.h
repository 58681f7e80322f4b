#pragma once
// Ready-made pens of the ink tools.
#include "models/ink/ink_tool.h"

#include <QtCore/QList>
#include <QtCore/QString>

struct InkPenPreset {
    QString id;
    QString key;
    InkPenFamily family = InkPenFamily::fineTip;
    InkTool tool = InkTool::pen;
    QString icon;  // the outlined icon's name
    quint32 color = 0xFF000000;
    double width = 1.0;
    InkNib nib = InkNib::round;

    // The key's name in the interface language; an unknown key as it is.
    QString displayName() const;

    // The built-in pencil, marker and liner, in that order.
    static const QList<InkPenPreset>& builtIn();

    bool operator==(const InkPenPreset&) const = default;
};
