#include "board/commands.h"
