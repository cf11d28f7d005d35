/*
 * Holds the fonts, the title and the parent window shared by the program's dialogs.
 */
#include "FormUtils.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPointer>
#include <QWidget>

namespace {
// A QPointer turns null when the window is destroyed, so DialogParent then falls through to the
// active window.
QPointer<QWidget> GMainWindow;
}

void ApplyStandardFont(QWidget *AWidget)
{
    AWidget->setFont(StandardFont(AWidget->font()));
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
    // Works on a copy, so the caller's font keeps its weight and size.
    QFont Font = AFont;
    Font.setBold(true);
    if (APointSize > 0)
        Font.setPointSize(APointSize);
    return Font;
}
