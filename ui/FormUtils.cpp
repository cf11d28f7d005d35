#include "FormUtils.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> GMainWindow;
}

bool HasStandardFace()
{
    static const bool Has = [] {
        for (const char *Name : {"tahoma.ttf", "tahomabd.ttf"}) {
            const QString File = QString::fromLatin1(CTahomaFolder) + u'/' + QString::fromLatin1(Name);
            if (QFile::exists(File))
                QFontDatabase::addApplicationFont(File);
        }
        return QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
    }();
    return Has;
}

void ApplyStandardFont(QWidget *AWidget)
{
    HasStandardFace();
    QFont Font = AWidget->font();
    Font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    Font.setPointSize(8);
    AWidget->setFont(Font);
}

QWidget *DialogParent()
{
    if (QWidget *Modal = QApplication::activeModalWidget())
        return Modal;
    if (GMainWindow)
        return GMainWindow;
    return QApplication::activeWindow();
}

void SetMainWindow(QWidget *AWindow)
{
    GMainWindow = AWindow;
}

QString ApplicationTitle()
{
    return QStringLiteral("Quillmark Pro - Python Version");
}

QFont BoldFont(const QFont &AFont, int APointSize)
{
    QFont Font = AFont;
    Font.setBold(true);
    if (APointSize > 0)
        Font.setPointSize(APointSize);
    return Font;
}
