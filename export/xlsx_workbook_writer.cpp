#include "export/xlsx_workbook_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/table/labelled_rows.h"
#include "conversion/input/sample_blocks.h"
#include "conversion/table/sample_summary.h"
#include "conversion/output/writer_output.h"
#include "export/conversion_time.h"
#include "export/library_file_name.h"
#include "conversion/input/unicode_text.h"
#include "export/window_settings.h"
#include "export/xlsx_temporary_files.h"

namespace korvane {

namespace {

// Points per chart series: enough for a screen, few enough that Excel and
// LibreOffice draw the chart at once.
constexpr std::int64_t kChartBuckets = 2000;
// Progress and cancel are looked at after this many data rows.
constexpr std::int64_t kRowsBetweenChecks = 65536;
// The version of this workbook's layout, for readers that look at it.
constexpr const char* kLayoutVersion = "1";
constexpr const char* kDataSheet = "Data";
// Names the sheet and also the ranges of the chart's series, so both must use this one constant or
// the chart would refer to a sheet that does not exist.
constexpr const char* kChartDataSheet = "Chart Data";

// The workbook owns both formats, so the pointers are valid only until it is closed or freed. A
// cell written with a null format takes the format of its column, which is how number reaches the
// samples.
struct Formats {
  lxw_format* heading = nullptr;
  lxw_format* number = nullptr;
};

std::string Heading(const std::string& what, const char* unit) {
  return std::string(what) + " (" + unit + ")";
}

// The amplitude column's name as the plain csv has it (voltage_V), with
// suffix (_min, _max, _mean) for the summaries.
std::string ColumnTitle(const WaveRecord& record, const char* suffix = "") {
  return std::string(AmplitudeColumnName(record.quantities)) + suffix;
}
constexpr const char* kTimeColumnTitle = "time_s";

// Every text of the workbook goes through XmlText: a file's name can hold
// bytes that are no UTF-8 or control characters, which the library would
// copy into the XML as they are, and readers refuse such a part.
void WriteText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& text,
               lxw_format* format) {
  worksheet_write_string(sheet, row, column, XmlText(text).c_str(), format);
}

// The largest magnitude a spreadsheet cell holds (Excel's limit); past it
// the library's 16 digits can even read back as infinity (DBL_MAX does).
constexpr double kLargestCellNumber = 9.99999999999999e307;

// A number cell, or an empty one for a value a sheet cannot hold: a cell's
// number is an xsd:double, which has no NaN or infinity, and readers refuse
// or repair a workbook that holds them; a finite value past
// kLargestCellNumber is treated as they are. Empty rather than =NA(): every
// reader takes an empty cell as missing (pandas as NaN, charts as a gap)
// with no cached formula result to mislead it. The cell keeps the number
// format, so the row is there even when all its values are missing.
void WriteNumberCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, double value,
                     const Formats& formats) {
  if (std::fabs(value) <= kLargestCellNumber) {
    worksheet_write_number(sheet, row, column, value, nullptr);
  } else {
    worksheet_write_blank(sheet, row, column, formats.number);
  }
}

// A float as the cell of the double nearest its shortest text (the plain
// csv's, "0.4"): the library writes a double's 16 significant digits
// (%.16G), which for the widened float itself are "0.4000000059604645".
// The text has at most 9 digits, which a double holds, so the library
// writes it as it is, and reading it back as a float gives the same float.
void WriteFloatCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, float value,
                    const Formats& formats) {
  double shortest = value;
  if (std::isfinite(value)) {
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    std::from_chars(text, end, shortest);
  }
  WriteNumberCell(sheet, row, column, shortest, formats);
}

// What the data pass found: the samples it read (fewer than the record
// announced when the input ended early) and the rows it wrote.
struct DataExtent {
  std::int64_t samples = 0;
  std::int64_t rows = 0;
};

