import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The open-source licences page: a frosted panel of at most 760 wide from
// 600 px up (list beside the details), else the whole window with the
// details in a sheet.
Item {
    id: view
    objectName: "ossLicensesPage"
    required property OssLicensesPageState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool wide: dialog.wide
    function t(en, zh) { return dialog.chinese ? zh : en }
    anchors.fill: parent
    property bool sheetOpen: false

    Item {
        id: panel
        objectName: "ossLicensesPanel"
        width: view.wide ? Math.min(760, view.width - 80) : view.width
        height: view.wide ? Math.min(Math.max(400, Math.min(580, view.height * 0.82)), view.height - 64) : view.height
        anchors.centerIn: parent
        FrostedPanel {
            visible: view.wide
            anchors.fill: parent
            style: FrostStyles.sheet
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle { visible: !view.wide; anchors.fill: parent; radius: 16; color: view.theme.surface }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Item {
            id: header
            width: parent.width
            height: 48
            MaterialIcon { x: 16; anchors.verticalCenter: parent.verticalCenter; name: "balance"; size: 15; color: view.theme.onSurface }
            Text {
                x: 38
                anchors.verticalCenter: parent.verticalCenter
                text: view.t("Open Source Licenses", "开源许可")
                font.pixelSize: 14; font.weight: 600; font.family: view.theme.fontFamily
                color: view.theme.onSurface
            }
            Text {
                objectName: "ossLicensesCount"
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: view.dialog.totalCount + " packages"
                font.pixelSize: 12; font.family: view.theme.fontFamily
                color: view.theme.onSurfaceVariant
            }
            Item {
                id: closeButton
                objectName: "ossLicensesClose"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 28; height: 28
                MaterialIcon { anchors.centerIn: parent; name: "close"; size: 16; color: view.theme.onSurfaceVariant }
                TapHandler { onTapped: view.dialog.close() }
            }
            Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: view.theme.alpha(view.theme.onSurface, 0.08) }
        }

        Item {
            id: listColumn
            y: header.height
            width: view.wide ? 240 : parent.width
            height: parent.height - header.height
            Rectangle {
                id: searchBox
                x: 10; y: 10
                width: parent.width - 20
                height: 32
                radius: 8
                color: view.theme.alpha(view.theme.onSurface, 0.05)
                border.width: search.activeFocus ? 1 : 0.8
                border.color: search.activeFocus ? view.theme.primary : view.theme.alpha(view.theme.onSurface, 0.12)
                MaterialIcon { x: 8; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 15; color: view.theme.onSurfaceVariant }
                TextField {
                    id: search
                    objectName: "ossLicensesSearch"
                    x: 26
                    width: parent.width - 26 - (clearSearch.visible ? 22 : 4)
                    anchors.verticalCenter: parent.verticalCenter
                    background: null
                    color: view.theme.onSurface
                    font.pixelSize: 12
                    font.family: view.theme.fontFamily
                    placeholderText: view.t("Search packages...", "搜索包名...")
                    placeholderTextColor: view.theme.alpha(view.theme.onSurface, 0.4)
                    onTextChanged: view.dialog.query = text
                }
                MaterialIcon {
                    id: clearSearch
                    visible: search.text.length > 0
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    name: "close"; size: 13; color: view.theme.onSurfaceVariant
                    TapHandler { onTapped: search.text = "" }
                }
            }
            Text {
                objectName: "ossLicensesEmpty"
                visible: view.dialog.items.length === 0
                anchors.centerIn: parent
                text: view.t("No matching packages found", "未找到匹配的包")
                font.pixelSize: 12; font.family: view.theme.fontFamily
                color: view.theme.onSurfaceVariant
            }
            ListView {
                id: list
                objectName: "ossLicensesList"
                y: searchBox.y + searchBox.height + 8
                width: parent.width
                height: parent.height - y
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: view.dialog.items
                footer: Item { width: 1; height: 8 }
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "ossLicenseRow" + index
                    readonly property bool selected: view.wide && modelData.index === view.dialog.selectedIndex
                    x: 6
                    width: list.width - 12
                    height: 30
                    radius: 6
                    color: selected ? view.theme.alpha(view.theme.primaryContainer, 0.45) : "transparent"
                    Behavior on color { ColorAnimation { duration: 120 } }
                    Row {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        MaterialIcon { visible: row.modelData.manual; anchors.verticalCenter: parent.verticalCenter; name: "star"; size: 8; color: view.theme.alpha(view.theme.primary, 0.7) }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.width - 24 - badge.width - (row.modelData.manual ? 12 : 0)
                            text: row.modelData.name
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            font.weight: row.modelData.direct ? 600 : 400
                            font.family: view.theme.fontFamily
                            color: row.selected ? view.theme.onPrimaryContainer : view.theme.onSurface
                        }
                    }
                    LicenseBadge {
                        id: badge
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        type: row.modelData.licenseType
                        tone: row.modelData.badge
                        selectedStyle: row.selected
                    }
                    TapHandler {
                        onTapped: {
                            view.dialog.select(row.modelData.index)
                            if (!view.wide) view.sheetOpen = true
                        }
                    }
                }
            }
        }
        Rectangle {
            visible: view.wide
            x: listColumn.width
            y: header.height
            width: 1
            height: parent.height - header.height
            color: view.theme.alpha(view.theme.onSurface, 0.08)
        }
        Loader {
            active: view.wide
            x: listColumn.width + 1
            y: header.height
            width: parent.width - x
            height: parent.height - header.height
            sourceComponent: view.dialog.selectedIndex >= 0 ? detailPane : emptyDetail
        }
        // The details as a sheet over the list on narrow windows.
        Rectangle {
            visible: !view.wide && view.sheetOpen
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.3)
            TapHandler { onTapped: view.sheetOpen = false }
            Rectangle {
                objectName: "ossLicensesSheet"
                y: parent.height * 0.15
                width: parent.width
                height: parent.height * 0.85
                radius: 16
                color: view.theme.surface
                MouseArea { anchors.fill: parent }
                Loader { anchors.fill: parent; active: parent.parent.visible; sourceComponent: detailPane }
            }
        }
    }

    Component {
        id: emptyDetail
        Item {
            MaterialIcon { anchors.centerIn: parent; name: "balance"; size: 32; color: view.theme.alpha(view.theme.onSurfaceVariant, 0.2) }
        }
    }
    Component {
        id: detailPane
        Flickable {
            objectName: "ossLicensesDetail"
            readonly property var item: view.dialog.selected
            clip: true
            contentHeight: detail.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: detail
                x: 20; y: 20
                width: parent.width - 40
                spacing: 12
                Item {
                    width: parent.width
                    height: Math.max(nameColumn.implicitHeight, detailBadge.height)
                    Column {
                        id: nameColumn
                        width: parent.width - detailBadge.width - 12
                        Text {
                            objectName: "ossLicensesDetailName"
                            width: parent.width
                            text: item.name || ""
                            wrapMode: Text.Wrap
                            font.pixelSize: 15; font.weight: 700; font.letterSpacing: -0.2; font.family: view.theme.fontFamily
                            color: view.theme.onSurface
                        }
                        Text {
                            visible: (item.version || "").length > 0 && item.version !== "—"
                            text: "v" + (item.version || "")
                            font.pixelSize: 11; font.family: view.theme.fontFamily
                            color: view.theme.onSurfaceVariant
                        }
                    }
                    LicenseBadge { id: detailBadge; anchors.right: parent.right; type: item.licenseType || ""; tone: item.badge || "gray"; selectedStyle: false }
                }
                Text {
                    width: parent.width
                    text: item.description || ""
                    wrapMode: Text.Wrap
                    lineHeight: 1.5
                    font.pixelSize: 13; font.family: view.theme.fontFamily
                    color: view.theme.onSurface
                }
                Row {
                    visible: (item.address || "").length > 0
                    spacing: 4
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "open_in_new"; size: 11; color: view.theme.alpha(view.theme.primary, 0.8) }
                    Text {
                        objectName: "ossLicensesLink"
                        text: item.address || ""
                        font.pixelSize: 12; font.underline: true; font.family: view.theme.fontFamily
                        color: view.theme.alpha(view.theme.primary, 0.8)
                        TapHandler { onTapped: view.dialog.openAddress(item.address) }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: view.theme.alpha(view.theme.onSurface, 0.08) }
                TextEdit {
                    objectName: "ossLicensesText"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: (item.licenseText || "").length > 0 ? item.licenseText : "No license text available."
                    font.italic: (item.licenseText || "").length === 0
                    font.pointSize: 8.6
                    font.family: view.theme.fontFamily
                    color: view.theme.onSurface
                    selectionColor: view.theme.selection
                }
            }
        }
    }

    component LicenseBadge: Rectangle {
        property string type
        property color tone
        property bool selectedStyle: false
        width: badgeText.implicitWidth + 8
        height: 16
        radius: 3
        color: Qt.rgba(tone.r, tone.g, tone.b, view.theme.dark ? (selectedStyle ? 0.35 : 0.18) : (selectedStyle ? 0.18 : 0.09))
        border.width: 0.6
        border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.25)
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: parent.type
            font.pixelSize: 9; font.weight: 700; font.letterSpacing: 0.3
            color: view.theme.dark ? Qt.rgba(parent.tone.r, parent.tone.g, parent.tone.b, 0.95) : parent.tone
        }
    }
}
