#include "checks/CodeEntry.h"

#include "checks/ArmObject.h"

#include <algorithm>

TCodeEntry ReadCodeEntry(int objectFd, std::int64_t maxCodeSize)
{
    const std::optional<TArmObject> object = ReadArmObject(objectFd,
                                                           static_cast<std::uint64_t>(std::max<std::int64_t>(maxCodeSize, 0)));
    if (!object)
        return ceArm;
    const auto first = std::find_if(object->Regions.begin(), object->Regions.end(),
                                    [](const TCodeRegion& region) { return region.Start == 0 && region.End > 0; });
    return first != object->Regions.end() && first->Kind == TCodeRegion::rkThumb ? ceThumb : ceArm;
}
