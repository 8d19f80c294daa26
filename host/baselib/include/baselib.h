/* The host's baselib as the modules import it: formatting and math helpers. */
#ifndef BASELIB_H
#define BASELIB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Formats into buffer, never writing more than size bytes (always NUL-terminated when size > 0).
   Returns the number of characters written, without the NUL. */
int Lb_Sprintf(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
/* Leading decimal integer of text (optional sign); 0 when there is none or text is null. */
int Lb_Atoi(const char* text);
/* A temporary formatted text: one of a ring of buffers, valid until that buffer comes round again. */
const char* va(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Number of buffers va rotates through, and the size of each. */
enum { LB_VA_BUFFERS = 8, LB_VA_SIZE = 1024 };

#include "lbmath.h"

#ifdef __cplusplus
}
#endif
#endif
