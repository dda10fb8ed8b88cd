#include "export/xlsx_workbook_writer.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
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
constexpr const char* kChartDataSheet = "Chart Data";

struct Formats {
  lxw_format* heading = nullptr;
  lxw_format* number = nullptr;
};

std::string Heading(const char* what, const char* unit) {
  return std::string(what) + " (" + unit + ")";
}

// A number cell, or an empty one for a value a sheet cannot hold: a cell's
// number is an xsd:double, which has no NaN or infinity, and readers refuse
// or repair a workbook that holds them. Empty rather than =NA(): every
// reader takes an empty cell as missing (pandas as NaN, charts as a gap)
// with no cached formula result to mislead it. The cell keeps the number
// format, so the row is there even when all its values are missing.
void WriteNumberCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, double value,
                     const Formats& formats) {
  if (std::isfinite(value)) {
    worksheet_write_number(sheet, row, column, value, nullptr);
  } else {
    worksheet_write_blank(sheet, row, column, formats.number);
  }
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
  worksheet_set_column(sheet, 1, 1, 40, nullptr);
  lxw_row_t row = 0;
  const auto put = [&](const std::string& label, const std::string& value) {
    worksheet_write_string(sheet, row, 0, label.c_str(), formats.heading);
    worksheet_write_string(sheet, row, 1, value.c_str(), nullptr);
    ++row;
  };
  for (const LabelledRow& labelled : DescribeLabelledRows(record.quantities)) {
    char value[128];
    char* end = AppendLabelledValue(labelled, now, value);
    put(labelled.label, std::string(value, end));
  }
  put("File", fileName);
  put("Sample Count", std::to_string(extent.samples));
  put("Data Rows", std::to_string(extent.rows));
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

void WriteDataHeadings(lxw_worksheet* sheet, const WaveRecord& record, bool summarised,
                       const Formats& formats) {
  const char* quantity = AmplitudeQuantityName(record.quantities);
  const char* unit = record.quantities.unit;
  worksheet_set_column(sheet, 0, summarised ? 3 : 1, 18, formats.number);
  worksheet_freeze_panes(sheet, 1, 0);
  worksheet_write_string(sheet, 0, 0, "Time (s)", formats.heading);
  if (summarised) {
    worksheet_write_string(sheet, 0, 1,
                           Heading((std::string(quantity) + " min").c_str(), unit).c_str(),
                           formats.heading);
    worksheet_write_string(sheet, 0, 2,
                           Heading((std::string(quantity) + " max").c_str(), unit).c_str(),
                           formats.heading);
    worksheet_write_string(sheet, 0, 3,
                           Heading((std::string(quantity) + " mean").c_str(), unit).c_str(),
                           formats.heading);
  } else {
    worksheet_write_string(sheet, 0, 1, Heading(quantity, unit).c_str(), formats.heading);
  }
}

// The data sheet and the chart's buckets, in one pass over the samples.
// Status kOk, kCancelled or kInputReadFailed; the progress moves from 10
// toward 100.
ConversionResult WriteDataSheet(lxw_worksheet* sheet, const WaveRecord& record,
                                const BucketPlan& plan, const BucketPlan& chartPlan,
                                const Formats& formats, const ConversionOptions& options,
                                std::vector<BucketSummary>* chartBuckets, DataExtent* extent) {
  const bool summarised = plan.samplesPerBucket > 1;
  WriteDataHeadings(sheet, record, summarised, formats);
  BucketSummariser rows(record, plan);
  BucketSummariser chart(record, chartPlan);
  const auto putSummary = [&](std::int64_t index, const BucketSummary& summary) {
    const lxw_row_t row = static_cast<lxw_row_t>(index + 1);
    WriteNumberCell(sheet, row, 0, summary.firstTime, formats);
    WriteNumberCell(sheet, row, 1, summary.minimum, formats);
    WriteNumberCell(sheet, row, 2, summary.maximum, formats);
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
            WriteNumberCell(sheet, row, 1, AmplitudeAt(block, i, step), formats);
          }
        }
        chart.Add(block, keepChartBucket);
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
  const char* unit = record.quantities.unit;
  const std::string quantity = AmplitudeQuantityName(record.quantities);
  worksheet_set_column(sheet, 0, 2, 18, formats.number);
  worksheet_freeze_panes(sheet, 1, 0);
  worksheet_write_string(sheet, 0, 0, "Time (s)", formats.heading);
  worksheet_write_string(sheet, 0, 1, Heading((quantity + " min").c_str(), unit).c_str(),
                         formats.heading);
  worksheet_write_string(sheet, 0, 2, Heading((quantity + " max").c_str(), unit).c_str(),
                         formats.heading);
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    const lxw_row_t row = static_cast<lxw_row_t>(i + 1);
    WriteNumberCell(sheet, row, 0, buckets[i].firstTime, formats);
    WriteNumberCell(sheet, row, 1, buckets[i].minimum, formats);
    WriteNumberCell(sheet, row, 2, buckets[i].maximum, formats);
  }
}

