// The sigrok session, written by the program itself.
#include "application/output_format.h"
#include "export/sigrok_session_writer.h"

namespace korvane::application {

namespace {

// Where libdeflate (the CRC-32 of the entries) was found.
#ifdef KORVANE_HAVE_LIBDEFLATE
constexpr FormatWriter kWriter = FormatWriter{&WriteSigrokSession};
#else
constexpr FormatWriter kWriter{};
#endif

}  // namespace

extern const OutputFormat kSrFormat{"sr", ".sr",
                                    kChosenByExtension | kNeedsSampleRate | kWrittenFrontToBack,
                                    "a sigrok session for sigrok-cli and PulseView: one\n"
                                    "analog channel named after the source (CH1...)",
                                    kWriter};

}  // namespace korvane::application
