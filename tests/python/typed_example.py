"""A short use of korvane that mypy --strict checks against the package's
hints and its compiled part's stub (tests/python/check_package.sh)."""

import sys

import numpy as np
import numpy.typing as npt

import korvane


def peak_to_peak(path: str) -> float:
    capture: korvane.Capture = korvane.load(path, start="0.5ms", stop=np.int64(1800))
    amplitude: npt.NDArray[np.float32] = capture.amplitude
    return float(amplitude.max() - amplitude.min())


def main(path: str) -> None:
    settings = korvane.info(path)
    count: object = settings["Sample Count"]["value"]
    raw: korvane.RawCapture = korvane.open_raw(path)
    last: np.float32 = raw.amplitude[-1]
    try:
        korvane.convert(path, path + ".npz", overwrite=True, progress=lambda percent: None)
    except FileNotFoundError as missing:
        print(missing.filename)
    except korvane.ConversionError as failed:
        print(failed.errno, failed.strerror)
    print(korvane.__version__, count, last, peak_to_peak(path))


if __name__ == "__main__":
    main(sys.argv[1])
