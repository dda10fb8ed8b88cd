#include "export/mat_file_writer.h"

#include <hdf5.h>
#include <matio.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/output/writer_output.h"
#include "export/conversion_time.h"
#include "export/converted_blocks.h"
#include "export/mat_columns.h"
#include "export/mat_settings.h"
#include "export/record_settings.h"
#include "export/sample_values.h"

namespace korvane {

namespace {

// Samples per block: one chunk of each column, 768 KiB; eight such blocks
// between the converting thread and the writing one.
constexpr std::int64_t kSamplesPerBlock = 1 << 16;
constexpr std::size_t kBlocksInFlight = 8;
struct MatVarDeleter {
  void operator()(matvar_t* variable) const { Mat_VarFree(variable); }
};
using MatVar = std::unique_ptr<matvar_t, MatVarDeleter>;

// An empty N x 1 column, as matio writes one.
MatVar EmptyColumn(const char* name, matio_classes type, matio_types dataType) {
  std::size_t dims[2] = {0, 1};
  return MatVar(Mat_VarCreate(name, type, dataType, 2, dims, nullptr, 0));
}

class MatFile {
 public:
  explicit MatFile(mat_t* file) : file_(file) {}
  ~MatFile() { Close(); }
  MatFile(const MatFile&) = delete;
  MatFile& operator=(const MatFile&) = delete;

  mat_t* get() const { return file_; }
  void Reset(mat_t* file) {
    Close();
    file_ = file;
  }
  // 0 or a matio error.
  int Close() {
    mat_t* file = file_;
    file_ = nullptr;
    return file != nullptr ? Mat_Close(file) : 0;
  }

 private:
  mat_t* file_;
};

// The libraries give their own error codes, not the system's: the errno
// their last system call left, or EIO.
int SystemErrorAfterFailure() { return errno != 0 ? errno : EIO; }

ConversionResult WriteFailed() {
  ConversionResult failed;
  failed.status = ConversionStatus::kOutputWriteFailed;
  failed.systemError = SystemErrorAfterFailure();
  return failed;
}

// What stays open while the file is written; closed in this order on a
// failure, after the file was emptied.
struct OpenMatFile {
  MatFile file{nullptr};
  H5Handle hdf5File{-1, &H5Fclose};
  H5Handle timeColumn{-1, &H5Dclose};
  H5Handle amplitudeColumn{-1, &H5Dclose};

