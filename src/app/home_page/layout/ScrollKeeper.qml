import QtQuick
import Tessik

// Keeps a list's scroll position in the layout under `key`: a list built
// anew (a rebuild, a view switch, the frame made again) or refilled starts
// where the user left it, not at the top where a model reset puts it.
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

    function apply() {
        if (!keeping)
            return
        holding = true
        const y = layout && view.count > 0 ? layout.storedScrollOffset(key) : undefined
        if (y !== undefined) {
            // A new view knows its extent only once laid out.
            view.forceLayout()
            view.contentY = y
            view.returnToBounds()
        }
        holding = false
        if (view.count > 0)
            ready = true
    }

    Connections {
        target: keeper.view
        function onContentYChanged() {
            if (keeper.keeping && keeper.ready && !keeper.holding && keeper.layout && keeper.view.count > 0)
                keeper.layout.storeScrollOffset(keeper.key, keeper.view.contentY)
        }
        function onCountChanged() { if (!keeper.ready) Qt.callLater(keeper.apply) }
    }
    Connections {
        target: keeper.view.model
        ignoreUnknownSignals: true
        function onModelAboutToBeReset() { keeper.holding = true }
        function onModelReset() { Qt.callLater(keeper.apply) }
    }
    Component.onCompleted: Qt.callLater(keeper.apply)
}
