// The runtime library's folder calls, over mkdir and rmdir.
#pragma once

int _mkdir(const char* path);
int _rmdir(const char* path);
