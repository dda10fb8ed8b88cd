#include "export/mat_file_writer.h"

#include <hdf5.h>
#include <matio.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/sample_blocks.h"
#include "conversion/table_output.h"
#include "export/record_settings.h"
#include "export/sample_values.h"

namespace korvane {

namespace {

// Samples per appended part: 12 MiB of buffers, few enough parts that their
// bookkeeping costs nothing next to the bytes.
constexpr std::int64_t kSamplesPerBlock = 1 << 20;
// MATLAB's namelengthmax.
constexpr std::size_t kMaxFieldName = 63;

struct MatVarDeleter {
  void operator()(matvar_t* variable) const { Mat_VarFree(variable); }
};
using MatVar = std::unique_ptr<matvar_t, MatVarDeleter>;

// "Record Length" -> "RecordLength", "Probe Atten" -> "ProbeAtten": the words
// joined, each begun in capitals; a name that would not start with a letter
// gets an "x" before it, as MATLAB's matlab.lang.makeValidName does.
std::string FieldName(const std::string& label) {
  std::string name;
  bool wordStart = true;
  for (const char c : label) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte)) {
      name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name.insert(0, "x");
  if (name.size() > kMaxFieldName) name.resize(kMaxFieldName);
  return name;
}

// MATLAB's char arrays hold UTF-16 code units. Bytes that are no UTF-8 (a
// header's names can hold any) become U+FFFD, as in the JSON of the settings.
std::vector<std::uint16_t> Utf16Of(const std::string& text) {
  std::vector<std::uint16_t> units;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    std::uint32_t code = 0xFFFD;
    std::size_t length = 1;
    std::size_t need = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1, least = 0x80, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2, least = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3, least = 0x10000, code = lead & 0x07u;
    }
    if (need > 0) {
      std::size_t k = 1;
      while (k <= need && i + k < size && (bytes[i + k] & 0xC0) == 0x80) {
        code = code << 6 | (bytes[i + k] & 0x3Fu);
        ++k;
      }
      const bool whole = k == need + 1;
      if (whole && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
        length = k;
      } else {
        code = 0xFFFD;
      }
    }
    if (code >= 0x10000) {
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    i += length;
  }
  return units;
}

MatVar DoubleScalar(double value) {
  std::size_t dims[2] = {1, 1};
  return MatVar(Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, &value, 0));
}

MatVar LogicalScalar(bool value) {
  std::uint8_t byte = value ? 1 : 0;
  std::size_t dims[2] = {1, 1};
  return MatVar(Mat_VarCreate(nullptr, MAT_C_UINT8, MAT_T_UINT8, 2, dims, &byte, MAT_F_LOGICAL));
}

MatVar CharRow(const std::string& text) {
  std::vector<std::uint16_t> units = Utf16Of(text);
  std::size_t dims[2] = {1, units.size()};
  return MatVar(Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UINT16, 2, dims,
                              units.empty() ? nullptr : units.data(), 0));
}

// A 1 x 1 struct of the given fields (taken over); null on failure.
MatVar Struct(const char* name, std::vector<std::pair<std::string, MatVar>> fields) {
  std::vector<const char*> names;
  for (const auto& field : fields) names.push_back(field.first.c_str());
  names.push_back(nullptr);
  const std::size_t dims[2] = {1, 1};
  MatVar structure(Mat_VarCreateStruct2(name, 2, dims, names.data()));
  if (!structure) return nullptr;
  for (auto& field : fields) {
    if (!field.second) return nullptr;
    // The struct owns the field from here; it had no earlier one to return.
    Mat_VarSetStructFieldByName(structure.get(), field.first.c_str(), 0, field.second.release());
  }
  return structure;
}

