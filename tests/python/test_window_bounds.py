"""A window's bounds name the same samples in Python, compiled or not, as
on the command line: a time is the double nearest the decimal typed, and
stands at the first sample whose time (index x time step, in double) is at
or after it."""

import json
import math
import random

import numpy as np
import pytest

import korvane
from korvane import _backend, _pure_window
from conftest import DEMO, PURE, needs_compiled, run_converter

STEP = 1e-06  # the demo's time step; it has 2000 samples


def _seconds_text(seconds):
    return repr(seconds) + "s"


def _bound_cases():
    """(start, stop): integers are indices, strings times."""
    exact = [_seconds_text(k * STEP) for k in (1, 3, 7, 300, 999, 1999)]
    below = [_seconds_text(math.nextafter(k * STEP, 0)) for k in (3, 300, 1000)]
    above = [_seconds_text(math.nextafter(k * STEP, 1)) for k in (3, 300, 1000)]
    units = ["0.3ms", "300us", "300000ns", "0.0003s", "3e-4s", ".3ms", "3.ms", "1.5ms",
             "1500000ns", "2E-3s", "0s", "0ns", "1999us", "2ms", "2000001ns", "5s", "1e-9s"]
    rng = random.Random(11)
    whole_us = [f"{rng.randrange(0, 2100)}us" for _ in range(12)]
    fractions = [f"{rng.uniform(0, 2.1):.6f}ms" for _ in range(8)]
    starts = exact + below + above + units + whole_us + fractions
    cases = [(start, None) for start in starts]
    cases += [(0, stop) for stop in exact + below + above + units[:8]]
    cases += [(-500, "1.8ms"), ("0.5ms", -100), (-5000, "0.1ms"), ("1ms", 3000), (1500, "1ms"),
              ("1.2ms", "1.2ms"), ("3ms", None), (None, "0s"), (-1, None), (None, -1999)]
    return cases


CASES = _bound_cases()


def _command_line_window(start, stop):
    """(First Sample, Sample Count) as --info --json gives them; count 0 for
    a window it refuses as holding no sample."""
    arguments = ["--info", "--json"]
    for option, value in (("--start", start), ("--stop", stop)):
        if value is not None:
            arguments.append(f"{option}={value}")
    done = run_converter(*arguments, DEMO)
    if done.returncode != 0:
        assert "window" in done.stderr, done.stderr
        return None, 0
    report = json.loads(done.stdout)[0]
    return report["First Sample"]["value"], report["Sample Count"]["value"]


@pytest.mark.parametrize("start,stop", CASES, ids=[f"{a}:{b}" for a, b in CASES])
def test_bounds_name_the_command_lines_samples(start, stop):
    first, count = _command_line_window(start, stop)
    settings = korvane.info(DEMO, start=start, stop=stop)
    assert settings["Sample Count"]["value"] == count
    if count:
        assert settings["First Sample"]["value"] == first
    capture = korvane.load(DEMO, start=start, stop=stop)
    assert len(capture) == count
    if count:
        assert capture.first == first
    if not PURE:  # the pure rules, beside the compiled ones they twin
        bounds = [None if b is None else b if isinstance(b, int)
                  else _pure_window.parse_sample_bound(b) for b in (start, stop)]
        assert [_backend.compiled.parse_sample_bound(b) for b in (start, stop)
                if isinstance(b, str)] == [b for b in bounds if isinstance(b, float)]
        assert (_pure_window.resolve_sample_window(*bounds, 2000, STEP)
                == _backend.compiled.resolve_sample_window(*bounds, 2000, STEP))


# Texts both readers must read alike: the unit folded into the exponent.
TEXTS = ["1.5ms", "0.1s", "123456789012345678901234567890ns", "0.000000000000000000001s",
         "1e-320s", "4.9406564584124654e-324s", "2.4703282292062327e-324s", "1e308s",
         "1.7976931348623157e308s", "1e309s", "1e-100000s", "1e100001s", "5.e3us", ".5e+3us",
         "00012ms", "-1ms", "+1ms", "1 ms", "ms", "1.2.3ms", "1e5", "12", "-9223372036854775808",
         "9223372036854775808", "1msx", "1mss", "１ms", "1e+ms", "0x10s"]


@needs_compiled
def test_texts_read_as_the_command_line_reads_them():
    for text in TEXTS:
        assert _pure_window.parse_sample_bound(text) == \
            _backend.compiled.parse_sample_bound(text), text
    rng = np.random.default_rng(5)
    for mantissa, exponent in zip(rng.integers(0, 10**17, 300), rng.integers(-30, 5, 300)):
        for unit in ("s", "ms", "us", "ns"):
            text = f"{mantissa}e{exponent}{unit}"
            assert _pure_window.parse_sample_bound(text) == \
                _backend.compiled.parse_sample_bound(text), text


@needs_compiled
def test_windows_of_random_records_are_placed_alike():
    """Time steps of every size and sample counts past 2^32: the first
    sample at or after each time, and a time near every sample time."""
    rng = np.random.default_rng(9)
    for _ in range(400):
        step = float(10.0 ** rng.uniform(-12, 0)) * float(rng.uniform(0.5, 1))
        count = int(rng.integers(1, 1 << 40))
        index = int(rng.integers(0, count))
        near = float(index) * step
        for seconds in (near, math.nextafter(near, 0), math.nextafter(near, math.inf),
                        float(rng.uniform(0, count * step * 1.1)), 0.0):
            for stop in (None, int(rng.integers(-count - 5, count + 5))):
                assert (_pure_window.resolve_sample_window(seconds, stop, count, step)
                        == _backend.compiled.resolve_sample_window(seconds, stop, count, step)), \
                    (seconds, stop, count, step)
    for step in (0.0, -1e-6, math.nan, math.inf):
        assert _pure_window.resolve_sample_window(1e-3, None, 10, step) is None
        assert _backend.compiled.resolve_sample_window(1e-3, None, 10, step) is None
