#pragma once

// Told when the newest version of the current project was deleted.
class ICurrentVersionChangeListener
{
public:
    virtual ~ICurrentVersionChangeListener() = default;
    virtual void CurrentVersionChanged() = 0;
};