// settings: each setting by its name as a field (numbers as doubles, texts
// as chars, flags as logicals), and the substructs units (the unit of each
// setting that has one, and of the two columns) and text (each value as the
// table prints it). The names of ours start in lower case, the settings' in
// capitals: they cannot meet.
MatVar SettingsStruct(const std::vector<RecordSetting>& settings, const char* amplitudeUnit) {
  std::vector<std::pair<std::string, MatVar>> values;
  std::vector<std::pair<std::string, MatVar>> units;
  std::vector<std::pair<std::string, MatVar>> texts;
  for (const RecordSetting& setting : settings) {
    const std::string name = FieldName(setting.name);
    switch (setting.type) {
      case SettingType::kNumber: values.emplace_back(name, DoubleScalar(setting.number)); break;
      case SettingType::kFlag: values.emplace_back(name, LogicalScalar(setting.flag)); break;
      case SettingType::kText: values.emplace_back(name, CharRow(setting.text)); break;
    }
    if (!setting.unit.empty()) units.emplace_back(name, CharRow(setting.unit));
    texts.emplace_back(name, CharRow(setting.text));
  }
  units.emplace_back("time", CharRow("s"));
  units.emplace_back("amplitude", CharRow(amplitudeUnit));
  values.emplace_back("units", Struct(nullptr, std::move(units)));
  values.emplace_back("text", Struct(nullptr, std::move(texts)));
  return Struct("settings", std::move(values));
}

// An N x 1 column of count values at data, without copying them.
MatVar Column(const char* name, matio_classes type, matio_types dataType, std::int64_t count,
              void* data) {
  std::size_t dims[2] = {static_cast<std::size_t>(count), 1};
  return MatVar(Mat_VarCreate(name, type, dataType, 2, dims, data, MAT_F_DONT_COPY_DATA));
}

class MatFile {
 public:
  explicit MatFile(mat_t* file) : file_(file) {}
  ~MatFile() { Close(); }
  MatFile(const MatFile&) = delete;
  MatFile& operator=(const MatFile&) = delete;

  mat_t* get() const { return file_; }
  // 0 or a matio error.
  int Close() {
    mat_t* file = file_;
    file_ = nullptr;
    return file != nullptr ? Mat_Close(file) : 0;
  }

 private:
  mat_t* file_;
};

// The libraries give matio error codes, not the system's: the errno their
// last system call left, or EIO.
int SystemErrorAfterFailure() { return errno != 0 ? errno : EIO; }

}  // namespace

