#include "export/library_file_name.h"

#include "platform/win32/extended_length_path.h"
#include "platform/win32/utf16_text.h"

namespace korvane {

// The program's names are UTF-8, as the wide command line and the dialog
// program's edge hand them to the core. The libraries get them in the
// extended-length form that the program's own files are opened by, so that
// a name past 260 characters opens for them too.

std::wstring LibraryWideName(const std::string& name) { return ExtendedLengthPathOf(name); }

std::string LibraryUtf8Name(const std::string& name) {
  return Utf8FromWide(ExtendedLengthPathOf(name));
}

}  // namespace korvane
