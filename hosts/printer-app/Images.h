// PNG and JPEG documents: read by Qt, reduced to one bit a dot, turned and scaled as the job asks,
// and laid on the label, one pixel a dot, so that an image of the label's size in dots prints
// exactly as it is. (PAPPL's own image filter works at 203 dots an inch, a little less than the
// printers' 8 dots a millimetre, and would shrink such an image by a dot a hundred.)
#pragma once

#include <pappl/pappl.h>

namespace corvantile::printerapp {

bool PrintImageFile(pappl_job_t* job, pappl_device_t* device, void* context);

}  // namespace corvantile::printerapp
