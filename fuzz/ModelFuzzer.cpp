#include "fuzz/ModelFuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ostrel::fuzz::decodeFuzzInput(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
