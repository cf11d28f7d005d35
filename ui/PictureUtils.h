#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, drawn at any size so that they stay sharp.
enum class TPicture {
    ppInformation,
    ppQuestion,
    ppExport,
    ppBanner,
    ppNewProject,
    ppOpenProject,
    ppEditProject,
    ppFolder,
    ppCount,
    ppHistory,
    ppBackup,
    ppRestore,
    ppCodeLineReport,
    ppPieChart,
    ppCompare,
    ppComments,
    ppLineChart,
    ppIncremental,
    ppSettings,
    ppHelp,
    ppAbout,
    ppOpened,
    ppHint,
    ppRename,
    ppDelete
};

QPixmap Picture(TPicture AKind, int AWidth, int AHeight = 0);
QIcon PictureIcon(TPicture AKind);

class QLabel;
class QWidget;
// A label of fixed size showing the picture, as the message boxes have at their left.
QLabel *PictureLabel(TPicture AKind, int ASize, QWidget *AParent);
