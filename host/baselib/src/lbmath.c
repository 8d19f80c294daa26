/* The host's baselib math functions. */
#include "baselib.h"
