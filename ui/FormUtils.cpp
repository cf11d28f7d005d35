#include "FormUtils.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> GMainWindow;
}

void ApplyStandardFont(QWidget *AWidget)
{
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
