/*
 * Keeps one clipboard text for the process and deals in copies both ways, so callers and clipboard
 * never share a block.
 */
#include "platform.h"

#include <stdlib.h>
#include <string.h>

static char* clipboard; /* NUL-terminated copy, or null when empty */

char* Plat_GetClipboardData(void)
{
    if (!clipboard)
        return NULL;
    size_t n = strlen(clipboard) + 1;
    char* copy = malloc(n);
    if (copy)
        memcpy(copy, clipboard, n);
    return copy;
}

void Plat_FreeClipboardData(char* text)
{
    free(text);
}

void Plat_SetClipboardData(const char* start, int length)
{
    free(clipboard);
    clipboard = NULL;
    if (!start || length < 0)
        return;
    clipboard = malloc((size_t)length + 1);
    if (!clipboard)
        return;
    /* The source need not be terminated at length, so the NUL is added separately. */
    memcpy(clipboard, start, (size_t)length);
    clipboard[length] = '\0';
}
