#pragma once
// The graph page's side of the home page: opens the page over the library
// with the listed notes, the link index and the tags, and carries out what
// it hands back: opens a note, makes the "Knowledge Graph" whiteboard of the
// graph's notes, or filters the library by a tag or opens its style editor.
#include "app/home_page/home_page_part.h"
#include "ui/graph/graph_page.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class NoteEntry;
class QQuickItem;

struct HomePageGraphPeers {
    std::function<QQuickItem*()> dialogHost;
    std::function<void(std::shared_ptr<NoteEntry>)> openNoteInTab;
    std::function<QCoro::Task<bool>(QString purpose)> ensureUnlocked;
    std::function<QCoro::Task<void>()> scanLibrary;
    std::function<void(QString tagId)> filterByTag;
    std::function<void(QString tagId)> editTagStyle;
    // The whiteboard's note, made from a canvas's JSON and a title; its id.
    std::function<QCoro::Task<QString>(Json canvas, QString title)> createCanvasNote;
};

class HomePageGraph : public HomePagePart {
    Q_OBJECT
public:
    HomePageGraph(HomePageContext& context, HomePageGraphPeers peers);
    ~HomePageGraph() override;

    // The activity bar's Graph, the narrow More panel's and the command's entry.
    void openGraphView();
    // The whiteboard of the notes and the links among them, opened in a tab.
    // A request while one runs is ignored: a second would make a second note.
    QCoro::Task<void> generateGraphCanvasNote(QList<GraphNoteInput> notes, bool includeIsolated);
    bool generating() const { return generating_; }

private:
    QCoro::Task<void> runGraphPage();
    GraphPageSources sources() const;

    HomePageGraphPeers peers_;
    bool open_ = false;
    bool generating_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
