/*
 * Helpers that adjust the text fields and labels already placed on a form; the two that take a
 * container look at its direct children once, so a control added afterwards is not affected.
 */
#include "EditUtils.h"

#include "ProjectRulesUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

void LimitEditLengths(QWidget *AContainer)
{
    for (QObject *Child : AContainer->children()) {
        // lineEdit() is null for a combo box that is not editable, so such a box is skipped.
        if (auto *Edit = qobject_cast<QLineEdit *>(Child))
            Edit->setMaxLength(CMaxNameLength);
        else if (auto *Combo = qobject_cast<QComboBox *>(Child); Combo && Combo->lineEdit())
            Combo->lineEdit()->setMaxLength(CMaxNameLength);
    }
}

void BoldRequiredLabels(QWidget *AContainer)
{
    for (QObject *Child : AContainer->children()) {
        auto *Label = qobject_cast<QLabel *>(Child);
        if (Label && Label->text().contains(u'*')) {
            QFont Font = Label->font();
            Font.setBold(true);
            Label->setFont(Font);
        }
    }
}

void SetEditReadOnly(QLineEdit *AEdit, bool AReadOnly)
{
    AEdit->setReadOnly(AReadOnly);
    // Taken from the application and not from the edit, whose own Base may hold the colour of an
    // earlier call.
    const QPalette Standard = QApplication::palette(AEdit);
    QPalette Palette = AEdit->palette();
    Palette.setColor(QPalette::Base, Standard.color(AReadOnly ? QPalette::Button : QPalette::Base));
    AEdit->setPalette(Palette);
}
