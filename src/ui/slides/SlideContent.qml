import QtQuick
import Tessik

// One slide drawn on its canvas (1280 × 720, or 960 × 720 for 4:3), in
// canvas units; a host scales the whole canvas. With `editable` every text
// is a field in its place, bullets and tables get their controls, and each
// change goes straight to the screen's deck.
Rectangle {
    id: slideRoot
    property SlidesPresentationScreenState screenState: null
    property int slideIndex: 0
    property var slide: ({})
    property var theme: ({})
    property bool editable: false
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    property size canvas: Qt.size(1280, 720)
    // Pictures decoded beforehand by resource id (an export's capture): drawn
    // at once, without asking the screen.
    property var decodedMedia: null
    // An edited field's Escape, Page Up and Page Down.
    signal viewKey(int key)
    function t(en, zh) { return chinese ? zh : en }

    width: canvas.width
    height: canvas.height
    color: theme.background !== undefined ? theme.background : "white"
    clip: true

    readonly property color fg: theme.foreground !== undefined ? theme.foreground : "black"
    readonly property color muted: theme.muted !== undefined ? theme.muted : "gray"
    readonly property color accent: theme.accent !== undefined ? theme.accent : "green"
    readonly property int titleWeight: theme.titleWeight !== undefined ? theme.titleWeight : 600
    readonly property real titleSpacing: theme.titleLetterSpacing !== undefined ? theme.titleLetterSpacing : 0
    readonly property bool upperEyebrow: theme.uppercaseEyebrow === true
    readonly property string layout: slide.layout !== undefined ? slide.layout : "bullets"
    readonly property var bullets: slide.bullets !== undefined ? slide.bullets : []
    readonly property bool hasImage: slide.mediaId !== undefined && slide.mediaId.length > 0
    // The content box inside the standard padding.
    readonly property real boxX: 104
    readonly property real boxY: 88
    readonly property real boxW: canvas.width - 208
    readonly property real boxH: canvas.height - 176

    function colorAt(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    component AccentRule: Rectangle {
        width: 64
        height: 4
        radius: 2
        color: slideRoot.accent
    }
    component TitleField: SlideTextField {
        editable: slideRoot.editable
        fontFamily: slideRoot.fontFamily
        color: slideRoot.fg
        weight: slideRoot.titleWeight
        letterSpacing: slideRoot.titleSpacing
        lineHeight: 1.08
        cursorColor: slideRoot.accent
        hint: slideRoot.t("Title", "标题")
        value: slideRoot.slide.title !== undefined ? slideRoot.slide.title : ""
        onEdited: (text) => slideRoot.screenState.setTitle(slideRoot.slideIndex, text)
        onViewKey: (key) => slideRoot.viewKey(key)
    }
    component BodyField: SlideTextField {
        editable: slideRoot.editable
        fontFamily: slideRoot.fontFamily
        pixelSize: 28
        color: slideRoot.muted
        lineHeight: 1.4
        cursorColor: slideRoot.accent
        hint: slideRoot.t("Text", "正文")
        value: slideRoot.slide.body !== undefined ? slideRoot.slide.body : ""
        onEdited: (text) => slideRoot.screenState.setBody(slideRoot.slideIndex, text)
        onViewKey: (key) => slideRoot.viewKey(key)
    }
    component EditIcon: Item {
        id: editIcon
        property string tooltip: ""
        signal activated()
        width: 36
        height: 36
        MaterialIcon {
            anchors.centerIn: parent
            name: "close"
            size: 24
            color: slideRoot.colorAt(slideRoot.muted, 0.7)
        }
        ToolTipText { objectName: "slideEditIconTip"; shown: press.containsMouse; text: editIcon.tooltip }
        MouseArea {
            id: press
            anchors.fill: parent
            hoverEnabled: true
            onClicked: editIcon.activated()
        }
    }
    component BulletRow: Item {
        id: row
        property int position: 0
        property var bullet: ({})
        readonly property bool sub: (bullet.level || 0) > 0
        width: parent ? parent.width : 0
        height: Math.max(text.height, slideRoot.editable ? 36 : 0) + (slideRoot.editable ? 8 : 26)
        Rectangle {
            x: row.sub ? 52 : 0
            y: row.sub ? 14 : 16
            width: row.sub ? 8 : 12
            height: width
            radius: width / 2
            color: row.sub ? slideRoot.muted : slideRoot.accent
        }
        SlideTextField {
            id: text
            objectName: "slideBullet_" + row.position
            x: (row.sub ? 52 : 0) + (row.sub ? 8 : 12) + 22
            width: row.width - x - (slideRoot.editable ? 40 : 0)
            editable: slideRoot.editable
            fontFamily: slideRoot.fontFamily
            pixelSize: row.sub ? 28 : 34
            color: row.sub ? slideRoot.muted : slideRoot.fg
            lineHeight: 1.3
            cursorColor: slideRoot.accent
            hint: slideRoot.t("Point", "要点")
            value: row.bullet.text !== undefined ? row.bullet.text : ""
            onEdited: (t) => slideRoot.screenState.setBulletText(slideRoot.slideIndex, row.position, t)
            onViewKey: (key) => slideRoot.viewKey(key)
        }
        EditIcon {
            visible: slideRoot.editable
            anchors.right: parent.right
            y: 2
            tooltip: slideRoot.t("Remove point", "删除要点")
            onActivated: slideRoot.screenState.removeBullet(slideRoot.slideIndex, row.position)
        }
    }
    component AddPoint: Item {
        visible: slideRoot.editable
        width: addRow.width + 16
        height: slideRoot.editable ? addRow.height + 8 + 4 : 0
        Row {
            id: addRow
            x: 8
            y: 8
            spacing: 6
            MaterialIcon { name: "add"; size: 22; color: slideRoot.accent }
            Text {
                text: slideRoot.t("Add point", "添加要点")
                font.family: slideRoot.fontFamily
                font.pixelSize: 22
                color: slideRoot.accent
            }
        }
        MouseArea {
            objectName: "slideAddPoint"
            anchors.fill: parent
            onClicked: slideRoot.screenState.addBullet(slideRoot.slideIndex)
        }
    }
    component BulletColumn: Column {
        property int first: 0
        property int count: 0
        Repeater {
            model: parent.count
            delegate: BulletRow {
                required property int index
                position: parent.first + index
                bullet: slideRoot.bullets[parent.first + index] || ({})
            }
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: slideRoot.layout === "cover" ? (slideRoot.hasImage ? coverImage : cover)
                       : slideRoot.layout === "section" ? section
                       : slideRoot.layout === "image_text" ? imageText
                       : slideRoot.layout === "quote" ? quote
                       : slideRoot.layout === "emphasis" ? emphasis
                       : slideRoot.layout === "closing" ? closing
                       : slideRoot.layout === "table" ? table
                       : slideRoot.layout === "two_column" ? twoColumn : bulletsLayout
    }

    Component {
        id: cover
        Item {
            Column {
                x: slideRoot.boxX
                width: slideRoot.boxW
                anchors.verticalCenter: parent.verticalCenter
                AccentRule {}
                Item { width: 1; height: 36 }
                TitleField { objectName: "slideTitle"; width: parent.width; pixelSize: 76 }
                Item { width: 1; height: subtitle.visible ? 28 : 0 }
                SlideTextField {
                    id: subtitle
                    objectName: "slideSubtitle"
                    visible: slideRoot.editable || value.length > 0
                    width: parent.width
                    editable: slideRoot.editable
                    fontFamily: slideRoot.fontFamily
                    pixelSize: 30
                    color: slideRoot.muted
                    lineHeight: 1.3
                    cursorColor: slideRoot.accent
                    hint: slideRoot.t("Subtitle", "副标题")
                    value: slideRoot.slide.subtitle !== undefined ? slideRoot.slide.subtitle : ""
                    onEdited: (t) => slideRoot.screenState.setSubtitle(slideRoot.slideIndex, t)
                    onViewKey: (key) => slideRoot.viewKey(key)
                }
            }
        }
    }
    Component {
        id: coverImage
        Item {
            SlideMediaFrame {
                anchors.fill: parent
                screenState: slideRoot.screenState
                decodedMedia: slideRoot.decodedMedia
                resourceId: slideRoot.slide.mediaId
                fit: "cover"
                muted: slideRoot.muted
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.12) }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.66) }
                }
            }
            Column {
                x: slideRoot.boxX
                width: slideRoot.boxW
                y: slideRoot.boxY + slideRoot.boxH - height
                AccentRule {}
                Item { width: 1; height: 28 }
                TitleField { objectName: "slideTitle"; width: parent.width; pixelSize: 72; color: "white" }
                Item { width: 1; height: coverSub.visible ? 22 : 0 }
                SlideTextField {
                    id: coverSub
                    objectName: "slideSubtitle"
                    visible: slideRoot.editable || value.length > 0
                    width: parent.width
                    editable: slideRoot.editable
                    fontFamily: slideRoot.fontFamily
                    pixelSize: 28
                    color: Qt.rgba(1, 1, 1, 0.9)
                    cursorColor: slideRoot.accent
                    hint: slideRoot.t("Subtitle", "副标题")
                    value: slideRoot.slide.subtitle !== undefined ? slideRoot.slide.subtitle : ""
                    onEdited: (t) => slideRoot.screenState.setSubtitle(slideRoot.slideIndex, t)
                    onViewKey: (key) => slideRoot.viewKey(key)
                }
            }
        }
    }
    Component {
        id: section
        Item {
            Column {
                x: slideRoot.boxX
                width: slideRoot.boxW
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: slideRoot.upperEyebrow ? "SECTION" : "Section"
                    font.family: slideRoot.fontFamily
                    font.pixelSize: 20
                    font.weight: 600
                    font.letterSpacing: slideRoot.upperEyebrow ? 2.4 : 0.4
                    color: slideRoot.accent
                }
                Item { width: 1; height: 28 }
                TitleField { objectName: "slideTitle"; width: parent.width; pixelSize: 64 }
                Item { width: 1; height: sectionBody.visible ? 28 : 0 }
                BodyField { id: sectionBody; objectName: "slideBody"; width: parent.width; visible: slideRoot.editable || value.length > 0 }
            }
        }
    }
    Component {
        id: bulletsLayout
        Item {
            Column {
                id: head
                x: slideRoot.boxX
                y: slideRoot.boxY
                width: slideRoot.boxW
                TitleField { objectName: "slideTitle"; width: parent.width; pixelSize: 52 }
                Item { width: 1; height: 12 }
                AccentRule {}
                Item { width: 1; height: 44 }
            }
            Flickable {
                x: slideRoot.boxX
                y: head.y + head.height
                width: slideRoot.boxW
                height: slideRoot.boxY + slideRoot.boxH - y
                contentHeight: list.height
                interactive: slideRoot.editable && contentHeight > height
                clip: slideRoot.editable
                Column {
                    id: list
                    width: parent.width
                    BulletColumn { width: parent.width; first: 0; count: slideRoot.bullets.length }
                    AddPoint {}
                }
            }
        }
    }
    Component {
        id: twoColumn
        Item {
            readonly property int leftCount: Math.ceil(slideRoot.bullets.length / 2)
            Column {
                id: head2
                x: slideRoot.boxX
                y: slideRoot.boxY
                width: slideRoot.boxW
                TitleField { objectName: "slideTitle"; width: parent.width; pixelSize: 48 }
                Item { width: 1; height: 12 }
                AccentRule {}
                Item { width: 1; height: 40 }
            }
            Row {
                x: slideRoot.boxX
                y: head2.y + head2.height
                spacing: 56
                BulletColumn { width: (slideRoot.boxW - 56) / 2; first: 0; count: parent.parent.leftCount }
                BulletColumn {
                    width: (slideRoot.boxW - 56) / 2
                    first: parent.parent.leftCount
                    count: slideRoot.bullets.length - parent.parent.leftCount
                }
            }
            AddPoint { x: slideRoot.boxX; y: slideRoot.boxY + slideRoot.boxH - height }
        }
    }
    Component {
        id: imageText
        Item {
            readonly property real share: (slideRoot.boxW - 64) / 9
            Column {
                x: slideRoot.boxX
                width: parent.share * 5
                anchors.verticalCenter: parent.verticalCenter
                TitleField { objectName: "slideTitle"; width: parent.width; pixelSize: 46 }
                Item { width: 1; height: 32 }
                BulletColumn { width: parent.width; first: 0; count: slideRoot.bullets.length }
                AddPoint {}
            }
            SlideMediaFrame {
                id: picture
                visible: slideRoot.hasImage
                x: slideRoot.boxX + parent.share * 5 + 64
                width: parent.share * 4
                readonly property real ratio: naturalSize.width > 0 && naturalSize.height > 0
                                              ? naturalSize.width / naturalSize.height : 0
                height: ratio > 0 ? Math.min(width / ratio, slideRoot.boxH) : slideRoot.boxH
                anchors.verticalCenter: parent.verticalCenter
                screenState: slideRoot.screenState
                decodedMedia: slideRoot.decodedMedia
                resourceId: slideRoot.hasImage ? slideRoot.slide.mediaId : ""
                fit: slideRoot.slide.mediaFit === "cover" ? "cover" : "contain"
                muted: slideRoot.muted
                radius: 12
            }
        }
    }
    Component {
        id: quote
        Item {
            Column {
                x: slideRoot.boxX
                width: slideRoot.boxW
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: "“"
                    font.family: slideRoot.fontFamily
                    font.pixelSize: 140
                    font.weight: 700
                    color: slideRoot.colorAt(slideRoot.accent, 0.5)
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 0.8
                }
                SlideTextField {
                    objectName: "slideQuote"
                    width: parent.width
                    editable: slideRoot.editable
                    fontFamily: slideRoot.fontFamily
                    pixelSize: 48
                    weight: 500
                    color: slideRoot.fg
                    letterSpacing: slideRoot.titleSpacing
                    lineHeight: 1.3
                    cursorColor: slideRoot.accent
                    hint: slideRoot.t("Text", "正文")
                    value: slideRoot.slide.hasBody ? slideRoot.slide.body : (slideRoot.slide.title || "")
                    onEdited: (t) => slideRoot.screenState.setQuoteText(slideRoot.slideIndex, t)
                    onViewKey: (key) => slideRoot.viewKey(key)
                }
                Item { width: 1; height: attribution.visible ? 32 : 0 }
                SlideTextField {
                    id: attribution
                    objectName: "slideSubtitle"
                    readonly property string subtitle: slideRoot.slide.subtitle !== undefined ? slideRoot.slide.subtitle : ""
                    visible: slideRoot.editable || subtitle.length > 0
                    width: parent.width
                    editable: slideRoot.editable
                    fontFamily: slideRoot.fontFamily
                    pixelSize: 26
                    color: slideRoot.muted
                    cursorColor: slideRoot.accent
                    hint: slideRoot.t("Subtitle", "副标题")
                    value: slideRoot.editable ? subtitle : "— " + subtitle
                    onEdited: (t) => slideRoot.screenState.setSubtitle(slideRoot.slideIndex, t)
                    onViewKey: (key) => slideRoot.viewKey(key)
                }
            }
        }
    }
    Component {
        id: emphasis
        Item {
            Column {
                x: slideRoot.boxX
                width: slideRoot.boxW
                anchors.verticalCenter: parent.verticalCenter
                SlideTextField {
                    objectName: "slideTitle"
                    visible: slideRoot.editable || value.length > 0
                    width: parent.width
                    editable: slideRoot.editable
                    upperCase: slideRoot.upperEyebrow
                    fontFamily: slideRoot.fontFamily
                    pixelSize: 20
                    weight: 600
                    letterSpacing: slideRoot.upperEyebrow ? 2.4 : 0.4
                    color: slideRoot.accent
                    cursorColor: slideRoot.accent
                    hint: slideRoot.t("Title", "标题")
                    value: slideRoot.slide.title || ""
                    onEdited: (t) => slideRoot.screenState.setTitle(slideRoot.slideIndex, t)
                    onViewKey: (key) => slideRoot.viewKey(key)
                }
                Item { width: 1; height: (slideRoot.editable || (slideRoot.slide.title || "").length > 0) ? 24 : 0 }
                SlideTextField {
                    objectName: "slideEmphasis"
                    width: parent.width
                    editable: slideRoot.editable
                    fontFamily: slideRoot.fontFamily
                    pixelSize: 200
                    weight: 800
                    letterSpacing: -2
                    lineHeight: 0.95
                    color: slideRoot.accent
                    cursorColor: slideRoot.accent
                    value: slideRoot.slide.emphasisValue || ""
                    onEdited: (t) => slideRoot.screenState.setEmphasisValue(slideRoot.slideIndex, t)
                    onViewKey: (key) => slideRoot.viewKey(key)
                }
                Item { width: 1; height: label.visible ? 16 : 0 }
                SlideTextField {
                    id: label
                    objectName: "slideEmphasisLabel"
                    visible: slideRoot.editable || value.length > 0
                    width: parent.width
                    editable: slideRoot.editable
                    fontFamily: slideRoot.fontFamily
                    pixelSize: 34
                    lineHeight: 1.3
                    color: slideRoot.muted
                    cursorColor: slideRoot.accent
                    hint: slideRoot.t("Subtitle", "副标题")
                    value: slideRoot.slide.emphasisLabel || ""
                    onEdited: (t) => slideRoot.screenState.setEmphasisLabel(slideRoot.slideIndex, t)
                    onViewKey: (key) => slideRoot.viewKey(key)
                }
            }
        }
    }
    Component {
        id: closing
        Item {
            Column {
                x: slideRoot.boxX
                width: slideRoot.boxW
                anchors.verticalCenter: parent.verticalCenter
                TitleField { objectName: "slideTitle"; width: parent.width; pixelSize: 64; horizontalAlignment: Text.AlignHCenter }
                Item { width: 1; height: 28 }
                AccentRule { anchors.horizontalCenter: parent.horizontalCenter }
                Item { width: 1; height: closingBody.visible ? 28 : 0 }
                BodyField {
                    id: closingBody
                    objectName: "slideBody"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    visible: slideRoot.editable || value.length > 0
                }
            }
        }
    }
    Component {
        id: table
        Item {
            id: tableRoot
            readonly property var rows: slideRoot.slide.rows || []
            readonly property int columns: slideRoot.slide.columns || 1
            readonly property bool hasRows: slideRoot.slide.hasTable === true
            readonly property real controls: slideRoot.editable ? 44 : 0
            Column {
                id: head3
                x: slideRoot.boxX
                y: slideRoot.boxY
                width: slideRoot.boxW
                TitleField { objectName: "slideTitle"; width: parent.width; pixelSize: 48 }
                Item { width: 1; height: 12 }
                AccentRule {}
                Item { width: 1; height: 36 }
            }
            BodyField {
                visible: !parent.hasRows && !slideRoot.editable
                x: slideRoot.boxX
                y: head3.y + head3.height
                width: slideRoot.boxW
                editable: false
            }
            Item {
                id: createTable
                visible: !parent.hasRows && slideRoot.editable
                x: slideRoot.boxX
                y: head3.y + head3.height
                width: createRow.width
                height: createRow.height
                Row {
                    id: createRow
                    spacing: 8
                    MaterialIcon { name: "grid_on"; size: 26; color: slideRoot.accent }
                    Text {
                        text: slideRoot.t("Create table", "创建表格")
                        font.family: slideRoot.fontFamily
                        font.pixelSize: 26
                        color: slideRoot.accent
                    }
                }
                MouseArea {
                    objectName: "slideCreateTable"
                    anchors.fill: parent
                    onClicked: slideRoot.screenState.createTable(slideRoot.slideIndex)
                }
            }
            Flickable {
                visible: parent.hasRows
                x: slideRoot.boxX
                y: head3.y + head3.height
                width: slideRoot.boxW
                height: slideRoot.boxY + slideRoot.boxH - y
                contentHeight: grid.height
                interactive: contentHeight > height
                clip: true
                Column {
                    id: grid
                    width: parent.width
                    readonly property real cellW: (width - tableRoot.controls) / tableRoot.columns
                    // The column removers.
                    Row {
                        visible: slideRoot.editable
                        x: tableRoot.controls
                        Repeater {
                            model: slideRoot.editable ? tableRoot.columns : 0
                            delegate: Item {
                                required property int index
                                width: grid.cellW
                                height: 36
                                EditIcon {
                                    anchors.centerIn: parent
                                    tooltip: slideRoot.t("Delete column", "删除该列")
                                    onActivated: slideRoot.screenState.removeTableColumn(slideRoot.slideIndex, parent.index)
                                }
                            }
                        }
                    }
                    Repeater {
                        model: tableRoot.rows.length
                        delegate: Column {
                            id: tableRow
                            required property int index
                            readonly property var cells: tableRoot.rows[index]
                            width: grid.width
                            Rectangle {
                                visible: tableRow.index > 0
                                width: parent.width
                                height: 1
                                color: slideRoot.colorAt(slideRoot.muted, 0.25)
                            }
                            Row {
                                Item {
                                    visible: slideRoot.editable
                                    width: 44
                                    height: cellsRow.height
                                    EditIcon {
                                        anchors.centerIn: parent
                                        tooltip: slideRoot.t("Delete row", "删除该行")
                                        onActivated: slideRoot.screenState.removeTableRow(slideRoot.slideIndex, tableRow.index)
                                    }
                                }
                                Row {
                                    id: cellsRow
                                    Repeater {
                                        model: tableRow.cells.length
                                        delegate: Item {
                                            required property int index
                                            width: grid.cellW
                                            height: cell.height + (slideRoot.editable ? 24 : 32)
                                            SlideTextField {
                                                id: cell
                                                objectName: "slideCell_" + tableRow.index + "_" + parent.index
                                                x: 12
                                                anchors.verticalCenter: parent.verticalCenter
                                                width: parent.width - 24
                                                editable: slideRoot.editable
                                                fontFamily: slideRoot.fontFamily
                                                pixelSize: 26
                                                weight: tableRow.index === 0 ? 700 : 400
                                                color: tableRow.index === 0 ? slideRoot.fg : slideRoot.muted
                                                cursorColor: slideRoot.accent
                                                hint: slideRoot.t("Point", "要点")
                                                value: tableRow.cells[parent.index] || ""
                                                onEdited: (t) => slideRoot.screenState.setCell(slideRoot.slideIndex, tableRow.index, parent.index, t)
                                                onViewKey: (key) => slideRoot.viewKey(key)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Row {
                        visible: slideRoot.editable
                        topPadding: 12
                        spacing: 16
                        Repeater {
                            model: slideRoot.editable ? [
                                {name: "slideAddRow", en: "Add row", zh: "加一行"},
                                {name: "slideAddColumn", en: "Add column", zh: "加一列"}] : []
                            delegate: Item {
                                required property var modelData
                                width: addLabel.width + 28
                                height: 32
                                Row {
                                    spacing: 6
                                    MaterialIcon { name: "add"; size: 22; color: slideRoot.accent }
                                    Text {
                                        id: addLabel
                                        text: slideRoot.t(modelData.en, modelData.zh)
                                        font.family: slideRoot.fontFamily
                                        font.pixelSize: 20
                                        color: slideRoot.accent
                                    }
                                }
                                MouseArea {
                                    objectName: modelData.name
                                    anchors.fill: parent
                                    onClicked: modelData.name === "slideAddRow"
                                               ? slideRoot.screenState.addTableRow(slideRoot.slideIndex)
                                               : slideRoot.screenState.addTableColumn(slideRoot.slideIndex)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
