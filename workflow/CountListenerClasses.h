#pragma once

#include <QString>

// What a count run reports while it works; called on the run's thread.
class ICountListener
{
public:
    virtual ~ICountListener() = default;
    // The run has begun and is listing files.
    virtual void InitializingStart() = 0;
    // ACount files will be handled.
    virtual void InitializingEnd(int ACount) = 0;
    // The file with 0-based index AIndex is being handled.
    virtual void Counting(int AIndex, const QString &AFile) = 0;
};

// For a run that nobody watches.
class TSilentCountListener : public ICountListener
{
public:
    void InitializingStart() override {}
    void InitializingEnd(int) override {}
    void Counting(int, const QString &) override {}
};
