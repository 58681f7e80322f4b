#pragma once
// Links followed inside a note (and passed on by sub-windows): a wiki link
// opens its note or offers to create it; an attachment link opens the
// current note's attachment from a private temporary copy in the system's
// default application; web links go to the system's browser.
#include "app/home_page/home_page_links_peers.h"
#include "app/home_page/home_page_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class NoteEntry;

class HomePageLinks : public HomePagePart {
    Q_OBJECT

public:
    HomePageLinks(HomePageContext& context, std::unique_ptr<HomePageLinksPeers> peers);
    ~HomePageLinks() override;

    struct WikiTarget {
        QString title;
        std::optional<QString> place;
    };
    // "Title#place" split at its first "#" after the first character; none
    // for a blank text.
    static std::optional<WikiTarget> splitWikiTarget(const QString& text);
    // The resource id of "att://abc", "att:/abc", "att:abc" or
    // "attachment://abc", decoded; none when there is none.
    static std::optional<QString> attachmentResourceId(const QString& uri);
    static bool isAttachmentLink(const QString& text);

    // The pane's or a sub-window's link, by its kind.
    void openLink(const QString& text);
    QCoro::Task<void> onWikiLinkTap(QString target);
    QCoro::Task<void> createAndSwitchTo(QString title);
    QCoro::Task<void> openAttachmentLink(QString uri);

private:
    std::shared_ptr<NoteEntry> findTarget(const QString& title) const;
    void snack(const QString& text);
    std::unique_ptr<HomePageLinksPeers> peers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
