#pragma once

// The main window's count, for sections that start one.
class ICommandListener
{
public:
    virtual ~ICommandListener() = default;
    virtual void CountIt() = 0;
};
