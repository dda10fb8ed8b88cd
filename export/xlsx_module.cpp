// The entry of korvane-xlsx.so (see module_entry.h).
#include "export/module_entry.h"
#include "export/xlsx_workbook_writer.h"

KORVANE_MODULE_ENTRY(KorvaneWriteXlsxWorkbook, korvane::WriteXlsxWorkbook)
