#pragma once

#include <QWidget>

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
    virtual void SaveAction() {}
};

template <typename T>
T *CreateSection(QWidget *AParent = nullptr)
{
    auto *Section = new T(AParent);
    Section->InitialInstance();
    return Section;
}
