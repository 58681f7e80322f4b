import QtQuick
import Tessik

// Keeps a list's scroll position in the layout under `key`: a list built
// anew (a rebuild, a view switch, the frame made again) or refilled starts
// where the user left it, not at the top where a model reset puts it.
// The place is the content under the view's top margin, which the welcome or
// focus area over the list sets: when the margin changes, the rows shown
// under it stay there, so a list at its top stays at its top whichever of
// the area's height and the rows' placing came first.
Item {
    id: keeper
    required property Flickable view
    property HomeLayout layout
    property string key
    // False while the view shows another list for now: nothing is restored or stored.
    property bool keeping: true
    // Nothing is stored before the first restore, nor while the view's own
    // reset moves it.
    property bool ready: false
    property bool holding: false
    // The content y shown at the margin's edge, and the margin it was seen under.
    property real shownTop: 0
    property real seenMargin: 0

    function apply() {
        if (!keeping)
            return
        holding = true
        const y = layout && view.count > 0 ? layout.storedScrollOffset(key) : undefined
        if (y !== undefined) {
            // A new view knows its extent only once laid out.
            view.forceLayout()
            view.contentY = y - view.topMargin
            view.returnToBounds()
        }
        holding = false
        if (view.count > 0)
            ready = true
    }

    Connections {
        target: keeper.view
        function onContentYChanged() {
            // A new margin moves the content to its bounds before it is told:
            // that move is not the user's.
            if (keeper.view.topMargin !== keeper.seenMargin)
                return
            keeper.shownTop = keeper.view.contentY + keeper.view.topMargin
            if (keeper.keeping && keeper.ready && !keeper.holding && keeper.layout && keeper.view.count > 0)
                keeper.layout.storeScrollOffset(keeper.key, keeper.shownTop)
        }
        function onTopMarginChanged() {
            keeper.seenMargin = keeper.view.topMargin
            keeper.view.contentY = keeper.shownTop - keeper.view.topMargin
            if (!keeper.view.moving)
                keeper.view.returnToBounds()
        }
        function onCountChanged() { if (!keeper.ready) Qt.callLater(keeper.apply) }
    }
    Connections {
        target: keeper.view.model
        ignoreUnknownSignals: true
        function onModelAboutToBeReset() { keeper.holding = true }
        function onModelReset() { Qt.callLater(keeper.apply) }
    }
    Component.onCompleted: {
        seenMargin = view.topMargin
        shownTop = view.contentY + view.topMargin
        Qt.callLater(keeper.apply)
    }
}
