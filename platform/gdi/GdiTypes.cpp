#include "platform/gdi/GdiTypes.h"

#include <cmath>

namespace platform::gdi {

int Font::heightAt(int dpi) const
{
    if (height != 0)
        return height;
    // MulDiv rounds halves away from zero.
    const double h = double(size) * dpi / 72.0;
    return -int(std::lround(h));
}

} // namespace platform::gdi
