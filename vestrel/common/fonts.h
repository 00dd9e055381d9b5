// The fonts the pages are laid out in.
#pragma once

namespace vestrel {

// The pages are measured in Arial (the style sheets ask for it by name). Where no font
// of that name is installed, a metric-compatible one (Liberation Sans, or Arimo) takes
// its place by name, so the pages keep their sizes whatever the font configuration's
// aliases say. Call once, before the first page is built.
void useMetricCompatibleArial();

} // namespace vestrel
