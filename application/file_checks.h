// The few questions about files the converter asks before it converts: is a
// path a folder (made when missing), what kind of file it names, and do two
// paths name the same file. Implemented in
// platform/posix and platform/win32.
#pragma once

#include <string>

namespace korvane::application {

// True when path names something: a file, a folder, a device, a link.
bool Exists(const std::string& path);

// True when path names an existing folder.
bool IsFolder(const std::string& path);

// 0 when path is an existing folder; else the errno-style reason
// (ENOENT for a missing one, ENOTDIR for a file).
int CheckFolder(const std::string& path);

// 0 when path is an existing folder or could be made, with the folders
// above it that were missing; else the errno-style reason.
int MakeFolders(const std::string& path);

// What a path names, for an output: written to directly unless it is a
// regular file or missing (a device, a FIFO, a terminal).
enum class PathKind { kMissing, kFolder, kRegularFile, kOther };
PathKind KindOfPath(const std::string& path);

// True when path names a device or the process's own streams (/dev/...,
// /proc/...): a name no output name is made from.
bool NamesADevice(const std::string& path);

// True when both paths exist and name the same file (through links, "..",
// different spellings).
bool SameExistingFile(const std::string& a, const std::string& b);

}  // namespace korvane::application
