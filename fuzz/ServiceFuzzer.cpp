#include "fuzz/ServiceFuzzBed.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "ostrel-fuzz-service";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static ostrel::fuzz::ServiceFuzzBed bed;
    // A 5xx is a fault: a request the service neither served nor refused.
    if (bed.handle(std::string_view(reinterpret_cast<const char *>(data), size)) >= 500)
        std::abort();
    return 0;
}
