/*
 * Lays out a section as two panes side by side, in a splitter returned to the caller so that it
 * can resize the panes later.
 */
#include "SectionBaseFrm.h"

#include <QHBoxLayout>
#include <QSplitter>

TSectionBaseForm::TSectionBaseForm(QWidget *AParent) : QWidget(AParent) {}

QSplitter *TSectionBaseForm::CreateSplitter(QWidget *ALeft, QWidget *ARight, int APaneWidth)
{
    auto *Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter1"));
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(ALeft);
    Splitter->addWidget(ARight);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({APaneWidth, 756});
    // A widget takes one layout, so a section calls this once and sets no other layout.
    auto *Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Splitter);
    return Splitter;
}

#include "moc_SectionBaseFrm.cpp"
