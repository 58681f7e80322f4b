import QtQuick
import Tessik

// What the editor area shows while no note is open; the model picks the view
// from the vault and the sync status.
Item {
    id: empty
    objectName: "editorEmptyState"
    property alias vaultOpen: emptyModel.hasVault
    property alias libraryEmpty: emptyModel.isVaultEmpty
    property string fontFamily: Qt.application.font.family
    property color ink: "#1B1C18"
    property color accent: "#5B7553"
    property color accentContainer: Qt.rgba(accent.r, accent.g, accent.b, 0.14)
    property bool chinese: false
    signal newNote()
    function t(en, zh) { return chinese ? zh : en }
    readonly property string view: emptyModel.view

    EditorEmptyStateModel { id: emptyModel }

    component IconTile: Rectangle {
        property string icon
        property color iconColor: empty.accent
        width: 64; height: 64; radius: 18
        color: empty.accentContainer
        MaterialIcon { anchors.centerIn: parent; name: parent.icon; size: 32; color: parent.iconColor }
    }

    Flickable {
        anchors.fill: parent
        visible: empty.view !== "syncing"
        contentHeight: Math.max(height, body.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: body
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - height) / 2)
            width: Math.min(empty.width - 48, empty.view === "welcome" ? 400 : empty.view === "firstNote" ? 420 : 380)
            spacing: 16

            // ---- No vault ------------------------------------------------------
            Rectangle {
                visible: empty.view === "welcome"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64; height: 64; radius: 18
                color: empty.accentContainer
                TesLeafIcon { anchors.centerIn: parent; size: 34; color: empty.accent }
            }
            Text {
                visible: empty.view === "welcome"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Tessik Notes"
                font.pixelSize: 26; font.bold: true; font.family: empty.fontFamily
                color: empty.ink
            }
            Text {
                visible: empty.view === "welcome"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: empty.t("Simple · Secure · Smart", "简单 · 安心 · 灵犀")
                font.pixelSize: empty.chinese ? 16 : 14
                font.letterSpacing: empty.chinese ? 4 : 0.5
                font.family: empty.fontFamily
                color: empty.ink
                opacity: 0.6
            }
            Rectangle {
                visible: empty.view === "welcome"
                width: parent.width
                height: hintRow.implicitHeight + 20
                radius: 10
                color: Qt.rgba(empty.ink.r, empty.ink.g, empty.ink.b, 0.05)
                Row {
                    id: hintRow
                    anchors.centerIn: parent
                    spacing: 8
                    MaterialIcon { name: "arrow_back"; size: 16; color: empty.ink; opacity: 0.6; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: empty.t("Create or open a vault from the left panel", "请在左侧创建或打开笔记库"); font.pixelSize: 13; font.family: empty.fontFamily; color: empty.ink; opacity: 0.7 }
                }
            }

            // ---- An empty vault ------------------------------------------------
            IconTile { visible: empty.view === "firstNote"; anchors.horizontalCenter: parent.horizontalCenter; icon: "edit_note" }
            Text {
                visible: empty.view === "firstNote"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: empty.t("Start Your First Note", "开始你的第一篇笔记")
                font.pixelSize: 22; font.bold: true; font.family: empty.fontFamily
                color: empty.ink
            }
            Text {
                visible: empty.view === "firstNote"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: empty.t("Your vault is ready. Click the button below to create a note\nand begin your knowledge management journey.",
                              "笔记库已准备就绪，点击下方按钮创建笔记，\n开启你的知识管理之旅。")
                font.pixelSize: 13; font.family: empty.fontFamily
                color: empty.ink; opacity: 0.7
            }
            ShellButton {
                objectName: "emptyCreateFirstNote"
                visible: empty.view === "firstNote"
                width: parent.width
                filled: true
                icon: "add"
                text: empty.t("Create First Note", "创建第一篇笔记")
                accent: empty.accent
                fontFamily: empty.fontFamily
                neutral: empty.ink
                onClicked: empty.newNote()
            }
            Rectangle {
                visible: empty.view === "firstNote"
                width: parent.width
                height: tipText.implicitHeight + 20
                radius: 10
                color: Qt.rgba(empty.ink.r, empty.ink.g, empty.ink.b, 0.05)
                MaterialIcon { id: bulb; x: 12; anchors.verticalCenter: parent.verticalCenter; name: "lightbulb"; size: 16; color: "#F9A825" }
                Text {
                    id: tipText
                    anchors.left: bulb.right; anchors.leftMargin: 8; anchors.right: parent.right; anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    text: empty.t("Tip: After creating a note, the editor toolbar will show more features", "提示：创建笔记后，编辑器工具栏将显示更多功能")
                    font.pixelSize: 12; font.family: empty.fontFamily; color: empty.ink; opacity: 0.7
                }
            }

            // ---- Notes, none selected ------------------------------------------
            IconTile { visible: empty.view === "selectNote"; anchors.horizontalCenter: parent.horizontalCenter; icon: "touch_app"; iconColor: empty.ink }
            Text {
                visible: empty.view === "selectNote"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: empty.t("Select a Note", "从左侧选择笔记")
                font.pixelSize: 18; font.weight: Font.DemiBold; font.family: empty.fontFamily
                color: empty.ink
            }
            Text {
                visible: empty.view === "selectNote"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: empty.t("Click any note in the left panel to start editing", "点击左侧笔记列表中的任意笔记开始编辑")
                font.pixelSize: 13; font.family: empty.fontFamily
                color: empty.ink; opacity: 0.55
            }
            Row {
                visible: empty.view === "selectNote"
                width: parent.width; height: 20
                spacing: 10
                readonly property real lineWidth: (width - orText.implicitWidth - 2 * spacing) / 2
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.lineWidth; height: 1; color: empty.ink; opacity: 0.1 }
                Text { id: orText; anchors.verticalCenter: parent.verticalCenter; text: empty.t("or", "或者"); font.pixelSize: 12; font.family: empty.fontFamily; color: empty.ink; opacity: 0.45 }
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.lineWidth; height: 1; color: empty.ink; opacity: 0.1 }
            }
            ShellButton {
                objectName: "emptyNewNote"
                visible: empty.view === "selectNote"
                anchors.horizontalCenter: parent.horizontalCenter
                filled: false
                icon: "add"
                text: empty.t("New Note", "新建笔记")
                accent: empty.accent
                fontFamily: empty.fontFamily
                neutral: empty.ink
                onClicked: empty.newNote()
            }
        }
    }

    // ---- A vault still filling from the cloud ------------------------------------
    Column {
        objectName: "emptySyncing"
        visible: empty.view === "syncing"
        anchors.centerIn: parent
        spacing: 12
        BusyIndicatorRing { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.t("Syncing from cloud...", "正在从云端同步...")
            font.pixelSize: 15; font.weight: Font.DemiBold; font.family: empty.fontFamily
            color: empty.ink
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.t("Your notes are being downloaded and will appear automatically.", "笔记下载完成后将自动显示，请稍候。")
            font.pixelSize: 12; font.family: empty.fontFamily
            color: empty.ink; opacity: 0.55
        }
    }
}
