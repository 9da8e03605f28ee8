/*
 * Interposes on the C allocation functions to count, per thread, the calls made while a
 * SurveillanceAllocations object is alive. Each replacement updates thread-local counters, then
 * forwards to glibc's own entry point, which avoids calling itself. The counters only grow; a
 * watch notes their values at construction and reports the difference, so watches can nest. A
 * watch must be created, read and destroyed on the same thread.
 */
#include "CompteurAllocations.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The C allocator itself is replaced, so that operator new, the framework's heap blocks and any
// library call are all seen. glibc keeps its own entry points under these names.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    thread_local int surveillances = 0;
    thread_local std::size_t allocationsVues = 0;
    thread_local std::size_t liberationsVues = 0;

    // OSTRAL_ARRET_SUR_ALLOCATION=1 aborts on a watched allocation, so that a debugger shows
    // where it comes from.
    bool arretDemande() noexcept
    {
        // The variable is looked up once for the process, and its presence alone counts, not its
        // value.
        static const bool arret = std::getenv ("OSTRAL_ARRET_SUR_ALLOCATION") != nullptr;
        return arret;
    }

    void compterAllocation() noexcept
    {
        if (surveillances > 0)
        {
            ++allocationsVues;

            if (arretDemande())
                std::abort();
        }
    }
}

extern "C"
{
    void* malloc (std::size_t taille)
    {
        compterAllocation();
        return __libc_malloc (taille);
    }

    void* calloc (std::size_t nombre, std::size_t taille)
    {
        compterAllocation();
        return __libc_calloc (nombre, taille);
    }

    void* realloc (void* p, std::size_t taille)
    {
        // A realloc counts as one allocation even if the block stays in place, and never as a
        // free.
        compterAllocation();
        return __libc_realloc (p, taille);
    }

    void* memalign (std::size_t alignement, std::size_t taille)
    {
        compterAllocation();
        return __libc_memalign (alignement, taille);
    }

    void* aligned_alloc (std::size_t alignement, std::size_t taille)
    {
        compterAllocation();
        return __libc_memalign (alignement, taille);
    }

    int posix_memalign (void** resultat, std::size_t alignement, std::size_t taille)
    {
        compterAllocation();
        void* p = __libc_memalign (alignement, taille);

        // Failure is given as the return value, and the caller's pointer is left untouched.
        if (p == nullptr)
            return ENOMEM;

        *resultat = p;
        return 0;
    }

    void free (void* p)
    {
        // Freeing null releases nothing, so it is not counted.
        if (p != nullptr && surveillances > 0)
            ++liberationsVues;

        __libc_free (p);
    }
}

SurveillanceAllocations::SurveillanceAllocations()
    : allocationsDepart (allocationsVues), liberationsDepart (liberationsVues)
{
    // A count rather than a flag, so that the end of an inner watch does not stop the outer one.
    ++surveillances;
}

SurveillanceAllocations::~SurveillanceAllocations() { --surveillances; }

std::size_t SurveillanceAllocations::allocations() const { return allocationsVues - allocationsDepart; }
std::size_t SurveillanceAllocations::liberations() const { return liberationsVues - liberationsDepart; }
