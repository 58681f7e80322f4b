#pragma once
// The editor's AI menu: its entries in order from the four flags, with
// labels in the interface language. Shared by the toolbar's AI button and
// the centred popup.
#include <QtCore/QList>
#include <QtCore/QString>

struct AiMenuEntry {
    QString id;
    QString label;
    bool checked = false;
    bool divider = false;
    QString icon;  // a Material icon name
};

QList<AiMenuEntry> buildAiFrostedMenuEntries(bool ghostTextOn, bool hasSelection, bool ragOn, bool tagAssistantOn);