// The axes cross at 0 V and 0 s, which puts the time labels across the
// middle of a trace that swings both ways: the labels go to the low edge of
// the plot area (the bottom, and the left for times that run negative)
// while the axis lines stay at zero.
void PlaceAxisLabelsAtTheEdges(lxw_chart* chart) {
  chart_axis_set_label_position(chart->x_axis, LXW_CHART_AXIS_LABEL_POSITION_LOW);
  chart_axis_set_label_position(chart->y_axis, LXW_CHART_AXIS_LABEL_POSITION_LOW);
}

void DrawChart(lxw_workbook* book, lxw_chartsheet* chartSheet, const WaveRecord& record,
               const std::string& fileName, const BucketPlan& plan, std::size_t buckets) {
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
  chart_title_set_name(chart, fileName.c_str());
  chart_axis_set_name(chart->x_axis, "Time (s)");
  chart_axis_set_name(chart->y_axis, Heading(quantity.c_str(), record.quantities.unit).c_str());
  PlaceAxisLabelsAtTheEdges(chart);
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

// False when the library has no memory for it.
bool StartWorkbook(const std::string& target, Workbook* workbook) {
  lxw_workbook_options bookOptions{};
  bookOptions.constant_memory = LXW_TRUE;
#ifdef _WIN32
  // The sheets' temporary files go beside the output, in a folder the user
  // can write to, rather than into %TEMP%, whose name libxlsxwriter would
  // take in the ANSI code page.
  const std::string bookName = LibraryUtf8Name(target);
  std::string temporaryFolder =
      LibraryUtf8Name(std::filesystem::path(target).parent_path().string());
  if (temporaryFolder.empty()) temporaryFolder = ".";
  bookOptions.tmpdir = &temporaryFolder[0];
  workbook->book = workbook_new_opt(bookName.c_str(), &bookOptions);
#else
  workbook->book = workbook_new_opt(target.c_str(), &bookOptions);
#endif
  if (workbook->book == nullptr) return false;
  lxw_workbook* book = workbook->book;
  workbook->formats.heading = workbook_add_format(book);
  format_set_bold(workbook->formats.heading);
  workbook->formats.number = workbook_add_format(book);
  format_set_num_format(workbook->formats.number, "0.000000000E+00");
  // The Settings are written last, when the samples that could be read are
  // known.
  workbook->chartSheet = workbook_add_chartsheet(book, "Chart");
  workbook->settingsSheet = workbook_add_worksheet(book, "Settings");
  workbook->dataSheet = workbook_add_worksheet(book, kDataSheet);
  workbook->chartDataSheet = workbook_add_worksheet(book, kChartDataSheet);
  return true;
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

  Workbook workbook;
  if (!StartWorkbook(output.nameToWrite(), &workbook)) {
    return output.Fail(ConversionStatus::kOutputWriteFailed, ENOMEM);
  }
  const BucketPlan chartPlan = PlanBuckets(record.samples.count, kChartBuckets);
  std::vector<BucketSummary> chartBuckets;
  DataExtent extent;
  const ConversionResult data = WriteDataSheet(workbook.dataSheet, record, plan, chartPlan,
                                               workbook.formats, options, &chartBuckets, &extent);
  if (!data.ok()) {
    lxw_workbook_free(workbook.book);
    return output.Fail(data.status, data.systemError);
  }
  WriteChartData(workbook.chartDataSheet, record, chartBuckets, workbook.formats);
  WriteSettingsSheet(workbook.settingsSheet, record, options.inputName, plan, extent, now,
                     workbook.formats);
  DrawChart(workbook.book, workbook.chartSheet, record, options.inputName, chartPlan,
            chartBuckets.size());

  errno = 0;
  if (workbook_close(workbook.book) != LXW_NO_ERROR) {
    return output.Fail(ConversionStatus::kOutputWriteFailed, errno != 0 ? errno : EIO);
  }
  ConversionResult result = output.Finish();
  if (!result.ok()) return result;
  result.rowsWritten = extent.rows;
  result.sampleBytesRead = data.sampleBytesRead;
  return result;
}

}  // namespace korvane
