#include "SectionBaseFrm.h"

TSectionBaseForm::TSectionBaseForm(QWidget *AParent) : QWidget(AParent)
{
}
