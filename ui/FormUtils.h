#pragma once

#include "FontUtils.h"

#include <QString>

class QFont;
class QWidget;

// Every window and section uses the same font: Tahoma 8 pt (the nearest face where it is missing).
// Child controls that set a font of their own keep it.
void ApplyStandardFont(QWidget *AWidget);

// The window a dialog is centred on: the active modal dialog, else the main window, else the
// active window.
QWidget *DialogParent();
void SetMainWindow(QWidget *AWindow);

// "Quillmark Pro - Python Version": the caption of the message boxes and the base of the title.
QString ApplicationTitle();

// A copy of AFont made bold, or enlarged to APointSize when that is above 0.
QFont BoldFont(const QFont &AFont, int APointSize = 0);

// The modal result of a dialog closed with Yes (OK is QDialog::Accepted, Cancel QDialog::Rejected).
constexpr int mrYes = 6;
