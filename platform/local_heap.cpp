// What the About box asks of the old local heap.
#include <malloc.h>

#include <algorithm>

#include "platform/kernel.h"

UINT LocalCompact(UINT) {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<UINT>(std::min<std::size_t>(info.fordblks, 0xFFFF));
}
