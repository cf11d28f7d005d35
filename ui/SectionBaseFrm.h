#pragma once

#include <QWidget>

class QSplitter;

// A section of the main window's client area: one of the reports or the first-run section.
// Made with CreateSection, which runs InitialInstance once the object is complete.
class TSectionBaseForm : public QWidget
{
    Q_OBJECT

public:
    explicit TSectionBaseForm(QWidget *AParent = nullptr);

    // One-time set-up after construction.
    virtual void InitialInstance() {}
    // Reload on the user's request (F5).
    virtual void RefreshSection() {}
    // The section has just become the shown one, or the project or version changed while shown.
    virtual void OpenSection() {}
    // The section stops being the shown one.
    virtual void CloseSection() {}
    // Shown while another program changed the stored data: reload from the manager, keeping what
    // the user chose (the selected version, found by its ID) where it is still there.
    virtual void ReloadSection() { OpenSection(); }
    virtual void SaveAction() {}

protected:
    // The layout every report shares: ALeft (the navigation pane, APaneWidth wide) and ARight
    // side by side in a splitter that fills the section; only the right side grows.
    QSplitter *CreateSplitter(QWidget *ALeft, QWidget *ARight, int APaneWidth = 161);
};

template <typename T> T *CreateSection(QWidget *AParent = nullptr)
{
    auto *Section = new T(AParent);
    Section->InitialInstance();
    return Section;
}
