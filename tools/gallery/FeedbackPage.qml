import QtQuick
import Corvanel.Design

GalleryPage {
    title: "Feedback"

    Specimen {
        caption: "STATUS BADGES"
        Column {
            spacing: 10
            Row {
                spacing: 8
                Repeater {
                    model: ["draft", "scheduled", "publishing", "published", "failed", "pending", "archived"]
                    delegate: StatusBadge { required property string modelData; status: modelData }
                }
            }
            Row {
                spacing: 14
                Repeater {
                    model: ["draft", "scheduled", "publishing", "published", "failed"]
                    delegate: StatusBadge { required property string modelData; status: modelData; compact: true }
                }
            }
        }
    }

    Specimen {
        caption: "NOTICES"
        Column {
            spacing: 12
            NoticeBar { width: 420; message: "Post scheduled for Tomorrow, 09:30." }
            NoticeBar { width: 420; error: true; message: "The server could not be reached. Your change is kept and will be sent when you are back online." }
        }
    }

    Specimen {
        caption: "PROGRESS"
        Row {
            spacing: 22
            ProgressRing { value: 0; size: 28 }
            ProgressRing { value: 0.35; size: 28 }
            ProgressRing { value: 0.7; size: 28 }
            ProgressRing { value: 1; size: 28 }
            ProgressRing { value: 0.6; size: 44 }
            Spinner { size: 20; anchors.verticalCenter: parent.verticalCenter }
            AnimatedCheckmark {}
        }
    }

    Specimen {
        caption: "EMPTY STATE"
        Rectangle {
            width: 420
            height: 300
            radius: 20
            color: Theme.colors.surface
            border.width: 0.5
            border.color: Theme.colors.hairline
            EmptyState {
                anchors.fill: parent
                icon: "calendar"
                title: "Nothing scheduled"
                message: "Posts you schedule for this client show here, in the client's time zone."
                actionLabel: "New post"
            }
        }
    }

    Specimen {
        caption: "SKELETONS"
        Rectangle {
            width: 420
            height: list.height
            radius: 20
            color: Theme.colors.surface
            border.width: 0.5
            border.color: Theme.colors.hairline
            SkeletonList { id: list; width: parent.width; count: 4 }
        }
    }
}
