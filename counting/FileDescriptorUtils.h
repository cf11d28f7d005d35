#pragma once

// A file descriptor, closed however the function holding it ends.
class TFileDescriptor
{
public:
    explicit TFileDescriptor(int AFd = -1) : FFd(AFd) {}
    ~TFileDescriptor();
    TFileDescriptor(const TFileDescriptor &) = delete;
    TFileDescriptor &operator=(const TFileDescriptor &) = delete;

    int Get() const { return FFd; }
    // Closes the one held and holds AFd.
    void Reset(int AFd);

private:
    int FFd;
};
