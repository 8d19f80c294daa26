/* The host's baselib math functions. Declarations only; included from baselib.h. */
#ifndef BASELIB_LBMATH_H
#define BASELIB_LBMATH_H
#endif