void WriteSettingsSheet(lxw_worksheet* sheet, const WaveRecord& record, const std::string& fileName,
                        const BucketPlan& plan, const DataExtent& extent, const LocalDateTime& now,
                        const Formats& formats) {
  worksheet_set_column(sheet, 0, 0, 20, formats.heading);
  worksheet_set_column(sheet, 1, 1, 26, formats.number);
  worksheet_set_column(sheet, 2, 2, 10, nullptr);
  lxw_row_t row = 0;
  const auto put = [&](const std::string& label, const std::string& value) {
    WriteText(sheet, row, 0, label, formats.heading);
    WriteText(sheet, row, 1, value, nullptr);
    ++row;
  };
  // A number as a number, its unit in the next column. The header's fields
  // are mostly floats: one is written as its shortest text, as amplitudes.
  const auto putNumber = [&](const std::string& label, double value, const char* unit) {
    WriteText(sheet, row, 0, label, formats.heading);
    const auto single = static_cast<float>(value);
    if (static_cast<double>(single) == value) {
      WriteFloatCell(sheet, row, 1, single, formats);
    } else {
      WriteNumberCell(sheet, row, 1, value, formats);
    }
    if (*unit != '\0') WriteText(sheet, row, 2, unit, nullptr);
    ++row;
  };
  for (const LabelledRow& labelled : DescribeLabelledRows(record.quantities)) {
    const bool number =
        labelled.kind == LabelledValue::kFixed || labelled.kind == LabelledValue::kExponential;
    if (number && std::fabs(labelled.number) <= kLargestCellNumber) {
      putNumber(labelled.label, labelled.number, labelled.unit);
    } else {
      // Texts, and numbers a cell cannot hold, as the table words them.
      char value[128];
      char* end = AppendLabelledValue(labelled, now, value);
      put(labelled.label, std::string(value, end));
    }
  }
  put("File", fileName);
  putNumber("Sample Count", static_cast<double>(extent.samples), "");
  if (record.window.set) {
    for (const WindowSetting& window : WindowSettingsOf(record)) {
      putNumber(window.name, static_cast<double>(window.value), "");
    }
  }
  putNumber("Data Rows", static_cast<double>(extent.rows), "");
  if (plan.samplesPerBucket > 1) {
    const std::int64_t lastSize = extent.samples - (extent.rows - 1) * plan.samplesPerBucket;
    std::string each = std::to_string(plan.samplesPerBucket) +
                       " samples per row: first time, minimum, maximum, mean";
    if (lastSize != plan.samplesPerBucket)
      each += " (the last row " + std::to_string(lastSize) + ")";
    put("Summarised", each);
  } else {
    put("Summarised", "no: one row per sample");
  }
  put("Format Version", kLayoutVersion);
  put("Converter", std::string("korvane-convert ") + KORVANE_VERSION);
}

// The plain csv's column titles.
void WriteDataHeadings(lxw_worksheet* sheet, const WaveRecord& record, bool summarised,
                       const Formats& formats) {
  worksheet_set_column(sheet, 0, summarised ? 3 : 1, 18, formats.number);
  worksheet_freeze_panes(sheet, 1, 0);
  WriteText(sheet, 0, 0, kTimeColumnTitle, formats.heading);
  if (summarised) {
    WriteText(sheet, 0, 1, ColumnTitle(record, "_min"), formats.heading);
    WriteText(sheet, 0, 2, ColumnTitle(record, "_max"), formats.heading);
    WriteText(sheet, 0, 3, ColumnTitle(record, "_mean"), formats.heading);
  } else {
    WriteText(sheet, 0, 1, ColumnTitle(record), formats.heading);
  }
}

