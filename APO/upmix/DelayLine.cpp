#include "APO/upmix/DelayLine.h"

namespace upmix {

void DelayLine::Init(uint32_t delay)
{
    for (double& v : storage_)
        v = 0.0;
    read_ = 0;
    write_ = delay < kMaxDelay ? delay : kMaxDelay;
}

}  // namespace upmix
