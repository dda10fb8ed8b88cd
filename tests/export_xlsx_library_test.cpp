// The workbook library as the Windows builds link it (built with our fixes):
// a write that failed in one of its temporary files fails workbook_close,
// with the system's reason left in errno, where it zipped the part cut
// short and reported success; and no temporary file of the library outlives
// the workbook. (On Linux the program gives the library its temporary files
// itself, export/xlsx_temporary_files.cpp.)
#ifdef _WIN32
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::FilesIn;
using testing::ScratchDir;
using testing::WriteWholeFile;

// A workbook written row by row, its temporary files in the folder (as the
// xlsx writer has them, beside the output).
lxw_workbook* RowByRowWorkbook(const ScratchDir& dir, std::string* folder) {
  *folder = dir.path().string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = &(*folder)[0];
  return workbook_new_opt(dir.file("book.xlsx").c_str(), &options);
}

void WriteRows(lxw_worksheet* sheet, int rows) {
  for (int row = 0; row < rows; ++row) worksheet_write_number(sheet, row, 0, row, nullptr);
}

TEST(XlsxLibrary, RowsThatCouldNotBeWrittenFailTheWorkbookWithTheReason) {
  ScratchDir dir;
  WriteWholeFile(dir.file("unwritable"), "");
  std::string folder;
  lxw_workbook* book = RowByRowWorkbook(dir, &folder);
  ASSERT_NE(book, nullptr);
  lxw_worksheet* failing = workbook_add_worksheet(book, "Failing");
  lxw_worksheet* after = workbook_add_worksheet(book, "After");
  WriteRows(after, 100);
  // The rows of the first sheet go into a stream that refuses every write,
  // as a full disk does; the last row only reaches it in workbook_close.
  std::FILE* own = failing->optimize_tmpfile;
  std::FILE* unwritable = std::fopen(dir.file("unwritable").c_str(), "rb");
  ASSERT_NE(unwritable, nullptr);
  failing->optimize_tmpfile = unwritable;
  failing->file = unwritable;
  WriteRows(failing, 100);
  std::fclose(own);

  errno = 0;
  EXPECT_EQ(workbook_close(book), LXW_ERROR_WRITING_TMPFILE);
  EXPECT_EQ(errno, EBADF);
  // The library closed the rows of both sheets, the second never assembled:
  // its temporary file is gone too. (book.xlsx is the caller's to remove.)
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"book.xlsx", "unwritable"}));
}

TEST(XlsxLibrary, SheetWithoutRowsLeavesNoTemporaryFile) {
  ScratchDir dir;
  std::string folder;
  lxw_workbook* book = RowByRowWorkbook(dir, &folder);
  ASSERT_NE(book, nullptr);
  WriteRows(workbook_add_worksheet(book, "Rows"), 10);
  workbook_add_worksheet(book, "Empty");
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"book.xlsx"});
}

}  // namespace
}  // namespace korvane
#endif
