"""npz, read by numpy.load (see exports_check.py)."""
import json
import zipfile

import numpy as np

FORMAT = "npz"
READERS = ["numpy"]


def check(context, wave, output, reference):
    what = "npz " + reference.name
    with zipfile.ZipFile(output) as archive:
        context.check(all(i.compress_type == zipfile.ZIP_STORED for i in archive.infolist()),
                      what + ": stored uncompressed")
    with np.load(output) as arrays:
        context.check(sorted(arrays.files) == ["amplitude", "settings", "time"],
                      "%s: arrays %s" % (what, arrays.files))
        context.same_bits(arrays["time"], reference.times, what + " time")
        context.same_bits(arrays["amplitude"], reference.amplitudes, what + " amplitude")
        stored = arrays["settings"]
        context.check(stored.shape == () and stored.dtype.kind == "U",
                      "%s: settings is a 0-d Unicode array (%s %s)" % (what, stored.shape,
                                                                       stored.dtype))
        settings = json.loads(str(stored))
    context.settings_agree(settings, reference, what)
