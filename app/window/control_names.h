#pragma once

#include "base/view_settings.h"

namespace vistrel {

// The designer names of the settings widgets: the object names the main window gives them
// and by which the window's view_settings finds them. Nothing below app/ knows these names.
const char* object_name(text_setting setting);
const char* object_name(flag_setting setting);
const char* object_name(slider_setting setting);

}  // namespace vistrel
