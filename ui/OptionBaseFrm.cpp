/*
 * Starts each settings page at 402 by 449, still resizable.
 */
#include "OptionBaseFrm.h"

TOptionBaseFrame::TOptionBaseFrame(QWidget *AParent) : QWidget(AParent)
{
    resize(402, 449);
}

#include "moc_OptionBaseFrm.cpp"
