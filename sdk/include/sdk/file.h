// File access on terminal paths (mapped into the terminal root on the desktop).
#ifndef PAYTERM_SDK_FILE_H
#define PAYTERM_SDK_FILE_H

#include "base.h"

SDK_EXTERN_C_BEGIN

// 1 when the file exists, 0 when not.
int sdkAccessFile(const char* path);
// Reads up to *length bytes from offset into out; *length receives the count read.
// Returns SDK_FILE_OK (101) on success, SDK_ERR when the file cannot be read.
#define SDK_FILE_OK 101
int sdkReadFile(const char* path, unsigned char* out, int offset, int* length);
// Writes length bytes at offset (creating the file); SDK_FILE_OK on success.
int sdkWriteFile(const char* path, const unsigned char* data, int offset, int length);
int sdkGetFileSize(const char* path);     // bytes, or SDK_ERR
int sdkDelFile(const char* path);         // SDK_OK, or SDK_ERR

SDK_EXTERN_C_END

#endif
