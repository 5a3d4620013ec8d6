// A screen file that reaches up to the terminal floor.
#include "link/Fine.h"
#include "terminal/Terminal.h"
