// The 32-bit float WAV (libsndfile), in the module korvane-wav.so.
#include "application/output_format.h"
#include "export/wav_file_writer.h"

namespace korvane::application {

extern const OutputFormat kWavFormat{
    "wav", ".wav", kChosenByExtension | kNeedsSampleRate, "32-bit float mono WAV for audio tools",
    KORVANE_EXPORT_MODULE(WriteWavFile, "korvane-wav.so", "KorvaneWriteWavFile")};

}  // namespace korvane::application
