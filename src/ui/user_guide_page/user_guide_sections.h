#pragma once
// The user guide's content: nineteen sections in a fixed order, each a column
// of blocks, built in English or in Chinese.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// One tile of an info grid; the colour is a theme role ("primary", ...).
struct GuideInfoItem {
    QString icon{};
    QString title{};
    QString description{};
    QString color{};
    // A shortcut row's command in the registry, whose keys it names.
    QString command{};
};

// "paragraph", "tip", "bullets", "bulletPanel", "steps", "infoBox",
// "featureCard", "infoGrid", "formatGrid", "heading", "shortcutTable",
// "securityCards", "warning", "toolbarDemo" or "layoutDiagram".
struct GuideBlock {
    QString kind{};
    QString icon{};
    QString title{};
    QString text{};
    QString example{};
    QStringList items{};
    QList<GuideInfoItem> grid{};
    // A heading's text size.
    int size = 15;
};

struct GuideSection {
    QString id;
    QString icon;
    QString title;
    QString subtitle;
    QStringList keywords;
    QList<GuideBlock> blocks;

    // Case-blind containment in the title, the subtitle or a keyword; the
    // content is not searched. The empty query matches.
    bool matchesQuery(const QString& query) const;
};

namespace user_guide {

// The ids in page order.
const QStringList& sectionIds();
// The sections of one language, in page order; built once per language.
const QList<GuideSection>& sections(bool chinese);
// The structure a reader can check: ids, titles, keywords and every block's
// kind and fixed texts.
Json structure(bool chinese);
// Info-grid tiles share a row: (available - 12) / 2, held to 100 .. 160.
double infoGridTileWidth(double available);

}  // namespace user_guide