  void CloseAll() {
    timeColumn.Close();
    amplitudeColumn.Close();
    hdf5File.Close();
    file.Close();
  }
};

// The library's own state, once per process.
void PrepareLibraries() {
  // HDF5 keeps a file whose close failed (a full disk) half torn down, and
  // its exit handler then crashes on it: it is left to the process's end.
  // Only possible before anything else starts the library.
  static const herr_t noExitHandler = H5dont_atexit();
  static_cast<void>(noExitHandler);
  // matio reports through a log that is off unless started, but HDF5 prints
  // its error stack by default: failures are ours to word, not theirs.
  Mat_LogClose();
}

// matio's part: the file with its MAT header, the settings struct and, for
// an empty record, its two 0 x 1 columns as matio writes them; closed again.
ConversionResult WriteMatHeaderAndSettings(const WaveRecord& record, const std::string& target,
                                           const std::vector<RecordSetting>& settings,
                                           OpenMatFile* open) {
  const std::string header =
      std::string("MATLAB 7.3 MAT-file, Created by: korvane-convert ") + KORVANE_VERSION;
  errno = 0;
  open->file.Reset(Mat_CreateVer(target.c_str(), header.c_str(), MAT_FT_MAT73));
  if (open->file.get() == nullptr) return WriteFailed();
  MatVar settingsVariable(NewMatSettings(settings, record.quantities.unit));
  errno = 0;
  if (!settingsVariable ||
      Mat_VarWrite(open->file.get(), settingsVariable.get(), MAT_COMPRESSION_NONE) != 0) {
    return WriteFailed();
  }
  if (record.samples.count == 0) {
    const MatVar time = EmptyColumn("time", MAT_C_DOUBLE, MAT_T_DOUBLE);
    const MatVar amplitude = EmptyColumn("amplitude", MAT_C_SINGLE, MAT_T_SINGLE);
    errno = 0;
    if (!time || !amplitude ||
        Mat_VarWrite(open->file.get(), time.get(), MAT_COMPRESSION_NONE) != 0 ||
        Mat_VarWrite(open->file.get(), amplitude.get(), MAT_COMPRESSION_NONE) != 0) {
      return WriteFailed();
    }
  }
  errno = 0;
  if (open->file.Close() != 0) return WriteFailed();
  return ConversionResult{};
}

// HDF5's part: the two columns, written into the file matio made
// (mat_columns.h), block by block as they are converted. sampleBytesRead of
// the result: the samples walked.
ConversionResult WriteMatColumns(const WaveRecord& record, const std::string& target,
                                 const WriterOutput& output, const ConversionOptions& options,
                                 OpenMatFile* open) {
  const std::int64_t count = record.samples.count;
  const H5Handle access(H5Pcreate(H5P_FILE_ACCESS), &H5Pclose);
  // The same format versions as matio's, which MATLAB reads.
  if (access.valid()) H5Pset_libver_bounds(access.get(), H5F_LIBVER_EARLIEST, H5F_LIBVER_V18);
  errno = 0;
  open->hdf5File.Reset(H5Fopen(target.c_str(), H5F_ACC_RDWR, access.get()));
  if (open->hdf5File.valid()) {
    open->timeColumn.Reset(CreateMatColumn(open->hdf5File.get(), "time", H5T_IEEE_F64LE, "double",
                                           count, kSamplesPerBlock));
    open->amplitudeColumn.Reset(CreateMatColumn(open->hdf5File.get(), "amplitude", H5T_IEEE_F32LE,
                                                "single", count, kSamplesPerBlock));
  }
  if (!open->timeColumn.valid() || !open->amplitudeColumn.valid()) return WriteFailed();
  // Both columns of a block converted on a thread of their own while HDF5
  // writes the blocks before them: the times, then the amplitudes.
  constexpr std::size_t kTimeBytes = sizeof(double) * kSamplesPerBlock;
  ConvertedBlocks blocks(
      record, kSamplesPerBlock, kTimeBytes + sizeof(float) * kSamplesPerBlock, kBlocksInFlight,
      [&record](std::int64_t first, const SampleView& block, unsigned char* out) {
        FillSampleTimes(record, first, block.count, reinterpret_cast<double*>(out),
                        ValueStores::kPastCache);
        FillSampleAmplitudes(record, block, reinterpret_cast<float*>(out + kTimeBytes),
                             ValueStores::kPastCache);
      },
      options.cancel);
  ConvertedBlocks::Block block;
  while (blocks.Next(&block)) {
    errno = 0;
    if (block.first + block.count > count ||
        !WriteMatColumnPart(open->timeColumn.get(), H5T_NATIVE_DOUBLE, block.first, block.count,
                            block.bytes) ||
        !WriteMatColumnPart(open->amplitudeColumn.get(), H5T_NATIVE_FLOAT, block.first, block.count,
                            block.bytes + kTimeBytes)) {
      return WriteFailed();
    }
    output.progress().Advance(block.first + block.count, count);
  }
  const ConversionResult visited = blocks.walked();
  if (!visited.ok()) return visited;
  const std::int64_t written = visited.sampleBytesRead / record.samples.width;
  // Fewer samples than announced (the input shrank): the columns end there.
  const hsize_t dims[2] = {1, static_cast<hsize_t>(written)};
  errno = 0;
  if ((written < count && (H5Dset_extent(open->timeColumn.get(), dims) < 0 ||
                           H5Dset_extent(open->amplitudeColumn.get(), dims) < 0)) ||
      !open->timeColumn.Close() || !open->amplitudeColumn.Close() || !open->hdf5File.Close()) {
    return WriteFailed();
  }
  return visited;
}

}  // namespace

ConversionResult WriteMatFile(const WaveRecord& record, const char* outputPath,
                              const ConversionOptions& options) {
  WriterOutput output(outputPath, options);
  if (!output.OpenForLibrary()) return output.result();
  const std::string& target = output.nameToWrite();
  PrepareLibraries();
  RecordSettingsRequest settingsRequest;
  settingsRequest.fileName = options.inputName;
  settingsRequest.samplesTruncated = options.samplesTruncated;
  settingsRequest.now = ConversionTime(options);
  const std::vector<RecordSetting> settings = DescribeRecordSettings(record, settingsRequest);

  OpenMatFile open;
  const auto fail = [&](const ConversionResult& failure) {
    // Emptied first: should the close fail on a full disk, HDF5 keeps the
    // file open to the process's end, and then it holds no space.
    if (output.writesTemporaryFile()) {
      std::error_code ignored;
      std::filesystem::resize_file(target, 0, ignored);
    }
    open.CloseAll();
    return output.Fail(failure.status, failure.systemError);
  };
  ConversionResult phase = WriteMatHeaderAndSettings(record, target, settings, &open);
  if (!phase.ok()) return fail(phase);
  if (record.samples.count > 0) {
    phase = WriteMatColumns(record, target, output, options, &open);
    if (!phase.ok()) return fail(phase);
  }
  ConversionResult result = output.Finish();
  if (!result.ok()) return fail(result);
  result.rowsWritten = phase.sampleBytesRead / record.samples.width;
  return result;
}

}  // namespace korvane
