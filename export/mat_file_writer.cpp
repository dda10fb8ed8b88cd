#include "export/mat_file_writer.h"

#include <hdf5.h>
#include <matio.h>

#include <cctype>
#include <cerrno>
#include <cstring>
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

// Samples per block: 768 KiB of buffers, which stay in the processor's cache
// until the kernel has copied them; one chunk of each column.
constexpr std::int64_t kSamplesPerBlock = 1 << 16;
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

// An empty N x 1 column, as matio writes one.
MatVar EmptyColumn(const char* name, matio_classes type, matio_types dataType) {
  std::size_t dims[2] = {0, 1};
  return MatVar(Mat_VarCreate(name, type, dataType, 2, dims, nullptr, 0));
}

// An HDF5 identifier closed by its kind's close function.
class H5Handle {
 public:
  H5Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~H5Handle() { Close(); }
  H5Handle(const H5Handle&) = delete;
  H5Handle& operator=(const H5Handle&) = delete;

  hid_t get() const { return id_; }
  bool valid() const { return id_ >= 0; }
  void Reset(hid_t id) {
    Close();
    id_ = id;
  }
  hid_t Release() {
    const hid_t id = id_;
    id_ = -1;
    return id;
  }
  // False when the close failed.
  bool Close() {
    const hid_t id = id_;
    id_ = -1;
    return id < 0 || close_(id) >= 0;
  }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

// Samples per chunk of the two columns: a block, 512 KiB of doubles.
constexpr hsize_t kSamplesPerChunk = kSamplesPerBlock;

// A column of count values as MATLAB stores an N x 1 array in MAT 7.3: an
// HDF5 dataset of 1 x N (HDF5 names the dimensions the other way round) of
// the class in its MATLAB_class attribute. It is chunked so that it can end
// shorter should fewer samples come, and its chunks are written straight
// from the caller's buffer: no chunk cache, no fill values.
// Returns the dataset, or -1.
hid_t CreateColumn(hid_t file, const char* name, hid_t fileType, const char* matlabClass,
                   std::int64_t count) {
  const hsize_t dims[2] = {1, static_cast<hsize_t>(count)};
  const hsize_t maxDims[2] = {1, H5S_UNLIMITED};
  const hsize_t chunk[2] = {1, dims[1] < kSamplesPerChunk ? dims[1] : kSamplesPerChunk};
  const H5Handle space(H5Screate_simple(2, dims, maxDims), &H5Sclose);
  const H5Handle creation(H5Pcreate(H5P_DATASET_CREATE), &H5Pclose);
  const H5Handle access(H5Pcreate(H5P_DATASET_ACCESS), &H5Pclose);
  if (!space.valid() || !creation.valid() || !access.valid() ||
      H5Pset_chunk(creation.get(), 2, chunk) < 0 ||
      H5Pset_fill_time(creation.get(), H5D_FILL_TIME_NEVER) < 0 ||
      H5Pset_chunk_cache(access.get(), 0, 0, H5D_CHUNK_CACHE_W0_DEFAULT) < 0) {
    return -1;
  }
  H5Handle dataset(
      H5Dcreate2(file, name, fileType, space.get(), H5P_DEFAULT, creation.get(), access.get()),
      &H5Dclose);
  if (!dataset.valid()) return -1;
  const H5Handle text(H5Tcopy(H5T_C_S1), &H5Tclose);
  const H5Handle scalar(H5Screate(H5S_SCALAR), &H5Sclose);
  bool named =
      text.valid() && scalar.valid() && H5Tset_size(text.get(), std::strlen(matlabClass)) >= 0;
  if (named) {
    const H5Handle attribute(H5Acreate2(dataset.get(), "MATLAB_class", text.get(), scalar.get(),
                                        H5P_DEFAULT, H5P_DEFAULT),
                             &H5Aclose);
    named = attribute.valid() && H5Awrite(attribute.get(), text.get(), matlabClass) >= 0;
  }
  return named ? dataset.Release() : -1;
}

// Writes count values at data to the column's elements first .. first + count - 1.
bool WriteColumnPart(hid_t dataset, hid_t memoryType, std::int64_t first, std::int64_t count,
                     const void* data) {
  const H5Handle fileSpace(H5Dget_space(dataset), &H5Sclose);
  const hsize_t start[2] = {0, static_cast<hsize_t>(first)};
  const hsize_t size[2] = {1, static_cast<hsize_t>(count)};
  const H5Handle memorySpace(H5Screate_simple(2, size, nullptr), &H5Sclose);
  return fileSpace.valid() && memorySpace.valid() &&
         H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start, nullptr, size, nullptr) >= 0 &&
         H5Dwrite(dataset, memoryType, memorySpace.get(), fileSpace.get(), H5P_DEFAULT, data) >= 0;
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

// The libraries give their own error codes, not the system's: the errno
// their last system call left, or EIO.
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
  H5Handle hdf5File(-1, &H5Fclose);
  H5Handle timeColumn(-1, &H5Dclose);
  H5Handle amplitudeColumn(-1, &H5Dclose);
  const auto fail = [&](ConversionStatus status, int systemError) {
    // Emptied first: should the close fail on a full disk, HDF5 keeps the
    // file open to the process's end, and then it holds no space.
    if (!output->temporaryPath().empty()) {
      std::error_code ignored;
      std::filesystem::resize_file(target, 0, ignored);
    }
    timeColumn.Close();
    amplitudeColumn.Close();
    hdf5File.Close();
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
  if (count == 0) {
    // An empty record gets its two 0 x 1 columns as matio writes them.
    const MatVar time = EmptyColumn("time", MAT_C_DOUBLE, MAT_T_DOUBLE);
    const MatVar amplitude = EmptyColumn("amplitude", MAT_C_SINGLE, MAT_T_SINGLE);
    errno = 0;
    if (!time || !amplitude || Mat_VarWrite(file.get(), time.get(), MAT_COMPRESSION_NONE) != 0 ||
        Mat_VarWrite(file.get(), amplitude.get(), MAT_COMPRESSION_NONE) != 0) {
      return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
    }
  }
  errno = 0;
  if (file.Close() != 0) {
    return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
  }

  // The two columns go into the file matio made, written by HDF5 itself: a
  // block at a time straight from the buffers, so no column is ever whole
  // in memory, none is bound by the 2 GiB of the older MAT versions, and
  // the bytes are not copied on the way (matio's appending goes through
  // 4096-element chunks and HDF5's chunk cache, copying each byte twice).
  std::int64_t written = 0;
  ConversionResult visited;
  if (count > 0) {
    const H5Handle access(H5Pcreate(H5P_FILE_ACCESS), &H5Pclose);
    // The same format versions as matio's, which MATLAB reads.
    if (access.valid()) H5Pset_libver_bounds(access.get(), H5F_LIBVER_EARLIEST, H5F_LIBVER_V18);
    errno = 0;
    hdf5File.Reset(H5Fopen(target.c_str(), H5F_ACC_RDWR, access.get()));
    if (hdf5File.valid()) {
      timeColumn.Reset(CreateColumn(hdf5File.get(), "time", H5T_IEEE_F64LE, "double", count));
      amplitudeColumn.Reset(
          CreateColumn(hdf5File.get(), "amplitude", H5T_IEEE_F32LE, "single", count));
    }
    if (!timeColumn.valid() || !amplitudeColumn.valid()) {
      return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
    }
    const std::int64_t blockSize = count < kSamplesPerBlock ? count : kSamplesPerBlock;
    std::vector<double> times(static_cast<std::size_t>(blockSize));
    std::vector<float> amplitudes(static_cast<std::size_t>(blockSize));
    const auto writeBlock = [&](std::int64_t first, const SampleView& block) {
      ConversionResult step;
      if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
        step.status = ConversionStatus::kCancelled;
        return step;
      }
      FillSampleTimes(record, first, block.count, times.data());
      FillSampleAmplitudes(record, block, amplitudes.data());
      errno = 0;
      if (first + block.count > count ||
          !WriteColumnPart(timeColumn.get(), H5T_NATIVE_DOUBLE, first, block.count, times.data()) ||
          !WriteColumnPart(amplitudeColumn.get(), H5T_NATIVE_FLOAT, first, block.count,
                           amplitudes.data())) {
        step.status = ConversionStatus::kOutputWriteFailed;
        step.systemError = SystemErrorAfterFailure();
        return step;
      }
      ConversionProgress.store(static_cast<int>(10 + 85 * (first + block.count) / count),
                               std::memory_order_relaxed);
      return step;
    };
    visited = VisitSampleBlocks(record, kSamplesPerBlock, writeBlock);
    if (!visited.ok()) return fail(visited.status, visited.systemError);
    written = visited.sampleBytesRead / record.samples.width;
    // Fewer samples than announced (the input shrank): the columns end there.
    const hsize_t dims[2] = {1, static_cast<hsize_t>(written)};
    errno = 0;
    if ((written < count && (H5Dset_extent(timeColumn.get(), dims) < 0 ||
                             H5Dset_extent(amplitudeColumn.get(), dims) < 0)) ||
        !timeColumn.Close() || !amplitudeColumn.Close() || !hdf5File.Close()) {
      return fail(ConversionStatus::kOutputWriteFailed, SystemErrorAfterFailure());
    }
  }

  if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
    return fail(ConversionStatus::kCancelled, 0);
  }
  std::error_code sizeUnknown;
  const std::uintmax_t size = std::filesystem::file_size(target, sizeUnknown);
  error = output->Finish();
  if (error != 0) return fail(ConversionStatus::kOutputWriteFailed, error);
  ConversionProgress.store(100, std::memory_order_relaxed);
  result.sampleBytesRead = count > 0 ? visited.sampleBytesRead : 0;
  result.rowsWritten = written;
  result.bytesWritten = sizeUnknown ? 0 : static_cast<std::int64_t>(size);
  return result;
}

}  // namespace korvane
