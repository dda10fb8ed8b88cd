// The WAV (libsndfile), in the module korvane-wav.so.
#include "application/output_format.h"
#include "export/wav_file_writer.h"

namespace korvane::application {

namespace {

// Where libsndfile was found.
#ifdef KORVANE_HAVE_SNDFILE
constexpr FormatWriter kWriter =
    KORVANE_IN_MODULE(WriteWavFile, "korvane-wav.so", "KorvaneWriteWavFile");
#else
// Without libsndfile the writer holds no function, yet kWavFormat below is still defined, so
// references to it link in either build.
constexpr FormatWriter kWriter{};
#endif

}  // namespace

// Unlike npz and sr, the flags leave out kWrittenFrontToBack, so nothing here promises output that
// needs no seeking.
extern const OutputFormat kWavFormat{"wav", ".wav", kChosenByExtension | kNeedsSampleRate,
                                     "mono WAV for audio tools: the samples as read, 16-\n"
                                     "or 32-bit PCM (exact, full scale the ADC's); the\n"
                                     "settings give the volts per count",
                                     kWriter};

}  // namespace korvane::application
