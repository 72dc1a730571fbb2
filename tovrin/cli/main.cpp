#include "signals.h"
#include "standard_descriptors.h"
#include "tovrin_cli.h"

#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (!platform::fillClosedStandardDescriptors())
        return 1;
    platform::prepareForSignals();
    return tovrin::runTovrinCli(std::vector<std::string>(argv + 1, argv + argc));
}
