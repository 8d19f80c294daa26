/* The host's file library as the toolkit imports it, plus the stand-in's own set-up calls. */
#ifndef FILESYSTEM_H
#define FILESYSTEM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the token buffer that FS_ParseFile fills. */
enum { FS_TOKEN_SIZE = 8192 };

/* The whole file as NUL-terminated text, or null when it cannot be loaded. The second argument
   is reserved and must be null. Release the text with FS_FreeFile. */
char* FS_LoadFile(const char* path, void* reserved);
/* Copies the next token after position into token (at most FS_TOKEN_SIZE bytes with the NUL; a
   longer token is cut) and returns the position after it, or null when no token is left.
   Tokens are separated by white space; "{" and "}" are tokens of their own; a quoted token may
   hold spaces; // comments run to the end of the line. */
const char* FS_ParseFile(const char* position, char* token, int reserved);
/* Releases what FS_LoadFile returned. */
void FS_FreeFile(void* buffer);

/* Stand-in set-up: files are read from this folder (null: the working folder). */
void FS_SetRoot(const char* folder);
/* Stand-in set-up: an in-memory file that FS_LoadFile finds before the folder; null text removes it. */
void FS_SetMemoryFile(const char* path, const char* text);
/* Stand-in set-up: drops every in-memory file. */
void FS_ClearMemoryFiles(void);
/* Stand-in check: the number of loaded files not yet freed. */
int FS_OpenFileCount(void);

#ifdef __cplusplus
}
#endif
#endif
