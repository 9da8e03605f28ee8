#pragma once

#include <cstddef>

// Counts the heap allocations and frees made by the calling thread while a watch is alive.
// The test binary replaces the global operator new and delete to make this possible.
class SurveillanceAllocations
{
public:
    SurveillanceAllocations();
    ~SurveillanceAllocations();

    std::size_t allocations() const;
    std::size_t liberations() const;

private:
    std::size_t allocationsDepart, liberationsDepart;
};
