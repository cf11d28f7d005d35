#pragma once

#include "DateTimeUtils.h"
#include "RecordUtils.h"

#include <QString>

class TQuery;

// A project: a name, the root directory of its sources and notes. An empty ID: never stored.
class TProject
{
    QMK_PROPERTY(QString, ID)
    QMK_PROPERTY(QString, Name)
    QMK_PROPERTY(QString, Path)
    QMK_PROPERTY(QString, LastVersion)
    QMK_PROPERTY(int, LastFileNumber)
    QMK_PROPERTY(TDateTime, LastCountTime)
    QMK_PROPERTY(QString, Notes)
    QMK_PROPERTY(int, IsOpened)

public:
    void Clone(const TProject &AProject) { *this = AProject; }
    void LoadData(const TQuery &AQuery);
};

class TProjectList : public TOwnedList<TProject>
{};
