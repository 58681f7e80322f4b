import QtQuick
import Tessik

// A full-screen form page of the small-screen layouts: an app bar, the form
// scrolling beneath it and a bottom bar that rides on the on-screen keyboard.
// Where things go and what scrolls is decided by MobileFormScaffoldState.
FocusScope {
    id: page

    property string title: ""
    // Items at the end of the app bar.
    property alias actions: actionRow.data
    // The form.
    default property alias body: bodyColumn.data
    // The main button of the bottom bar; it fills what the others leave.
    property Item primaryAction: null
    // Buttons placed before the main one.
    property alias secondaryActions: secondaryRow.data
    property bool canPop: true
    required property color surface
    required property color onSurface
    // The colour scheme's shadow colour; black when not given.
    property var shadowColor: undefined
    // Bottom inset of the on-screen keyboard.
    property real keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    property real systemBottomInset: 0

    readonly property alias formState: formState
    readonly property alias form: form
    // The back gesture was accepted: the owner leaves the page.
    signal popRequested()

    MobileFormScaffoldState {
        id: formState
        flickable: form
        keyboardInset: page.keyboardInset
        systemBottomInset: page.systemBottomInset
        pageHeight: form.height
        canPop: page.canPop
        onPopRequested: page.popRequested()
        onRevealRequested: function(contentY) {
            revealMove.to = contentY
            revealMove.restart()
        }
    }

    Keys.onBackPressed: function(event) { formState.handleBack(); event.accepted = true }
    Keys.onEscapePressed: function(event) { formState.handleBack(); event.accepted = true }

    Rectangle {
        anchors.fill: parent
        color: page.surface
    }

    Flickable {
        id: form
        objectName: "form"
        y: appBar.height
        width: page.width
        height: Math.max(0, page.height - appBar.height)
        contentWidth: width
        // 16 above the form; below it, room for the bar and the keyboard.
        contentHeight: 16 + formBox.height + formState.formBottomPadding
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Item {
            id: formBox
            x: 16
            y: 16
            width: form.width - 32
            height: Math.max(formState.minContentHeight, bodyColumn.implicitHeight)
            Column {
                id: bodyColumn
                objectName: "formBody"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        NumberAnimation {
            id: revealMove
            target: form
            property: "contentY"
            duration: 200
            easing.type: Easing.OutCubic
        }
    }

    Rectangle {
        objectName: "formFade"
        visible: formState.fadeVisible
        width: page.width
        height: 16
        y: page.height - formState.fadeBottom - height
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(page.surface.r, page.surface.g, page.surface.b, 0) }
            GradientStop { position: 1; color: Qt.rgba(page.surface.r, page.surface.g, page.surface.b, 0.92) }
        }
    }

    Item {
        id: bottomBar
        objectName: "bottomBar"
        width: page.width
        height: 8 + barRow.height + 8 + formState.barInsetPadding
        y: page.height - formState.barBottom - height
        readonly property color shadow: page.shadowColor !== undefined ? page.shadowColor : "black"

        BoxShadow {
            x: -boxMargin
            y: -boxMargin
            width: bottomBar.width + 2 * boxMargin
            height: bottomBar.height + 2 * boxMargin
            color: Qt.rgba(bottomBar.shadow.r, bottomBar.shadow.g, bottomBar.shadow.b, 0.25)
            blurRadius: 8
        }
        Rectangle {
            anchors.fill: parent
            color: page.surface
        }
        Row {
            id: barRow
            x: 16
            y: 8
            width: bottomBar.width - 32
            height: Math.max(secondaryRow.height, primaryHost.height)
            spacing: secondaryRow.children.length > 0 ? 8 : 0
            Row {
                id: secondaryRow
                objectName: "secondaryActions"
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
            }
            Item {
                id: primaryHost
                objectName: "primaryActionHost"
                width: barRow.width - secondaryRow.width - barRow.spacing
                height: page.primaryAction ? page.primaryAction.height : 0
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Rectangle {
        id: appBar
        objectName: "appBar"
        width: page.width
        height: 56
        color: page.surface
        Text {
            x: 16
            width: actionRow.x - x - 8
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            color: page.onSurface
            font.pixelSize: 20
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    function placePrimary() {
        if (!primaryAction)
            return
        primaryAction.parent = primaryHost
        primaryAction.x = 0
        primaryAction.width = Qt.binding(function() { return primaryHost.width })
    }
    onPrimaryActionChanged: placePrimary()
    Component.onCompleted: placePrimary()
}