// The data sheet and the chart's buckets, in one pass over the samples.
// Status kOk, kCancelled, kInputReadFailed or kOutputWriteFailed (the
// sheet's temporary file); the progress moves from 10 toward 100.
ConversionResult WriteDataSheet(lxw_worksheet* sheet, const WaveRecord& record,
                                const BucketPlan& plan, const BucketPlan& chartPlan,
                                const Formats& formats, const ConversionOptions& options,
                                const LibraryTemporaryFileErrors& temporaryFiles,
                                std::vector<BucketSummary>* chartBuckets, DataExtent* extent) {
  const bool summarised = plan.samplesPerBucket > 1;
  WriteDataHeadings(sheet, record, summarised, formats);
  BucketSummariser rows(record, plan);
  BucketSummariser chart(record, chartPlan);
  const auto putSummary = [&](std::int64_t index, const BucketSummary& summary) {
    const lxw_row_t row = static_cast<lxw_row_t>(index + 1);
    WriteNumberCell(sheet, row, 0, summary.firstTime, formats);
    WriteFloatCell(sheet, row, 1, summary.minimum, formats);
    WriteFloatCell(sheet, row, 2, summary.maximum, formats);
    WriteNumberCell(sheet, row, 3, summary.mean, formats);
  };
  const auto keepChartBucket = [&](std::int64_t, const BucketSummary& summary) {
    chartBuckets->push_back(summary);
  };
  const double step = record.quantities.amplitudeStep;
  ConversionResult walked = VisitSampleBlocks(
      record, kRowsBetweenChecks, [&](std::int64_t first, const SampleView& block) {
        ConversionResult result;
        if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
          result.status = ConversionStatus::kCancelled;
          return result;
        }
        if (summarised) {
          rows.Add(block, putSummary);
        } else {
          for (std::int64_t i = 0; i < block.count; ++i) {
            const lxw_row_t row = static_cast<lxw_row_t>(first + i + 1);
            WriteNumberCell(sheet, row, 0, SampleTime(record, first + i), formats);
            WriteFloatCell(sheet, row, 1, AmplitudeAt(block, i, step), formats);
          }
        }
        chart.Add(block, keepChartBucket);
        // Right after the rows' writes, while errno is still the reason
        // of one that failed.
        if (temporaryFiles.error() != 0) {
          result.status = ConversionStatus::kOutputWriteFailed;
          result.systemError = temporaryFiles.error();
          return result;
        }
        options.progress.Advance(first + block.count, record.samples.count);
        return result;
      });
  if (!walked.ok()) return walked;
  std::int64_t index = 0;
  BucketSummary rest;
  if (rows.Finish(&index, &rest)) putSummary(index, rest);
  if (chart.Finish(&index, &rest)) keepChartBucket(index, rest);
  extent->samples = walked.sampleBytesRead / record.samples.width;
  extent->rows = (extent->samples + plan.samplesPerBucket - 1) / plan.samplesPerBucket;
  return walked;
}

// The chart's own range: the first time, minimum and maximum of at most
// kChartBuckets buckets.
void WriteChartData(lxw_worksheet* sheet, const WaveRecord& record,
                    const std::vector<BucketSummary>& buckets, const Formats& formats) {
  worksheet_set_column(sheet, 0, 2, 18, formats.number);
  worksheet_freeze_panes(sheet, 1, 0);
  WriteText(sheet, 0, 0, kTimeColumnTitle, formats.heading);
  WriteText(sheet, 0, 1, ColumnTitle(record, "_min"), formats.heading);
  WriteText(sheet, 0, 2, ColumnTitle(record, "_max"), formats.heading);
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    const lxw_row_t row = static_cast<lxw_row_t>(i + 1);
    WriteNumberCell(sheet, row, 0, buckets[i].firstTime, formats);
    WriteFloatCell(sheet, row, 1, buckets[i].minimum, formats);
    WriteFloatCell(sheet, row, 2, buckets[i].maximum, formats);
  }
}

// The file's name as the chart's title. The library takes a title that
// begins with "=" for a reference to cells ("=Sheet1!A1"): such a name gets
// a zero-width space before it, which keeps it text and looks the same.
std::string ChartTitle(const std::string& fileName) {
  std::string title = XmlText(fileName);
  if (!title.empty() && title[0] == '=') title.insert(0, "\xE2\x80\x8B");
  return title;
}

