import QtQuick
import QtQuick.Window
import Tessik

// One note in a window of its own, beside the main window.
Window {
    id: window
    objectName: "editorWindow"
    required property NotesApp app
    required property EditorWindowState state
    function t(en, zh) { return window.app.chinese ? zh : en }
    title: state.windowTitle === "Editor" ? t("Editor", "编辑器") : state.windowTitle
    visible: true
    color: state.paperColor.length > 0 ? state.paperColor : (app.colors.surface !== undefined ? app.colors.surface : "#F9FAF3")

    // Closing writes what was typed first; the state ends the window.
    onClosing: (close) => {
        close.accepted = false
        window.state.requestClose()
    }
    Connections {
        target: window.app
        function onThemeChanged() { window.state.platformBrightnessChanged() }
    }

    Shortcut {
        sequence: "F11"
        context: Qt.WindowShortcut
        onActivated: window.state.toggleFocusMode()
    }

    FocusScope {
        anchors.fill: parent
        focus: true

        Item {
            objectName: "editorWindowLoading"
            anchors.fill: parent
            visible: window.state.loading
            BusyIndicatorRing { anchors.centerIn: parent }
        }

        Column {
            objectName: "editorWindowError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            spacing: 12
            visible: !window.state.loading && window.state.error.length > 0
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 64; color: "#D32F2F" }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: window.t("Failed to load note", "加载笔记失败")
                font.pixelSize: 18
                font.family: window.app.fontFamily
                color: window.app.colors.onSurface
            }
            Text {
                objectName: "editorWindowErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: window.state.error + (window.state.errorDetail.length > 0 ? "\n" + window.state.errorDetail : "")
                font.pixelSize: 14
                font.family: window.app.fontFamily
                color: "grey"
            }
            Rectangle {
                objectName: "editorWindowRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: retryLabel.implicitWidth + 32
                height: 36
                radius: 18
                color: window.app.colors.primary
                Text {
                    id: retryLabel
                    anchors.centerIn: parent
                    text: window.t("Retry", "重试")
                    color: window.app.colors.onPrimary
                    font.pixelSize: 14
                    font.family: window.app.fontFamily
                }
                TapHandler { onTapped: window.state.retry() }
            }
        }

        EditorPane {
            id: paneView
            anchors.fill: parent
            visible: !window.state.loading && window.state.error.length === 0 && window.state.pane !== null
            paneState: window.state.pane
            fontFamily: window.app.fontFamily
            ink: window.app.colors.onSurface
            accent: window.app.colors.primary
            focusMode: window.state.focusMode
            chinese: window.app.chinese
            onToggleFocusModeRequested: window.state.toggleFocusMode()
            onPaneStateChanged: if (paneState) Qt.callLater(paneView.focusEditor)
        }

        // Only while the window holds no note: loaded from its file then.
        Loader {
            anchors.fill: parent
            active: !window.state.loading && window.state.error.length === 0 && window.state.pane === null
            Component.onCompleted: setSource("../../widgets/editor_empty_state/EditorEmptyState.qml", {
                vaultOpen: false,
                libraryEmpty: true,
                chinese: Qt.binding(() => window.app.chinese),
                fontFamily: Qt.binding(() => window.app.fontFamily),
                ink: Qt.binding(() => window.app.colors.onSurface)
            })
        }
    }

    // The passing message, and the reload prompt with its action.
    Rectangle {
        id: snack
        objectName: "editorWindowSnack"
        visible: window.state.snack.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        width: Math.min(snackRow.implicitWidth + 40, parent.width - 32)
        height: snackRow.implicitHeight + 24
        radius: 8
        color: window.app.colors.inverseSurface
        Row {
            id: snackRow
            anchors.centerIn: parent
            spacing: 16
            Text {
                objectName: "editorWindowSnackText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, window.width - 200)
                wrapMode: Text.Wrap
                text: window.state.snack
                color: window.app.colors.inverseOnSurface
                font.pixelSize: 14
                font.family: window.app.fontFamily
            }
            Text {
                objectName: "editorWindowSnackAction"
                visible: window.state.snackAction.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: window.t("Reload", "重新加载")
                color: window.app.colors.inversePrimary
                font.pixelSize: 14
                font.bold: true
                font.family: window.app.fontFamily
                TapHandler { onTapped: window.state.snackActionTriggered() }
            }
            Text {
                objectName: "editorWindowSnackDismiss"
                visible: window.state.snackAction.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                color: window.app.colors.inverseOnSurface
                font.pixelSize: 14
                TapHandler { onTapped: window.state.dismissSnack() }
            }
        }
    }
}
