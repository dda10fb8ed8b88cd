// The one choice between the backends of exponential_batches.h.
#include "conversion/number_text/exponential_batches.h"

namespace korvane {

const ExponentialBatches& ChosenExponentialBatches() {
  // Asked of the processor once; every later call gets the same backend.
  static const ExponentialBatches& chosen =
      WideExponentialBatchesRunHere() ? *WideExponentialBatches() : PlainExponentialBatches();
  return chosen;
}

}  // namespace korvane
