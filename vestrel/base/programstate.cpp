#include "base/programstate.h"

namespace vestrel {

QMutex& portMutex()
{
    static QMutex mutex; // created before first use, never destroyed before exit
    return mutex;
}

std::atomic<int> modelType{NoModel};
int hubaMode = 1;

} // namespace vestrel
