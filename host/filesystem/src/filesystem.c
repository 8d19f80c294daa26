/*
 * Serves file text from a list of in-memory files first and from disk under an optional root
 * folder second. Either way the caller gets a heap copy of its own, counted in openFiles until
 * FS_FreeFile takes it back, so replacing a memory file leaves text already loaded intact.
 * FS_ParseFile keeps no state between calls: a caller walks a text by passing the returned
 * position back in.
 */
#include "filesystem.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct MemoryFile {
    char* path;
    char* text;
    struct MemoryFile* next;
} MemoryFile;

static MemoryFile* memoryFiles;
static char* root;
static int openFiles;

static char* copyText(const char* text, size_t length)
{
    char* copy = malloc(length + 1);
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

void FS_SetRoot(const char* folder)
{
    free(root);
    root = folder ? copyText(folder, strlen(folder)) : NULL;
}

/* Gives the link that points at the match rather than the entry itself, so the caller can unhook
   the entry without tracking its predecessor. With no match it is the last link, which holds null. */
static MemoryFile** findMemoryFile(const char* path)
{
    MemoryFile** link = &memoryFiles;
    while (*link && strcmp((*link)->path, path) != 0)
        link = &(*link)->next;
    return link;
}

void FS_SetMemoryFile(const char* path, const char* text)
{
    if (!path)
        return;
    MemoryFile** link = findMemoryFile(path);
    /* The old entry goes before the new one is made, so a path is listed at most once and null
       text amounts to removal. */
    if (*link) {
        MemoryFile* old = *link;
        *link = old->next;
        free(old->path);
        free(old->text);
        free(old);
    }
    if (!text)
        return;
    MemoryFile* file = malloc(sizeof *file);
    if (!file)
        return;
    file->path = copyText(path, strlen(path));
    file->text = copyText(text, strlen(text));
    file->next = memoryFiles;
    memoryFiles = file;
}

void FS_ClearMemoryFiles(void)
{
    /* The path passed here belongs to the entry being removed; that works because FS_SetMemoryFile
       needs it only for the search, before it frees the entry. */
    while (memoryFiles)
        FS_SetMemoryFile(memoryFiles->path, NULL);
}

int FS_OpenFileCount(void)
{
    return openFiles;
}

static char* readDiskFile(const char* path)
{
    /* Game paths are relative to the root and never climb out of it. */
    if (path[0] == '/' || strstr(path, ".."))
        return NULL;
    char full[4096];
    /* snprintf returns the length the whole path needs, so 4096 or more means it was cut, and a
       cut path could name a different file. */
    int n = snprintf(full, sizeof full, "%s%s%s", root ? root : "", root ? "/" : "", path);
    if (n < 0 || (size_t)n >= sizeof full)
        return NULL;
    FILE* f = fopen(full, "rb");
    if (!f)
        return NULL;
    char* text = NULL;
    if (fseek(f, 0, SEEK_END) == 0) {
        long size = ftell(f);
        if (size >= 0 && fseek(f, 0, SEEK_SET) == 0) {
            text = malloc((size_t)size + 1);
            /* A short read counts as a failed load. An empty file is no failure: it gives a
               one-byte block holding just the NUL. */
            if (text && fread(text, 1, (size_t)size, f) != (size_t)size) {
                free(text);
                text = NULL;
            }
            if (text)
                text[size] = '\0';
        }
    }
    fclose(f);
    return text;
}

char* FS_LoadFile(const char* path, void* reserved)
{
    (void)reserved;
    if (!path)
        return NULL;
    MemoryFile* file = *findMemoryFile(path);
    char* text = file ? copyText(file->text, strlen(file->text)) : readDiskFile(path);
    if (text)
        ++openFiles;
    return text;
}

void FS_FreeFile(void* buffer)
{
    if (!buffer)
        return;
    --openFiles;
    free(buffer);
}

static int isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

/* Skips white space and // comments. */
static const char* skipBlank(const char* p)
{
    /* Loops because a comment may be followed by more white space or another comment. */
    for (;;) {
        while (*p && isSpace(*p))
            ++p;
        if (p[0] == '/' && p[1] == '/') {
            while (*p && *p != '\n')
                ++p;
            continue;
        }
        return p;
    }
}

const char* FS_ParseFile(const char* position, char* token, int reserved)
{
    (void)reserved;
    if (token)
        token[0] = '\0';
    if (!position || !token)
        return NULL;
    const char* p = skipBlank(position);
    if (!*p)
        return NULL;
    size_t n = 0;
    if (*p == '{' || *p == '}') {
        token[n++] = *p++;
    } else if (*p == '"') {
        /* An empty quoted token leaves token empty but still returns a position, so only a null
           return marks the end of the text. */
        ++p;
        while (*p && *p != '"') {
            if (n < FS_TOKEN_SIZE - 1)
                token[n++] = *p;
            ++p;
        }
        if (*p == '"')
            ++p;
    } else {
        while (*p && !isSpace(*p) && *p != '{' && *p != '}') {
            /* Characters past the limit are still consumed: a word of 9000 gives a token of 8191,
               and parsing goes on after the whole word. */
            if (n < FS_TOKEN_SIZE - 1)
                token[n++] = *p;
            ++p;
        }
    }
    token[n] = '\0';
    return p;
}
