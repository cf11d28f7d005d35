#pragma once

class QLineEdit;
class QWidget;

// Limits every one-line text field among AContainer's direct children to 255 characters;
// multi-line fields and controls nested deeper are left alone.
void LimitEditLengths(QWidget *AContainer);

// Makes bold every direct child label of AContainer whose text holds "*" (a required field).
void BoldRequiredLabels(QWidget *AContainer);

// Read-only fields show the button-face background, editable ones the window background.
void SetEditReadOnly(QLineEdit *AEdit, bool AReadOnly);
