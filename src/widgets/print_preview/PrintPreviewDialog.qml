import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The note on its paper, one page at a time, and the way to a PDF.
DialogFrame {
    id: view
    required property PrintPreviewDialog dialog
    readonly property DialogTheme theme: dialog.theme
    objectName: "printPreviewDialog"
    controller: dialog
    maxContentWidth: 560
    radius: 12

    title: DialogTitleRow {
        theme: view.theme
        iconName: "print"
        title: view.dialog.texts.heading + " · " + view.dialog.title
    }

    Item {
        width: parent.width
        height: Math.min(560, pageView.implicitHeight + 8)
        Rectangle {
            anchors.fill: pageView
            anchors.margins: -1
            color: "transparent"
            border.width: 1
            border.color: view.theme.alpha(view.theme.onSurface, 0.15)
        }
        PreviewImageItem {
            id: pageView
            objectName: "printPageImage"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 4
            width: Math.min(parent.width - 8, 520) * Math.min(1, 552 / Math.max(1, implicitHeight))
            height: width * (naturalWidth > 0 ? naturalHeight / naturalWidth : 1.414)
            implicitHeight: (Math.min(parent.width - 8, 520)) * (naturalWidth > 0 ? naturalHeight / naturalWidth : 1.414)
            image: view.dialog.pageImage
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        DialogButton {
            objectName: "printPreviousPage"
            theme: view.theme
            kind: "text"
            text: view.dialog.texts.previous
            enabled: view.dialog.page > 0
            onClicked: view.dialog.previousPage()
        }
        Label {
            objectName: "printPageText"
            anchors.verticalCenter: parent.verticalCenter
            text: view.dialog.pageText
            color: view.theme.onSurface
            font.pixelSize: 13
        }
        DialogButton {
            objectName: "printNextPage"
            theme: view.theme
            kind: "text"
            text: view.dialog.texts.next
            enabled: view.dialog.page + 1 < view.dialog.pageCount
            onClicked: view.dialog.nextPage()
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "printClose"
            theme: view.theme
            kind: "text"
            text: view.dialog.texts.close
            onClicked: view.dialog.close()
        }
        DialogButton {
            objectName: "printSavePdf"
            theme: view.theme
            kind: "filled"
            text: view.dialog.texts.savePdf
            enabled: view.dialog.ready && !view.dialog.saving
            onClicked: view.dialog.saveAsPdf()
        }
    }
}
