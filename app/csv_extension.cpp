/*
 * Lowercases only a copy of the extension, so the path keeps its case.
 */
#include "csv_extension.h"

CStringA WithCsvExtension(const CStringA& path) {
  const int dot = path.ReverseFind('.');
  CStringA extension = dot > 0 ? path.Mid(dot + 1) : CStringA();
  extension.MakeLower();
  CStringA result = path;
  if (extension != "csv") result += ".csv";
  return result;
}
