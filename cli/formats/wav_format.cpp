// The WAV (libsndfile), in the module korvane-wav.so.
#include "cli/output_format.h"
#include "export/wav_file_writer.h"

namespace korvane::cli {

extern const OutputFormat kWavFormat{
    "wav", ".wav", kChosenByExtension | kNeedsSampleRate,
    KORVANE_EXPORT_MODULE(WriteWavFile, "korvane-wav.so", "KorvaneWriteWavFile")};

}  // namespace korvane::cli
