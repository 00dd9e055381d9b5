#include "parameters/parametertable.h"

namespace vestrel {
int hubaMode = 1;
}
