#include "signals.h"
#include "standard_descriptors.h"
#include "tovrin_cli.h"

#include <malloc.h>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (!platform::fillClosedStandardDescriptors())
        return 1;
    platform::prepareForSignals();
    // The threads that work on a text pass it on in buffers of a few hundred kilobytes, made on one thread and
    // freed on another: kept in the heap, their memory is used again instead of being handed back to the system
    // and faulted in anew for every buffer.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return tovrin::runTovrinCli(std::vector<std::string>(argv + 1, argv + argc));
}