// The axes cross at 0 V and 0 s, which puts the time labels across the
// middle of a trace that swings both ways: the labels go to the low edge of
// the plot area (the bottom, and the left for times that run negative)
// while the axis lines stay at zero.
void PlaceAxisLabelsAtTheEdges(lxw_chart* chart) {
  chart_axis_set_label_position(chart->x_axis, LXW_CHART_AXIS_LABEL_POSITION_LOW);
  chart_axis_set_label_position(chart->y_axis, LXW_CHART_AXIS_LABEL_POSITION_LOW);
}

// The time axis spans the samples read, first to last, rather than to the
// round number past the last that a chart picks by itself.
void SpanTheTimeAxis(lxw_chart* chart, const WaveRecord& record, std::int64_t samples) {
  if (samples < 2) return;
  const double first = SampleTime(record, 0);
  const double last = SampleTime(record, samples - 1);
  if (!(std::fabs(first) <= kLargestCellNumber && std::fabs(last) <= kLargestCellNumber) ||
      first == last) {
    return;
  }
  chart_axis_set_min(chart->x_axis, std::min(first, last));
  chart_axis_set_max(chart->x_axis, std::max(first, last));
}

void DrawChart(lxw_workbook* book, lxw_chartsheet* chartSheet, const WaveRecord& record,
               const std::string& fileName, const BucketPlan& plan, std::size_t buckets,
               std::int64_t samples) {
  lxw_chart* chart = workbook_add_chart(book, LXW_CHART_SCATTER_STRAIGHT);
  const std::string quantity = AmplitudeQuantityName(record.quantities);
  const lxw_row_t last = static_cast<lxw_row_t>(buckets > 0 ? buckets : 1);
  const auto addSeries = [&](const std::string& name, lxw_col_t column) {
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    chart_series_set_categories(series, kChartDataSheet, 1, 0, last, 0);
    chart_series_set_values(series, kChartDataSheet, 1, column, last, column);
    chart_series_set_name(series, name.c_str());
  };
  if (plan.samplesPerBucket > 1) {
    addSeries(quantity + " max", 2);
    addSeries(quantity + " min", 1);
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
  } else {
    addSeries(quantity, 1);
    chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
  }
  chart_title_set_name(chart, ChartTitle(fileName).c_str());
  chart_axis_set_name(chart->x_axis, "Time (s)");
  chart_axis_set_name(chart->y_axis, Heading(quantity, record.quantities.unit).c_str());
  PlaceAxisLabelsAtTheEdges(chart);
  SpanTheTimeAxis(chart, record, samples);
  chartsheet_set_chart(chartSheet, chart);
  chartsheet_activate(chartSheet);
}

// The workbook's sheets, in their order, and the formats of their cells.
struct Workbook {
  lxw_workbook* book = nullptr;
  Formats formats;
  lxw_chartsheet* chartSheet = nullptr;
  lxw_worksheet* settingsSheet = nullptr;
  lxw_worksheet* dataSheet = nullptr;
  lxw_worksheet* chartDataSheet = nullptr;
};

// False when the library has no memory for it. The sheets' temporary files
// go beside the output, on the disk the user chose for it, rather than into
// TMPDIR (on Windows %TEMP%, whose name libxlsxwriter would take in the ANSI
// code page).
bool StartWorkbook(const std::string& target, Workbook* workbook) {
  lxw_workbook_options bookOptions{};
  bookOptions.constant_memory = LXW_TRUE;
  std::string folder = std::filesystem::path(target).parent_path().string();
  if (folder.empty()) folder = ".";
#ifdef _WIN32
  folder = LibraryUtf8Name(folder);
  const std::string bookName = LibraryUtf8Name(target);
#else
  const std::string& bookName = target;
#endif
  bookOptions.tmpdir = &folder[0];
  workbook->book = workbook_new_opt(bookName.c_str(), &bookOptions);
  if (workbook->book == nullptr) return false;
  lxw_workbook* book = workbook->book;
  workbook->formats.heading = workbook_add_format(book);
  format_set_bold(workbook->formats.heading);
  workbook->formats.number = workbook_add_format(book);
  // Numbers shown as the plain csv writes them, not in a fixed layout.
  format_set_num_format(workbook->formats.number, "General");
  // The Settings are written last, when the samples that could be read are
  // known.
  workbook->chartSheet = workbook_add_chartsheet(book, "Chart");
  workbook->settingsSheet = workbook_add_worksheet(book, "Settings");
  workbook->dataSheet = workbook_add_worksheet(book, kDataSheet);
  workbook->chartDataSheet = workbook_add_worksheet(book, kChartDataSheet);
  return true;
}

