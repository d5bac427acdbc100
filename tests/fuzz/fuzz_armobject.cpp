// Any file as the object the code checks read: an object or nothing, never a
// crash, and regions that stay inside the code they describe.

#include "FuzzInput.h"
#include "checks/ArmCode.h"
#include "checks/ArmObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TFuzzInputFile file(data, size);
    if (!file.IsOpen())
        return 0;
    const std::optional<TArmObject> object = ReadArmObject(file.Fd(), 1u << 20);
    if (!object)
        return 0;
    if (object->Code.size() > (1u << 20))
        std::abort();
    for (const TCodeRegion& region : object->Regions) {
        if (region.Start >= region.End || region.End > object->Code.size())
            std::abort();
        (void)DecodeRegion(object->Code, region);
    }
    return 0;
}
