/*
 * Formats text within fixed buffers and parses integers with null accepted; va shares its ring of
 * static buffers among all callers.
 */
#include "baselib.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

int Lb_Sprintf(char* buffer, int size, const char* format, ...)
{
    if (!buffer || size <= 0)
        return 0;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, (size_t)size, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    /* vsnprintf returns the length it wanted, not what it stored: 12 characters into a size of 8
       give 7. */
    return n < size ? n : size - 1;
}

int Lb_Atoi(const char* text)
{
    return text ? atoi(text) : 0;
}

const char* va(const char* format, ...)
{
    static char buffers[LB_VA_BUFFERS][LB_VA_SIZE];
    static int next;
    char* buffer = buffers[next];
    next = (next + 1) % LB_VA_BUFFERS;
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, LB_VA_SIZE, format, args);
    va_end(args);
    return buffer;
}