ConversionResult WriteMatFile(const WaveRecord& record, const char* outputPath,
                              const ExportRequest& request, const ConversionOptions& options) {
  ConversionResult result;
  int error = 0;
  std::unique_ptr<NewFileOutput> output = OpenNewFileOutput(outputPath, request.replace, &error);
  if (!output) {
    result.status = ConversionStatus::kOutputOpenFailed;
    result.systemError = error;
    return result;
  }
  // A device given with --overwrite has no temporary file: write it by name.
  const std::string target =
      output->temporaryPath().empty() ? std::string(outputPath) : output->temporaryPath();

  // HDF5 keeps a file whose close failed (a full disk) half torn down, and
  // its exit handler then crashes on it: it is left to the process's end.
  // Only possible before anything else starts the library.
  static const herr_t noExitHandler = H5dont_atexit();
  static_cast<void>(noExitHandler);
  // matio reports through a log that is off unless started, but HDF5 prints
  // its error stack by default: failures are ours to word, not theirs.
  Mat_LogClose();

  LocalDateTime now;
  const LocalClock clock = options.clock != nullptr ? options.clock : &ReadSystemLocalClock;
  if (!clock(&now)) now = LocalDateTime{};
  RecordSettingsRequest settingsRequest;
  settingsRequest.fileName = request.fileName;
  settingsRequest.samplesTruncated = request.samplesTruncated;
  settingsRequest.now = now;
  const std::vector<RecordSetting> settings = DescribeRecordSettings(record, settingsRequest);

  const std::string header =
      std::string("MATLAB 7.3 MAT-file, Created by: korvane-convert ") + KORVANE_VERSION;
  errno = 0;
  MatFile file(Mat_CreateVer(target.c_str(), header.c_str(), MAT_FT_MAT73));
  const auto fail = [&](ConversionStatus status, int systemError) {
    // Emptied first: should the close fail on a full disk, HDF5 keeps the
    // file open to the process's end, and then it holds no space.
    if (!output->temporaryPath().empty()) {
      std::error_code ignored;
      std::filesystem::resize_file(target, 0, ignored);
    }
    file.Close();
    output->Discard();
    result.status = status;
    result.systemError = systemError;
    return result;
  };
  if (file.get() == nullptr) {
    return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
  }

  MatVar settingsVariable = SettingsStruct(settings, record.quantities.unit);
  errno = 0;
  if (!settingsVariable ||
      Mat_VarWrite(file.get(), settingsVariable.get(), MAT_COMPRESSION_NONE) != 0) {
    return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
  }

  const std::int64_t count = record.samples.count;
  const std::int64_t blockSize = count < kSamplesPerBlock ? count : kSamplesPerBlock;
  std::vector<double> times(static_cast<std::size_t>(blockSize));
  std::vector<float> amplitudes(static_cast<std::size_t>(blockSize));
  // Each block is appended to the two columns: chunked datasets that grow,
  // so no column is ever whole in memory and none is bound by the 2 GiB of
  // the older MAT versions.
  const auto writeBlock = [&](std::int64_t first, const SampleView& block) {
    ConversionResult step;
    if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
      step.status = ConversionStatus::kCancelled;
      return step;
    }
    FillSampleTimes(record, first, block.count, times.data());
    FillSampleAmplitudes(record, block, amplitudes.data());
    const MatVar time = Column("time", MAT_C_DOUBLE, MAT_T_DOUBLE, block.count, times.data());
    const MatVar amplitude =
        Column("amplitude", MAT_C_SINGLE, MAT_T_SINGLE, block.count, amplitudes.data());
    errno = 0;
    if (!time || !amplitude ||
        Mat_VarWriteAppend(file.get(), time.get(), MAT_COMPRESSION_NONE, 1) != 0 ||
        Mat_VarWriteAppend(file.get(), amplitude.get(), MAT_COMPRESSION_NONE, 1) != 0) {
      step.status = ConversionStatus::kOutputWriteFailed;
      step.systemError = SystemErrorAfterFailure();
      return step;
    }
    ConversionProgress.store(static_cast<int>(10 + 85 * (first + block.count) / count),
                             std::memory_order_relaxed);
    return step;
  };
  const ConversionResult visited = VisitSampleBlocks(record, kSamplesPerBlock, writeBlock);
  if (!visited.ok()) return fail(visited.status, visited.systemError);
  const std::int64_t written = visited.sampleBytesRead / record.samples.width;
  if (written == 0) {
    // Appending needs data: an empty record gets its two 0 x 1 columns whole.
    errno = 0;
    const MatVar time = Column("time", MAT_C_DOUBLE, MAT_T_DOUBLE, 0, nullptr);
    const MatVar amplitude = Column("amplitude", MAT_C_SINGLE, MAT_T_SINGLE, 0, nullptr);
    if (!time || !amplitude || Mat_VarWrite(file.get(), time.get(), MAT_COMPRESSION_NONE) != 0 ||
        Mat_VarWrite(file.get(), amplitude.get(), MAT_COMPRESSION_NONE) != 0) {
      return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
    }
  }

  errno = 0;
  if (file.Close() != 0) {
    return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
  }
  if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
    return fail(ConversionStatus::kCancelled, 0);
  }
  std::error_code sizeUnknown;
  const std::uintmax_t size = std::filesystem::file_size(target, sizeUnknown);
  error = output->Finish();
  if (error != 0) return fail(ConversionStatus::kOutputWriteFailed, error);
  ConversionProgress.store(100, std::memory_order_relaxed);
  result.sampleBytesRead = visited.sampleBytesRead;
  result.rowsWritten = written;
  result.bytesWritten = sizeUnknown ? 0 : static_cast<std::int64_t>(size);
  return result;
}

}  // namespace korvane
