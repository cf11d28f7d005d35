#pragma once

#include "SectionBaseFrm.h"

class ICommandListener;
class QFrame;
class QLabel;
class QToolButton;

// Shown while no project exists: the user picks a directory, which becomes the "DEMO Project"
// and is counted at once.
class TFirstProjectSectionForm : public TSectionBaseForm
{
    Q_OBJECT

public:
    explicit TFirstProjectSectionForm(QWidget *AParent = nullptr);
    void InitialInstance() override;
    // Not owned: the main window, which outlives the section.
    void SetCommandListener(ICommandListener *ACommandListener);

    QFrame *pnlClient;
    QToolButton *btnBrowse;
    QLabel *lblTitle;
    QLabel *lblDescription;
    QLabel *lblDirectory;

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void btnBrowseClick();
    void LayoutControls();

    ICommandListener *FCommandListener = nullptr;
};
