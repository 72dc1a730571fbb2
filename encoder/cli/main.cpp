#include "encoder_cli.h"
#include "signals.h"
#include "standard_descriptors.h"

#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (!platform::fillClosedStandardDescriptors())
        return 1;
    platform::prepareForSignals();
    return encoder::runEncoderCli(std::vector<std::string>(argv + 1, argv + argc));
}