// A workbook given up before it was closed: lxw_workbook_free leaves the
// temporary files of constant_memory sheets open.
void DiscardWorkbook(const Workbook& workbook) {
  for (lxw_worksheet* sheet :
       {workbook.settingsSheet, workbook.dataSheet, workbook.chartDataSheet}) {
    if (sheet != nullptr && sheet->optimize_tmpfile != nullptr) {
      std::fclose(sheet->optimize_tmpfile);
      sheet->optimize_tmpfile = nullptr;
      sheet->file = nullptr;
    }
  }
  lxw_workbook_free(workbook.book);
}

}  // namespace

ConversionResult WriteXlsxWorkbook(const WaveRecord& record, const char* outputPath,
                                   const ConversionOptions& options) {
  std::int64_t maxRows = options.maxRows > 0 ? options.maxRows : kWorkbookDataRows;
  if (maxRows > kWorkbookDataRows) maxRows = kWorkbookDataRows;
  const BucketPlan plan = PlanBuckets(record.samples.count, maxRows);
  WriterOutput output(outputPath, options);
  if (!output.OpenForLibrary()) return output.result();
  const LocalDateTime now = ConversionTime(options);

  // Before the workbook: its Data sheet's temporary file is made with it.
  LibraryTemporaryFileErrors temporaryFiles;
  Workbook workbook;
  if (!StartWorkbook(output.nameToWrite(), &workbook)) {
    return output.Fail(ConversionStatus::kOutputWriteFailed, ENOMEM);
  }
  const BucketPlan chartPlan = PlanBuckets(record.samples.count, kChartBuckets);
  std::vector<BucketSummary> chartBuckets;
  DataExtent extent;
  temporaryFiles.Watch(workbook.dataSheet->optimize_tmpfile);
  const ConversionResult data =
      WriteDataSheet(workbook.dataSheet, record, plan, chartPlan, workbook.formats, options,
                     temporaryFiles, &chartBuckets, &extent);
  temporaryFiles.Watch(nullptr);
  if (!data.ok()) {
    DiscardWorkbook(workbook);
    return output.Fail(data.status, data.systemError);
  }
  if (temporaryFiles.error() != 0) {
    DiscardWorkbook(workbook);
    return output.Fail(ConversionStatus::kOutputWriteFailed, temporaryFiles.error());
  }
  WriteChartData(workbook.chartDataSheet, record, chartBuckets, workbook.formats);
  WriteSettingsSheet(workbook.settingsSheet, record, options.inputName, plan, extent, now,
                     workbook.formats);
  DrawChart(workbook.book, workbook.chartSheet, record, options.inputName, chartPlan,
            chartBuckets.size(), extent.samples);

  errno = 0;
  if (workbook_close(workbook.book) != LXW_NO_ERROR) {
    const int error = temporaryFiles.error() != 0 ? temporaryFiles.error() : errno;
    return output.Fail(ConversionStatus::kOutputWriteFailed, error != 0 ? error : EIO);
  }
  if (temporaryFiles.error() != 0) {
    return output.Fail(ConversionStatus::kOutputWriteFailed, temporaryFiles.error());
  }
  ConversionResult result = output.Finish();
  if (!result.ok()) return result;
  result.rowsWritten = extent.rows;
  return result;
}

}  // namespace korvane
