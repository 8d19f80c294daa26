/* The host's system library as the toolkit imports it: an in-process clipboard. */
#ifndef PLATFORM_H
#define PLATFORM_H

#ifdef __cplusplus
extern "C" {
#endif

/* A copy of the clipboard text, or null when the clipboard is empty; release it with
   Plat_FreeClipboardData. */
char* Plat_GetClipboardData(void);
/* Releases a text from Plat_GetClipboardData. */
void Plat_FreeClipboardData(char* text);
/* Puts exactly length bytes from start on the clipboard (a negative length empties it). */
void Plat_SetClipboardData(const char* start, int length);

#ifdef __cplusplus
}
#endif
#endif
