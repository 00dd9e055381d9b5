// The built-in parameter definitions of each model and the value scaling.
#pragma once

namespace vestrel {

// 1 while the extractor management mode is ordinary, 0 in extractor management mode.
extern int hubaMode;

} // namespace vestrel
