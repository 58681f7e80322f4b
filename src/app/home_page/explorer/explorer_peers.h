#pragma once
// What the explorer asks of the other parts of the page: the tabs' snack bar.
// The page answers (home_page_parts.cpp); without tabs a call does nothing.
#include <QtCore/QString>

class ExplorerPeers {
public:
    virtual ~ExplorerPeers() = default;

    virtual void showTabsSnack(const QString& text, int ms) = 0;
};
