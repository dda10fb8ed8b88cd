// The sigrok session, written by the program itself.
#include "application/output_format.h"
#include "export/sigrok_session_writer.h"

namespace korvane::application {

extern const OutputFormat kSrFormat{"sr", ".sr", kChosenByExtension | kNeedsSampleRate,
                                    "a sigrok session for sigrok-cli and PulseView: one\n"
                                    "analog channel named after the source (CH1...)",
                                    KORVANE_EXPORT_LINKED(WriteSigrokSession)};

}  // namespace korvane::application
