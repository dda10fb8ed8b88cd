// Every name Korvane gives the wide file API goes through here first. It is
// made absolute in the extended-length form, "\\?\C:\..." or
// "\\?\UNC\server\share\...", which has no 260-character limit (MAX_PATH) on
// any Windows, without a manifest or a system setting. The system takes that
// form as it is, without its usual clean-up of a name, so the clean-up that
// GetFullPathNameW would do is done here: "/" becomes "\", repeated
// separators, "." and ".." go (".." stops at the drive or the share), a
// name's single trailing "." and the trailing dots and spaces of the last
// name are dropped, and a device name (NUL, CON, COM1, ...) stays a device.
#pragma once

#include <string>

namespace korvane {

// path made absolute against currentFolder, an absolute folder in either
// form: the folder a relative name starts from, and whose drive or share a
// name such as "\data\cap1.wfm" is on. "D:cap1.wfm" on another drive than
// currentFolder's starts from that drive's root. Names already in the
// extended or the device form ("\\.\pipe\name") are left as they are, an
// empty one stays empty, and so does a relative one when currentFolder is
// not absolute.
std::wstring ExtendedLengthPath(const std::wstring& path, const std::wstring& currentFolder);

// The same for a UTF-8 name, against the process's current folder (for
// "D:cap1.wfm", against drive D's own current folder).
std::wstring ExtendedLengthPathOf(const std::string& utf8Path);

}  // namespace korvane
